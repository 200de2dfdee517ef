/*
 * Puts the search box into the main window's top row, binds Ctrl+F to it, and opens a chosen hit.
 * target maps each kind to its list command, its code column, and the record set and command bar
 * of that kind's list. open runs that command, finds the code in the record set and then runs "修改"
 * if it is enabled. Failing to find the code puts a message on the status bar.
 */
#include "SearchOpener.h"
#include "SearchBox.h"

#include "contacts/ContactWindows.h"
#include "contacts/LinkmanList.h"
#include "customers/CustomerController.h"
#include "customers/TfrmCustomers.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "main/MainWindow.h"
#include "operations/OperateList.h"
#include "operations/OperationWindows.h"
#include "salespeople/OperaterList.h"
#include "salespeople/SalespersonWindows.h"

#include <QBoxLayout>
#include <QShortcut>
#include <QStatusBar>

namespace SearchOpener {

namespace {

// A default Target has no record set, which open treats as nothing to open.
struct Target {
    QString command;  // the list command of the kind
    QString column;   // the code column of its record set
    RecordSet *records = nullptr;
    CommandBar *commands = nullptr;
};

Target target(TfrmMain &main, SearchIndex::Kind kind)
{
    using K = SearchIndex::Kind;
    switch (kind) {
    case K::Customer: {
        TfrmCustomers *l = CustomerController::of(main).list();
        return {QStringLiteral("Act_Customers"), QStringLiteral("CustId"), l->records(), l->commands()};
    }
    case K::Contact: {
        TfrmLinkman *l = ContactWindows::of(main).list();
        return {QStringLiteral("Act_Linkman"), QStringLiteral("LinkmanID"), l->contacts(), l->commands()};
    }
    case K::Operation: {
        TfrmOperates *l = OperationWindows::of(main).list();
        return {QStringLiteral("Act_OperatesInfo"), QStringLiteral("OperateID"), l->operations(), l->commands()};
    }
    case K::Salesperson: {
        TfrmOperaters *l = SalespersonWindows::of(main).list();
        return {QStringLiteral("Act_Operaters"), QStringLiteral("OperaterID"), l->salespeople(), l->commands()};
    }
    }
    // A kind value outside the switch gives that empty Target, so open returns false without
    // running a command.
    return {};
}

} // namespace

QString notFoundMessage() { return QStringLiteral("未找到该记录：可能已被删除，或已不属于您。"); }

SearchBox *install(TfrmMain &main, QBoxLayout *topRow)
{
    TfrmMain *w = &main;
    // The opener captures the main window, and every hit goes through open.
    auto *box = new SearchBox(w, [w](SearchIndex::Kind kind, const QString &code) { open(*w, kind, code); });
    topRow->addWidget(box, 0, Qt::AlignVCenter);
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), w);
    // WindowShortcut makes Ctrl+F work anywhere in the main window, not only inside the box.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, box, &SearchBox::focusInput);
    return box;
}

bool open(TfrmMain &main, SearchIndex::Kind kind, const QString &code)
{
    Target t = target(main, kind);
    // A refused or failed list command stops here, before any locate.
    if (!t.records || !main.runCommand(t.command))
        return false;
    if (!t.records->locate(t.column, code)) {
        // The message stays on the status bar for five seconds.
        main.statusBar()->showMessage(notFoundMessage(), 5000);
        return false;
    }
    // Without an enabled "修改", the list is left at the located record and open still returns true.
    if (t.commands && t.commands->isEnabled(QStringLiteral("修改")))
        t.commands->run(QStringLiteral("修改"));
    return true;
}

} // namespace SearchOpener
