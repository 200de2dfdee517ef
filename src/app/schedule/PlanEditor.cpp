/*
 * Edits schedule entries of the shared qryPlan set; the entry's customer is picked from
 * tblCustomers2 through a lookup combo. A per-user reminder is kept beside the entry through
 * PlanReminders. Three tabs follow the entry's customer: a private tblCustomers set filtered to
 * its CustId, plus its operations and contact records as detail sets mastered on that set.
 * m_loading marks programmatic updates of the combo and the reminder so their handlers start no
 * edit, and m_reminderChanged marks a reminder choice waiting for a save. Saving, moving and
 * closing all pass through settle, check and store.
 */
#include "PlanEditor.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "customers/CustomerCard.h"
#include "customers/TfrmCustStateNew.h"
#include "customers/TfrmCustomerQuery.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "grid/DataGrid.h"
#include "grid/LookupCombo.h"
#include "maintenance/FileArea.h"
#include "operations/OperateEditor.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"
#include "schedule/PlanReminders.h"
#include "schedule/PlanService.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCode = QStringLiteral("305");
const QString kLog = QStringLiteral("客户业务管理-日程安排");

using Kind = FormInput::Kind;

// Only a plain Return or Enter counts. KeypadModifier is masked out so keypad Enter qualifies,
// while Shift+Return or Ctrl+Return does not.
bool isEnter(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// One customer's rows of a table, following the entry's customer.
RecordSet *customerDetail(RecordSet *customer, const QString &table, const QString &order, QObject *parent)
{
    // Each detail set gets a CustName lookup from tblCustomers and is tied to the customer set
    // through CustId/CustID, so it follows whatever customer that set holds; it is owned by
    // parent.
    auto *rs = new RecordSet(table, parent);
    rs->addLookup(QStringLiteral("CustName"), QStringLiteral("tblCustomers"), QStringLiteral("CustID"),
                  QStringLiteral("CustId"), QStringLiteral("CustName"));
    // The order column is quoted as an identifier by the database dialect.
    rs->setOrderBy(Database::dialect().ident(order));
    rs->setMaster(customer, QStringLiteral("CustId"), QStringLiteral("CustID"));
    return rs;
}

} // namespace

TfrmPlanNew::TfrmPlanNew(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmPlanNew"));
    setWindowTitle(QStringLiteral("日程安排"));
    DataModule &dm = DataModule::instance();
    m_plans = dm.set(QStringLiteral("qryPlan"));
    m_customers = dm.set(QStringLiteral("tblCustomers2"));

    auto *outer = new QVBoxLayout(contentPanel());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *banner = windowBanner(QStringLiteral("日程安排"), contentPanel());
    outer->addWidget(banner);

    m_bar = new CommandBar(contentPanel());
    m_bar->setRecordSet(m_plans);
    // "新增" is disabled while a new entry is already being inserted.
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N), kCode, RightFlag::Insert,
                kLog + QStringLiteral("-新增"), [](const CommandContext &c) { return !c.inserting; },
                [this] { insertPlan(); }});
    // "保存" writes its own log line: the save path without a log is the close question's.
    m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, RightFlag::None, {},
                [](const CommandContext &c) { return c.editing; }, [this] { savePlan(); }});
    // "删除" has no enabled check; deletePlan returns on an empty set itself.
    m_bar->add({QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D), kCode, RightFlag::Delete,
                kLog + QStringLiteral("-删除"), {}, [this] { deletePlan(); }});
    m_bar->add({QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), {}, RightFlag::None,
                kLog + QStringLiteral("-打印"), {}, [this] { printPlan(); }});
    // "关闭" goes through settle(true), which asks about any open edit, even an unchanged one.
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { closeEditor(); }});
    m_bar->addStretch();
    m_nav = new RecordNavigator(contentPanel());
    m_nav->setRecordSet(m_plans);
    // Every navigator move is preceded by settle(false): an unchanged edit is cancelled silently,
    // and a changed one meets the close question.
    m_nav->setBeforeMove([this] { return settle(false); });
    QVBoxLayout *pageLayout = editorFrame(outer, m_bar, m_nav);
    QWidget *page = pageLayout->parentWidget();

    // Declared in Enter order; the customer, not one of the form's inputs, sits between
    // "参加人员" and "联系人" and is passed through by hand.
    auto *inputs = new QWidget(page);
    FormGrid grid(inputs);
    m_form = new RecordForm(m_plans, inputs);
    // Registers the input on the form and places its label and widget in the grid in one step,
    // returning the input so callers can reach its widget.
    const auto add = [&](const QString &column, const QString &label, Kind kind, bool wide = false) {
        FormInput *in = m_form->add(column, label, InputSpec::of(kind));
        grid.place(m_form->label(column), in->widget(), wide);
        return in;
    };
    add(QStringLiteral("PlanID"), QStringLiteral("序    号："), Kind::ReadOnly);
    add(QStringLiteral("PlanDate"), QStringLiteral("日    期："), Kind::Date);
    add(QStringLiteral("PlanTime"), QStringLiteral("时    间："), Kind::Time);
    add(QStringLiteral("Address"), QStringLiteral("地    点："), Kind::Text);
    FormInput *attend = add(QStringLiteral("AttendMan"), QStringLiteral("参加人员："), Kind::Text);
    auto *custLabel = new QLabel(QStringLiteral("客    户："), inputs);
    m_customer = new LookupCombo(inputs);
    m_customer->setObjectName(QStringLiteral("CustID"));
    m_customer->setSource(m_customers, QStringLiteral("CustId"), QStringLiteral("CustName"));
    labelInput(custLabel, m_customer);
    m_pick = new QPushButton(QStringLiteral("查询..."), inputs);
    m_pick->setAutoDefault(false);
    // The combo and its "查询..." button share one grid cell through withHelper.
    grid.place(custLabel, withHelper(m_customer, m_pick, inputs));
    add(QStringLiteral("Linkman"), QStringLiteral("联 系 人："), Kind::Text);
    add(QStringLiteral("OperateId"), QStringLiteral("业务项目："), Kind::Text);
    // The memo spans the grid's width and is capped at 70 pixels high.
    add(QStringLiteral("Memo"), QStringLiteral("备注："), Kind::Memo, true)->widget()->setMaximumHeight(70);
    // The reminder is the user's own and lives beside the entry; choosing one makes the entry pending.
    auto *reminderLabel = new QLabel(QStringLiteral("提    醒："), inputs);
    m_reminder = new QComboBox(inputs);
    m_reminder->setObjectName(QStringLiteral("Reminder"));
    // Each item's data is the offset itself, so currentData and findData work directly in offsets.
    for (int offset : PlanReminders::offsets())
        m_reminder->addItem(PlanReminders::offsetCaption(offset), offset);
    labelInput(reminderLabel, m_reminder);
    grid.place(reminderLabel, m_reminder);
    m_form->setLastTarget(m_bar->button(QStringLiteral("保存")));
    pageLayout->addWidget(inputs);
    // These filters give Enter its jumps across the combo; the combo's filter also clears the
    // customers' filter on focus.
    attend->focusTarget()->installEventFilter(this);
    m_customer->installEventFilter(this);

    m_tabs = new QTabWidget(page);

    // "客户资料": the entry's customer, read only. A set of its own: the shared customer sets
    // stand where other windows left them, and an entry without a known customer shows none.
    m_entryCustomer = new RecordSet(QStringLiteral("tblCustomers"), this);
    DataModule::addCustomerLookups(m_entryCustomer);
    QWidget *custPage = CustomerCard::build(
        m_entryCustomer,
        {{"CustId", QStringLiteral("客户代码："), false, QStringLiteral("（唯一代码标识）")},
         {"CustName", QStringLiteral("客户名称：")},
         {"CountryName", QStringLiteral("国　　家：")},
         {"DistName", QStringLiteral("地　　区：")},
         {"PostCode", QStringLiteral("邮政编码：")},
         {"City", QStringLiteral("城　　市：")},
         {"Telephone", QStringLiteral("联系电话：")},
         {"Fax", QStringLiteral("传　　真：")},
         {"Address", QStringLiteral("详细地址："), true},
         {"Email", QStringLiteral("Email邮箱：")},
         {"Memo", QStringLiteral("备　　注："), true},
         {"CreateDate", QStringLiteral("建档日期：")},
         {"LevelName", QStringLiteral("客户级别：")},
         {"VocationName", QStringLiteral("行业类别：")},
         {"HomePage", QStringLiteral("主　　页：")},
         {"OriginName", QStringLiteral("客户来源：")},
         {"StateName", QStringLiteral("客户状态：")}},
        m_tabs, &m_customerForm);
    m_tabs->addTab(custPage, QStringLiteral("客户资料"));

    // "业务资料": the customer's operations, each opened in the customer-scoped operation editor.
    m_operations = customerDetail(m_entryCustomer, QStringLiteral("tblOperates"), QStringLiteral("OperateID"), this);
    m_operations->addLookup(QStringLiteral("LinkmanName"), QStringLiteral("tblLinkmans"), QStringLiteral("LinkmanID"),
                            QStringLiteral("LinkmanID"), QStringLiteral("Name"));
    m_operations->addLookup(QStringLiteral("OperaterName"), QStringLiteral("tblOperaters"),
                            QStringLiteral("OperaterID"), QStringLiteral("OperaterID"), QStringLiteral("Name"));
    auto *opPage = new QWidget(m_tabs);
    auto *opLayout = new QVBoxLayout(opPage);
    m_operationBar = new CommandBar(opPage);
    m_operationBar->setRecordSet(m_operations);
    m_operationBar->add({QStringLiteral("显示业务资料"), {}, {}, RightFlag::None, {},
                         [](const CommandContext &c) { return !c.empty; }, [this] { showOperation(); }});
    m_operationBar->addStretch();
    opLayout->addWidget(m_operationBar);
    auto *opGrid = new DataGrid(opPage);
    opGrid->setExportRight(kCode, kLog + QStringLiteral("-业务资料-导出"));
    opGrid->setRecordSet(m_operations, {{QStringLiteral("OperateID"), QStringLiteral("业务编码"), 100},
                                        {QStringLiteral("OperateTitle"), QStringLiteral("业务标题"), 150},
                                        {QStringLiteral("CustName"), QStringLiteral("相关客户"), 150},
                                        {QStringLiteral("CreateDate"), QStringLiteral("建档时间"), 90},
                                        {QStringLiteral("EndDate"), QStringLiteral("截止日期"), 90},
                                        {QStringLiteral("CompactAmount"), QStringLiteral("合同金额"), 90},
                                        {QStringLiteral("LinkmanName"), QStringLiteral("联系人"), 80},
                                        {QStringLiteral("OperaterName"), QStringLiteral("业务员"), 80}});
    opGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    opLayout->addWidget(opGrid, 1);
    // A double click runs the command, so it respects the command's enabled state on an empty set.
    connect(opGrid, &DataGrid::activated, this, [this] { m_operationBar->run(QStringLiteral("显示业务资料")); });
    m_tabs->addTab(opPage, QStringLiteral("业务资料"));

    // "客户接触": the customer's contact records, opened in the contact-record window.
    m_contactRecords = customerDetail(m_entryCustomer, QStringLiteral("tblCustomerState"), QStringLiteral("LinkDate"), this);
    auto *recPage = new QWidget(m_tabs);
    auto *recLayout = new QVBoxLayout(recPage);
    m_recordBar = new CommandBar(recPage);
    m_recordBar->setRecordSet(m_contactRecords);
    m_recordBar->add({QStringLiteral("查看客户接触信息"), {}, {}, RightFlag::None, {},
                      [](const CommandContext &c) { return !c.empty; }, [this] { showContactRecord(); }});
    m_recordBar->addStretch();
    recLayout->addWidget(m_recordBar);
    auto *recGrid = new DataGrid(recPage);
    recGrid->setExportRight(kCode, kLog + QStringLiteral("-客户接触-导出"));
    recGrid->setRecordSet(m_contactRecords, {{QStringLiteral("LinkDate"), QStringLiteral("联系日期"), 90},
                                             {QStringLiteral("LinkTime"), QStringLiteral("联系时间"), 70},
                                             {QStringLiteral("Linkman"), QStringLiteral("联系人"), 80},
                                             {QStringLiteral("Duty"), QStringLiteral("职务"), 80},
                                             {QStringLiteral("LinkType"), QStringLiteral("联系方式"), 80},
                                             {QStringLiteral("LinkContent"), QStringLiteral("联系内容"), 150},
                                             {QStringLiteral("Charge"), QStringLiteral("费用开销"), 80},
                                             {QStringLiteral("Address"), QStringLiteral("地点"), 120},
                                             {QStringLiteral("Memo"), QStringLiteral("备注"), 120}});
    recGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    recLayout->addWidget(recGrid, 1);
    connect(recGrid, &DataGrid::activated, this, [this] { m_recordBar->run(QStringLiteral("查看客户接触信息")); });
    m_tabs->addTab(recPage, QStringLiteral("客户接触"));
    pageLayout->addWidget(m_tabs, 1);

    // The customer input follows the entry; a choice writes the entry's CustID.
    const auto reloadCustomer = [this] {
        m_loading = true;
        m_customer->setCode(m_plans->currentRow() >= 0 ? m_plans->value(QStringLiteral("CustID")).toString()
                                                       : QString());
        m_loading = false;
        CommandRunner::guarded(this, [this] { showCustomer(); });
    };
    // Moves, reloads, state changes and model resets all reload the combo, so it never shows a
    // customer from an earlier row.
    connect(m_plans, &RecordSet::currentRowChanged, this, reloadCustomer);
    connect(m_plans, &RecordSet::reloaded, this, reloadCustomer);
    connect(m_plans, &RecordSet::stateChanged, this, reloadCustomer);
    connect(m_plans, &QAbstractItemModel::modelReset, this, reloadCustomer);
    const auto reloadReminder = [this] { CommandRunner::guarded(this, [this] { showReminder(); }); };
    connect(m_plans, &RecordSet::currentRowChanged, this, reloadReminder);
    connect(m_plans, &RecordSet::reloaded, this, reloadReminder);
    connect(m_plans, &RecordSet::stateChanged, this, [this, reloadReminder](RecordSet::State state) {
        // A started edit keeps what the user chose; a new entry starts from the default.
        if (state != RecordSet::State::Edit)
            reloadReminder();
    });
    connect(m_plans, &QAbstractItemModel::modelReset, this, reloadReminder);
    // A user's choice of reminder is flagged and opens an edit, or an insert when there is no
    // current row, so the save and close questions notice it.
    connect(m_reminder, &QComboBox::activated, this, [this] {
        if (m_loading)
            return;
        m_reminderChanged = true;
        CommandRunner::guarded(this, [this] {
            if (m_plans->currentRow() < 0)
                m_plans->append();
            else if (!m_plans->isEditing())
                m_plans->edit();
        });
    });
    // The field name is compared ignoring case, so "CustId" or "custid" also triggers the reload.
    connect(m_plans, &RecordSet::valueChanged, this, [this, reloadCustomer](int column) {
        if (m_plans->fieldName(column).compare(QStringLiteral("CustID"), Qt::CaseInsensitive) == 0)
            reloadCustomer();
    });
    // The chosen code is written into the entry after starting an insert or edit; an empty code
    // stores null rather than an empty string.
    connect(m_customer, &LookupCombo::codeChanged, this, [this](const QString &code) {
        if (m_loading)
            return;
        CommandRunner::guarded(this, [&] {
            if (m_plans->currentRow() < 0)
                m_plans->append();
            else if (!m_plans->isEditing())
                m_plans->edit();
            m_plans->setValue(QStringLiteral("CustID"), code.isEmpty() ? QVariant() : QVariant(code));
        });
    });
    connect(m_pick, &QPushButton::clicked, this, &TfrmPlanNew::pickCustomer);
    // After each move the file area goes to its root and then to the schedule's folder.
    connect(m_nav, &RecordNavigator::moved, this, [this] {
        CommandRunner::guarded(this, [] {
            FileArea::instance().pointAtRoot();
            FileArea::instance().pointAtPlans();
        });
    });
}

// Picks the offset to show. A new entry, or a current row without PlanID, gets the default; a
// saved entry gets the current user's stored offset; with no current row the offset is None. For
// example, an appended row before saving has a null PlanID and shows the default.
void TfrmPlanNew::showReminder()
{
    if (m_plans->isEditing() && m_reminderChanged)
        return; // the user's choice waits for the save
    int offset = PlanReminders::None;
    const QVariant id = m_plans->currentRow() >= 0 ? m_plans->value(QStringLiteral("PlanID")) : QVariant();
    if (m_plans->state() == RecordSet::State::Insert || (m_plans->currentRow() >= 0 && id.isNull()))
        offset = PlanReminders::defaultOffset();
    else if (!id.isNull())
        offset = PlanReminders::offsetOf(id.toInt(), Session::currentUserId());
    m_loading = true;
    // findData returns -1 for an offset missing from the list; std::max turns that into the first
    // item.
    m_reminder->setCurrentIndex(std::max(0, m_reminder->findData(offset)));
    m_loading = false;
    m_reminderChanged = false;
}

// The flag is cleared even when nothing can be stored. An entry still without PlanID stores no
// reminder; otherwise the reminder is tied to the entry's date and time.
void TfrmPlanNew::storeReminder(int offset)
{
    const QVariant id = m_plans->currentRow() >= 0 ? m_plans->value(QStringLiteral("PlanID")) : QVariant();
    m_reminderChanged = false;
    if (id.isNull())
        return;
    PlanReminders::set(id.toInt(), Session::currentUserId(), offset,
                       PlanReminders::planMoment(m_plans->value(QStringLiteral("PlanDate")).toDate(),
                                                 m_plans->value(QStringLiteral("PlanTime")).toString()));
}

void TfrmPlanNew::focusDate() { m_form->focus(QStringLiteral("PlanDate")); }

bool TfrmPlanNew::eventFilter(QObject *watched, QEvent *event)
{
    // Every customer is offered, whatever a picker's quick query left on the dataset.
    if (event->type() == QEvent::FocusIn && watched == m_customer && !m_customers->filter().isEmpty())
        CommandRunner::guarded(this, [this] { m_customers->clearFilter(); });
    // Enter in "参加人员" jumps to the customer combo, and Enter in the combo jumps to "联系人".
    // Returning true stops the key there.
    if (isEnter(event)) {
        if (watched == m_form->input(QStringLiteral("AttendMan"))->focusTarget()) {
            m_customer->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (watched == m_customer) {
            m_form->focus(QStringLiteral("Linkman"));
            return true;
        }
    }
    return HostedWindow::eventFilter(watched, event);
}

// Skips the reload when the set is open on the same code, so moving between two entries of one
// customer queries nothing. Otherwise the customer set is refiltered with the code as a bound
// parameter, and the operation and contact sets are reopened to follow it.
void TfrmPlanNew::showCustomer()
{
    const QString code = m_plans->currentRow() >= 0 ? m_plans->value(QStringLiteral("CustID")).toString() : QString();
    if (m_entryCustomer->isActive() && code == m_shownCustomer)
        return;
    m_shownCustomer = code;
    m_entryCustomer->setFilter(Database::dialect().ident(QStringLiteral("CustId")) + QStringLiteral(" = :code"),
                               {{QStringLiteral("code"), code}});
    m_operations->open();
    m_contactRecords->open();
}

// Values are checked as shown, not as stored: the combo's matched text for CustID, each form
// input's shown text otherwise. The first failure is warned about and its input focused; closing
// is passed on to the service's checks.
bool TfrmPlanNew::check(bool closing)
{
    const auto shown = [this](const QString &column) {
        return column == QLatin1String("CustID") ? m_customer->matchedText() : m_form->input(column)->shownText();
    };
    const PlanService::Check *failed = PlanService::firstFailure(shown, closing);
    if (!failed)
        return true;
    Prompter::warn(this, failed->message);
    if (failed->column == QLatin1String("CustID"))
        m_customer->setFocus(Qt::OtherFocusReason);
    else
        m_form->focus(failed->column);
    return false;
}

// The file area goes to the schedule's folder even when there is nothing to store.
void TfrmPlanNew::store()
{
    FileArea::instance().pointAtPlans();
    if (!m_plans->isEditing())
        return;
    // These are read before m_form->store, which ends the edit and may let handlers reset the
    // reminder state.
    const bool inserting = m_plans->state() == RecordSet::State::Insert;
    const bool reminderChanged = m_reminderChanged;
    const int chosen = m_reminder->currentData().toInt();
    m_form->store(false);
    // Stored with the entry: a new entry gets the chosen (or default) reminder, a changed one
    // follows its new day and time.
    if (!m_plans->isEditing() && (inserting || reminderChanged || chosen != PlanReminders::None))
        storeReminder(chosen);
    // When the store failed and a user choice is still pending, showReminder returns early and
    // keeps that choice on screen.
    showReminder();
}

void TfrmPlanNew::insertPlan()
{
    // Tables are opened before settling; if settle refuses, no new row is appended.
    PlanService::openEditorTables();
    if (!settle(false))
        return;
    m_plans->append();
    focusDate();
}

bool TfrmPlanNew::savePlan()
{
    bool ok = false;
    // ok becomes true only after check passed and store returned inside the logged run.
    CommandRunner::run(this, kLog + QStringLiteral("-保存"), [&] {
        if (!check(false))
            return;
        store();
        ok = true;
    });
    return ok;
}

void TfrmPlanNew::deletePlan()
{
    // An empty set does nothing; otherwise the row goes only after OK.
    if (m_plans->isEmpty())
        return;
    if (Prompter::okCancel(this, PlanService::deleteQuestion()))
        m_plans->remove();
}

void TfrmPlanNew::printPlan()
{
    // Without a "PlanDetail" catalogue entry printing does nothing.
    if (const PrintEntry *entry = PrintCatalogue::find(QStringLiteral("PlanDetail")))
        ReportJob::preview(this, *entry, ReportData::fromModel(*m_plans));
}

void TfrmPlanNew::pickCustomer()
{
    // Nothing is read back from the picker here.
    TfrmCustomerQuery picker(CustomerPick::Picker::Plan, this);
    picker.exec();
}

// With no edit open there is nothing to settle. Moving with no pending input or reminder change
// cancels silently; closing always asks. "No" drops the edit and the reminder choice and lets the
// caller go on. "Yes" goes on only when check(true) passes and store runs without failure;
// otherwise false keeps the edit and stops the move or close.
bool TfrmPlanNew::settle(bool closing)
{
    if (!m_plans->isEditing())
        return true;
    // Closing asks about any edit; moving on asks only when something was changed.
    if (!closing && !m_form->isPending() && !m_reminderChanged) {
        m_plans->cancel(); // an edit without changes
        return true;
    }
    if (!Prompter::yesNo(this, PlanService::closeQuestion())) {
        m_reminderChanged = false;
        m_plans->cancel();
        return true;
    }
    return check(true) && CommandRunner::guarded(this, [this] { store(); });
}

bool TfrmPlanNew::closeEditor()
{
    // The list is requested only once the entry is settled.
    if (!settle(true))
        return false;
    emit listRequested();
    return true;
}

void TfrmPlanNew::showOperation()
{
    if (m_operations->currentRow() < 0)
        return;
    // The row is put into edit before the modal operation editor opens on the same set.
    m_operations->edit();
    TfrmOperateNew1 window(this, m_operations);
    window.exec();
}

void TfrmPlanNew::showContactRecord()
{
    if (m_contactRecords->currentRow() < 0)
        return;
    // The contact record is put into edit before its modal window opens on the same set.
    m_contactRecords->edit();
    TfrmCustStateNew window(this, m_contactRecords);
    window.exec();
}
