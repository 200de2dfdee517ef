/*
 * Builds and runs the hosted contact editor over the shared contact query qryLinkmans1 and a
 * second customer dataset, tblCustomers2. A command bar and a record navigator sit on the contact
 * set, and the record form binds most inputs. The customer drop-down is not a form input, so it is
 * wired to the contact row by hand in both directions; m_loading keeps a reload from the row from
 * being written back. Saving, moving to another row and closing all run the same required-input
 * checks first, and a successful close emits listRequested so the host shows the list again.
 */
#include "LinkmanEditor.h"
#include "ContactCommands.h"
#include "ContactInputs.h"

#include "customers/CustomerCard.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "grid/LookupCombo.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Right code handed to each rights-gated command below; 打印, 保存 and 关闭 pass an empty code with
// RightFlag::None.
const QString kCode = QStringLiteral("302");
// Log prefix: each command adds its own suffix, so 新增 logs as 客户业务管理-联系人资料-新增.
const QString kLog = QStringLiteral("客户业务管理-联系人资料");

using Kind = FormInput::Kind;

// True only for a key press of Return or keypad Enter with no modifier other than the keypad bit,
// so Shift+Return still has a bit left after masking and returns false.
bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

TfrmLinkmanNew::TfrmLinkmanNew(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmLinkmanNew"));
    setWindowTitle(QStringLiteral("新建联系人"));
    DataModule &dm = DataModule::instance();
    m_contacts = dm.set(QStringLiteral("qryLinkmans1"));
    m_customers = dm.set(QStringLiteral("tblCustomers2"));

    auto *outer = new QVBoxLayout(contentPanel());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *banner = windowBanner(QStringLiteral("联系人资料"), contentPanel());
    outer->addWidget(banner);

    m_bar = new CommandBar(contentPanel());
    m_bar->setRecordSet(m_contacts);
    // 保存 is enabled only while a row is being inserted, or edited with an actual change; an
    // unmodified edit leaves it disabled.
    const auto pending = [](const CommandContext &c) { return c.inserting || (c.editing && c.modified); };
    // 新增 is disabled while an insert is already in progress.
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), kCode, RightFlag::Insert,
                kLog + QStringLiteral("-新增"), [](const CommandContext &c) { return !c.inserting; },
                [this] { insertContact(); }});
    m_bar->add({QStringLiteral("删除"), {}, kCode, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                [this] { deleteContact(); }});
    m_bar->add({QStringLiteral("打印"), {}, {}, RightFlag::None, kLog + QStringLiteral("-打印"), {},
                [this] { printContact(); }});
    // "保存" writes its own log line: the save path without a log is the close question's.
    m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, RightFlag::None, {}, pending,
                [this] { saveContact(); }});
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { closeEditor(); }});
    m_bar->addStretch();
    m_nav = new RecordNavigator(contentPanel());
    m_nav->setRecordSet(m_contacts);
    // The navigator's guard is the same settle step that 关闭 uses, with the editor's checks, so a
    // pending row is dealt with before another row is shown; the result is handed back to the
    // navigator.
    m_nav->setBeforeMove([this] {
        return ContactCommands::settleBeforeClose(this, m_form, m_contacts,
                                                  [this] { return checkInputs(ContactService::editorChecks()); });
    });
    QVBoxLayout *pageLayout = editorFrame(outer, m_bar, m_nav);
    // The page is the widget that owns the layout returned by editorFrame, and it parents both the
    // inputs and the tab widget.
    QWidget *page = pageLayout->parentWidget();

    auto *inputs = new QWidget(page);
    FormGrid grid(inputs);
    m_form = new RecordForm(m_contacts, inputs);
    // The head input returned here is the "Main" input, whose Enter key is redirected to the
    // customer drop-down in eventFilter.
    FormInput *main = ContactInputs::addHead(m_form, grid);

    // The customer: a drop-down over all customers that filters as the user types.
    auto *custLabel = new QLabel(QStringLiteral("客户名称："), inputs);
    m_customer = new LookupCombo(inputs);
    m_customer->setObjectName(QStringLiteral("CustID"));
    // The drop-down shows CustName and stores CustId, both taken from the second customer dataset.
    m_customer->setSource(m_customers, QStringLiteral("CustId"), QStringLiteral("CustName"));
    labelInput(custLabel, m_customer);
    m_pick = new QPushButton(QStringLiteral("查询..."), inputs);
    m_pick->setAutoDefault(false);
    grid.place(custLabel, withHelper(m_customer, m_pick, inputs));
    ContactInputs::addDetails(m_form, grid, ContactInputs::Labels::Editor);
    m_form->setLastTarget(m_bar->button(QStringLiteral("保存")));
    pageLayout->addWidget(inputs);

    // The customer is not one of the form's inputs: Enter passes through it by hand.
    main->focusTarget()->installEventFilter(this);
    m_customer->installEventFilter(this);

    // The "客户资料" tab: the row on which the second customer dataset stands, read only.
    m_tabs = new QTabWidget(page);
    // The card reads whichever row the customer dataset stands on; m_customerForm receives its
    // record form, which customerForm() exposes.
    QWidget *custPage = CustomerCard::build(m_customers,
                                            {{"CustName", QStringLiteral("客户名称：")},
                                             {"CustId", QStringLiteral("客户简称：")},
                                             {"CountryName", QStringLiteral("国　　家：")},
                                             {"DistName", QStringLiteral("地　　区：")},
                                             {"City", QStringLiteral("城　　市：")},
                                             {"PostCode", QStringLiteral("邮政编码：")},
                                             {"Address", QStringLiteral("详细地址："), true},
                                             {"Email", QStringLiteral("Email邮箱：")},
                                             {"Telephone", QStringLiteral("联系电话：")},
                                             {"Fax", QStringLiteral("传　　真：")},
                                             {"HomePage", QStringLiteral("主　　页：")},
                                             {"VocationName", QStringLiteral("行业类别：")},
                                             {"LevelName", QStringLiteral("客户级别：")},
                                             {"OriginName", QStringLiteral("客户来源：")},
                                             {"StateName", QStringLiteral("客户状态：")},
                                             {"CreateDate", QStringLiteral("建档日期：")},
                                             {"Memo", QStringLiteral("备　　注："), true}},
                                            m_tabs, &m_customerForm);
    m_tabs->addTab(custPage, QStringLiteral("客户资料"));
    pageLayout->addWidget(m_tabs, 1);

    // The customer input follows the contact; a choice writes the contact's CustID.
    const auto reloadCustomer = [this] {
        // m_loading is raised around setCode so the codeChanged handler returns at once and
        // neither appends a row nor writes CustID back.
        m_loading = true;
        // With no current row, for example an empty set, the drop-down is cleared instead of
        // reading a value.
        m_customer->setCode(m_contacts->currentRow() >= 0 ? m_contacts->value(QStringLiteral("CustID")).toString()
                                                          : QString());
        m_loading = false;
    };
    // The drop-down is reloaded on every way the current contact can change: a move, a reload, a
    // state change or a model reset.
    connect(m_contacts, &RecordSet::currentRowChanged, this, reloadCustomer);
    connect(m_contacts, &RecordSet::reloaded, this, reloadCustomer);
    connect(m_contacts, &RecordSet::stateChanged, this, reloadCustomer);
    connect(m_contacts, &QAbstractItemModel::modelReset, this, reloadCustomer);
    connect(m_contacts, &RecordSet::valueChanged, this, [this, reloadCustomer](int column) {
        // Only a change of CustID, matched case-insensitively, reloads the drop-down; edits to
        // other fields leave it alone.
        if (m_contacts->fieldName(column).compare(QStringLiteral("CustID"), Qt::CaseInsensitive) == 0)
            reloadCustomer();
    });
    // A choice made by the user is written to the contact row.
    connect(m_customer, &LookupCombo::codeChanged, this, [this](const QString &code) {
        if (m_loading)
            return;
        CommandRunner::guarded(this, [&] {
            // With no current row one is appended first, so the value has a row to land in.
            if (m_contacts->currentRow() < 0)
                m_contacts->append();
            // An empty code stores a null rather than an empty string, and a non-empty code also
            // moves the customer dataset onto that customer so the 客户资料 tab follows.
            m_contacts->setValue(QStringLiteral("CustID"), code.isEmpty() ? QVariant() : QVariant(code));
            if (!code.isEmpty())
                m_customers->locate(QStringLiteral("CustId"), code);
        });
    });
    connect(m_pick, &QPushButton::clicked, this, &TfrmLinkmanNew::pickCustomer);
    connect(m_nav, &RecordNavigator::moved, this, [this] {
        CommandRunner::guarded(this, [this] {
            // After each move the customer dataset follows the new contact before pointFiles is
            // called for it.
            showCustomer();
            ContactCommands::pointFiles(m_contacts);
        });
    });
}

void TfrmLinkmanNew::focusCode()
{
    m_form->focus(QStringLiteral("LinkmanID"));
}

// FocusIn on the customer drop-down clears the customer filter. Enter on Main moves to the
// customer and Enter on the customer moves to NickName, and both are consumed by returning true;
// every other event goes to the base filter.
bool TfrmLinkmanNew::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == m_customer)
        enteringCustomer();
    if (isEnter(event)) {
        if (watched == m_form->input(QStringLiteral("Main"))->focusTarget()) {
            m_customer->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (watched == m_customer) {
            m_form->focus(QStringLiteral("NickName"));
            return true;
        }
    }
    return HostedWindow::eventFilter(watched, event);
}

void TfrmLinkmanNew::enteringCustomer()
{
    // Every customer is offered, whatever a picker's quick query left on the dataset.
    if (!m_customers->filter().isEmpty())
        CommandRunner::guarded(this, [this] { m_customers->clearFilter(); });
}

// Locates only when the contact has a code that differs from the customer row already current, so
// a contact with CustID A and the dataset already on A causes no lookup.
void TfrmLinkmanNew::showCustomer()
{
    const QString code = m_contacts->currentRow() >= 0 ? m_contacts->value(QStringLiteral("CustID")).toString() : QString();
    if (!code.isEmpty() && m_customers->value(QStringLiteral("CustId")).toString() != code)
        m_customers->locate(QStringLiteral("CustId"), code);
}

// Walks the checks in order and stops at the first blank: the customer is judged by the
// drop-down's matchedText, every other column by its form input's shownText. It warns with that
// check's message and focuses the offending input; it returns true when no check finds a blank,
// including for an empty list.
bool TfrmLinkmanNew::checkInputs(const QList<ContactService::Required> &checks)
{
    for (const ContactService::Required &r : checks) {
        const bool customer = r.column.compare(QStringLiteral("CustID"), Qt::CaseInsensitive) == 0;
        const QString shown = customer ? m_customer->matchedText() : m_form->input(r.column)->shownText();
        if (shown.isEmpty()) {
            Prompter::warn(this, r.message);
            if (customer)
                m_customer->setFocus(Qt::OtherFocusReason);
            else
                m_form->focus(r.column);
            return false;
        }
    }
    return true;
}

// The helper receives the checks for the row still pending, and the cursor goes to the code input
// only when it reports that a new row was appended.
void TfrmLinkmanNew::insertContact()
{
    if (ContactCommands::appendContact(this, m_form, m_contacts,
                                       [this] { return checkInputs(ContactService::editorChecks()); }))
        focusCode();
}

// ok becomes true only after the checks pass and storePending returns; a failed check returns out
// of the lambda and leaves it false.
bool TfrmLinkmanNew::saveContact()
{
    bool ok = false;
    CommandRunner::run(this, kLog + QStringLiteral("-保存"), [&] {
        if (!checkInputs(ContactService::editorChecks()))
            return;
        ContactCommands::storePending(m_form, m_contacts, true);
        ok = true;
    });
    return ok;
}

void TfrmLinkmanNew::deleteContact()
{
    // Same helper and question as the list's 删除, on the same shared contact set.
    ContactCommands::deleteCurrent(this, m_contacts, ContactService::deleteQuestion());
}

void TfrmLinkmanNew::printContact()
{
    // Without a LinkmanDetail entry in the catalogue nothing happens; the report data is built
    // from the whole contact model.
    if (const PrintEntry *entry = PrintCatalogue::find(QStringLiteral("LinkmanDetail")))
        ReportJob::preview(this, *entry, ReportData::fromModel(*m_contacts));
}

void TfrmLinkmanNew::pickCustomer()
{
    // Stores 联系人详细资料 as the session's pick target before the customer picker is opened.
    Session::setCustPickTarget(QStringLiteral("联系人详细资料"));
    ContactCommands::openCustomerPicker(this);
}

bool TfrmLinkmanNew::closeEditor()
{
    // When settling fails, for example because a check finds a blank input, the editor stays and
    // false is returned; otherwise listRequested is emitted.
    if (!ContactCommands::settleBeforeClose(this, m_form, m_contacts,
                                            [this] { return checkInputs(ContactService::editorChecks()); }))
        return false;
    emit listRequested();
    return true;
}
