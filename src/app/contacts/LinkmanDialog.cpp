/*
 * Runs the modal contact dialog over the shared tblLinkmans set and shows the current tblCustomers
 * customer read-only. Its buttons insert, save, delete and copy customer values through
 * ContactCommands and ContactService, each using this dialog's own required checks. Every way of
 * closing goes through closeWindow, which settles a pending change and sets m_closing so the
 * following accept or reject passes straight through. m_changed records a store or a delete, and
 * editContact returns it.
 */
#include "LinkmanDialog.h"
#include "ContactCommands.h"
#include "ContactInputs.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "contacts/ContactService.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Right code for 新增 and 删除; the other buttons carry none.
const QString kCode = QStringLiteral("301");
const QString kLog = QStringLiteral("客户业务管理-联系人资料");
} // namespace

TfrmLinkmanNew1::TfrmLinkmanNew1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLinkmanNew1"));
    setWindowTitle(QStringLiteral("联系人"));
    m_set = DataModule::instance().set(QStringLiteral("tblLinkmans"));
    m_customer = DataModule::instance().set(QStringLiteral("tblCustomers"));
    build();
    // Any store through the form, including one made while closing, marks the dialog changed.
    connect(m_form, &RecordForm::stored, this, [this] { m_changed = true; });
}

TfrmLinkmanNew1::~TfrmLinkmanNew1() = default;

void TfrmLinkmanNew1::build()
{
    auto *outer = new QVBoxLayout(this);
    auto *bar = new CommandBar(this);
    bar->setRecordSet(m_set);
    // pending is the enabling test for 保存: true while inserting, or while editing with a
    // modification.
    const auto pending = [](const CommandContext &c) { return c.inserting || (c.editing && c.modified); };
    m_insert = bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), kCode, RightFlag::Insert,
                         kLog + QStringLiteral("-新增"), [](const CommandContext &c) { return !c.inserting; },
                         [this] { insertContact(); }});
    m_save = bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, RightFlag::None, {}, pending,
                       [this] { saveContact(); }});
    m_delete = bar->add({QStringLiteral("删除"), {}, kCode, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                         [this] { deleteContact(); }});
    m_copy = bar->add({QStringLiteral("复制客户资料"), {}, {}, RightFlag::None, {}, {}, [this] { copyCustomer(); }});
    bar->addStretch();
    m_close = bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { closeWindow(); }});
    // No button is auto-default, so Enter follows the form's own order.
    for (QPushButton *b : {m_insert, m_save, m_delete, m_copy, m_close})
        b->setAutoDefault(false);
    outer->addWidget(bar);

    auto *inputs = new QWidget(this);
    FormGrid grid(inputs);
    m_form = new RecordForm(m_set, inputs);
    ContactInputs::addHead(m_form, grid);
    // The code input is kept so it can be focused on show and after 新增.
    m_code = qobject_cast<QLineEdit *>(m_form->input(QStringLiteral("LinkmanID"))->focusTarget());
    // The customer is the one shown in the customer editor; a new contact takes its code.
    auto *custLabel = new QLabel(QStringLiteral("客户名称："), inputs);
    auto *custName = new QLineEdit(inputs);
    custName->setReadOnly(true);
    custName->setFocusPolicy(Qt::NoFocus);
    custName->setText(m_customer->currentRow() >= 0 ? m_customer->value(QStringLiteral("CustName")).toString() : QString());
    labelInput(custLabel, custName);
    grid.place(custLabel, custName);
    ContactInputs::addDetails(m_form, grid, ContactInputs::Labels::Dialog);
    m_form->setLastTarget(m_save);
    outer->addWidget(inputs);
    outer->addStretch(1);
    resize(640, 460);
}

bool TfrmLinkmanNew1::editContact(QWidget *parent, bool isNew)
{
    TfrmLinkmanNew1 window(parent);
    Q_UNUSED(isNew) // the detail set's state says whether the contact is new
    window.exec();
    return window.changed();
}

void TfrmLinkmanNew1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The inputs are reloaded on every show, so they reflect the set's current contact.
    m_form->reload();
    m_code->setFocus(Qt::OtherFocusReason);
}

bool TfrmLinkmanNew1::checkInputs(const QString &nameMessage)
{
    // Only two checks: the first of dialogChecks, then the name with a message chosen by the
    // caller, so save and close can word it differently.
    const QList<ContactService::Required> checks = {
        ContactService::dialogChecks().constFirst(),
        {QStringLiteral("Name"), nameMessage},
    };
    for (const ContactService::Required &r : checks) {
        // The first empty input wins: one warning, focus moves to it, and false stops the caller.
        if (m_form->input(r.column)->shownText().isEmpty()) {
            Prompter::warn(this, r.message);
            m_form->focus(r.column);
            return false;
        }
    }
    return true;
}

void TfrmLinkmanNew1::insertContact()
{
    // appendContact first settles a pending contact using the close wording of the name check;
    // focus moves to the code only when a new record was appended.
    if (ContactCommands::appendContact(this, m_form, m_set, [this] {
            return checkInputs(ContactService::dialogCloseChecks().at(1).message);
        }))
        m_code->setFocus(Qt::OtherFocusReason);
}

bool TfrmLinkmanNew1::saveContact()
{
    bool ok = false;
    CommandRunner::run(this, kLog + QStringLiteral("-保存"), [&] {
        // A failed check returns before storing, so ok stays false and nothing is stored.
        if (!checkInputs(ContactService::dialogChecks().at(1).message))
            return;
        // true stamps the owner, unlike the store made on close.
        ContactCommands::storePending(m_form, m_set, true);
        ok = true;
    });
    return ok;
}

void TfrmLinkmanNew1::deleteContact()
{
    if (ContactCommands::deleteCurrent(this, m_set, ContactService::dialogDeleteQuestion()))
        m_changed = true;
}

void TfrmLinkmanNew1::copyCustomer()
{
    ContactService::copyCustomerValues(m_set, m_customer);
}

bool TfrmLinkmanNew1::closeWindow()
{
    if (!ContactCommands::settleBeforeClose(this, m_form, m_set, [this] {
            return checkInputs(ContactService::dialogCloseChecks().at(1).message);
        }))
        return false;
    // Set before accept so that reject and closeEvent, if reached afterwards, do not ask a second
    // time.
    m_closing = true;
    accept();
    return true;
}

// While m_closing is unset, reject goes to closeWindow, which accepts on success; a refused close
// leaves the dialog open.
void TfrmLinkmanNew1::reject()
{
    // Escape and the title bar's close take the "关闭" path with its question.
    if (!m_closing)
        closeWindow();
    else
        QDialog::reject();
}

void TfrmLinkmanNew1::closeEvent(QCloseEvent *event)
{
    // m_closing short-circuits, so a close after a settled 关闭 is not asked again; otherwise the
    // event is ignored when settling keeps the window open.
    if (m_closing || closeWindow())
        event->accept();
    else
        event->ignore();
}
