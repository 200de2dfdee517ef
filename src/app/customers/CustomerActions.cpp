/*
 * Shared customer-window actions: delete and append guards that ask CustomerRules and Prompter
 * before they touch the record set, a duplicate-code check, mail and home-page links, and print
 * previews built from the print catalogue. Two function-local statics hold hooks that can be
 * replaced. One is a URL opener, used instead of QDesktopServices whenever it is set. The other
 * opens the operation window; another subsystem installs it and the customer editor reads it back
 * through operationWindow. Each static is created on its first call, so a hook can be set before
 * or after any other use.
 */
#include "CustomerActions.h"

#include "Prompter.h"
#include "customers/CustomerLinks.h"
#include "customers/CustomerRules.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/RecordForm.h"
#include "reports/PrintCatalogue.h"
#include "reports/ReportData.h"
#include "report/ReportJob.h"

#include <QDesktopServices>
#include <QLabel>

namespace CustomerActions {

namespace {
// A function-local static, so the hook exists on first use whether setUrlOpener or a link helper
// runs first.
UrlOpener &opener()
{
    static UrlOpener o;
    return o;
}
DialogOpener &operationOpener()
{
    static DialogOpener o;
    return o;
}
// Invalid URLs stop here. Otherwise an installed opener takes the place of the desktop, and its
// bool result is ignored.
void open(const QUrl &url)
{
    if (!url.isValid())
        return;
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}
} // namespace

// When confirmClose refuses, this returns false and appends nothing, so the pending change stays
// as it is; a row is appended only after a confirmed close.
bool appendAfterPending(QWidget *parent, RecordForm *form, RecordSet *records, const QString &question)
{
    if (!form->confirmClose(parent, question))
        return false;
    records->append();
    return true;
}

QLabel *banner(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("客户资料"), parent);
    label->setObjectName(QStringLiteral("banner"));
    label->setStyleSheet(QStringLiteral("QLabel#banner { font-size: 16pt; font-weight: bold; color: white;"
                                        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f5d8a, stop:1 #8fb3d9);"
                                        " padding: 6px 12px; }"));
    return label;
}

// There are three paths. A null set, an empty set or no current row returns false without a
// prompt. An unsaved inserted row needs only the question and is cancelled. A stored row is first
// checked by its CustId, and a non-empty refusal is shown and ends the delete.
bool deleteCurrent(QWidget *parent, RecordSet *customers)
{
    if (!customers || customers->isEmpty() || customers->currentRow() < 0)
        return false;
    if (customers->state() == RecordSet::State::Insert) {
        // A customer not yet stored has nothing referring to it.
        if (!Prompter::okCancel(parent, CustomerRules::deleteQuestion()))
            return false;
        customers->cancel();
        return true;
    }
    const QString refusal = CustomerRules::deleteRefusal(customers->value(QStringLiteral("CustId")).toString());
    if (!refusal.isEmpty()) {
        Prompter::warn(parent, refusal);
        return false;
    }
    if (!Prompter::okCancel(parent, CustomerRules::deleteQuestion()))
        return false;
    // An edit in progress on the row is cancelled before the row is removed.
    customers->cancel();
    customers->remove();
    return true;
}

bool checkDuplicate(QWidget *parent, const QString &code)
{
    if (!CustomerRules::codeExists(code))
        return true;
    Prompter::warn(parent, CustomerRules::duplicateMessage());
    return false;
}

void setUrlOpener(UrlOpener o) { opener() = std::move(o); }
void sendMail(const QString &address) { open(CustomerLinks::mailto(address)); }
void openHomePage(const QString &address) { open(CustomerLinks::homePage(address)); }

// Maps each field name to its value in the current row, reading every column by index; a null set
// or no current row gives an empty map.
QVariantMap currentRow(RecordSet *rs)
{
    QVariantMap row;
    if (!rs || rs->currentRow() < 0)
        return row;
    for (int c = 0; c < rs->fieldCount(); ++c)
        row.insert(rs->fieldName(c), rs->value(rs->currentRow(), c));
    return row;
}

// An unknown entry id or a null set returns silently. A detail entry also receives the current row
// of its masterDataset from DataModule as the master record; that map is empty when the set has no
// current row.
void print(QWidget *parent, const QString &entryId, RecordSet *rows)
{
    const PrintEntry *entry = PrintCatalogue::find(entryId);
    if (!entry || !rows)
        return;
    const ReportData data = ReportData::fromModel(*rows);
    if (entry->isDetail()) {
        const QVariantMap master = currentRow(DataModule::instance().set(entry->masterDataset));
        ReportJob::preview(parent, *entry, data, &master);
    } else {
        ReportJob::preview(parent, *entry, data);
    }
}

void setOperationWindow(DialogOpener o) { operationOpener() = std::move(o); }
DialogOpener operationWindow() { return operationOpener(); }

} // namespace CustomerActions
