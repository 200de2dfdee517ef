/*
 * Shows the customer list on the shared tblCustomers set, with commands under right 301 that log
 * as "客户业务管理-客户资料-<command>". "新增" and "修改" first open the editor's lookup lists, then leave a
 * record appended or in editing and emit editorRequested for the host to show the editor. Clicking
 * a row, and "修改", point the file area at the current customer. "关闭" drops any pending edit
 * without asking and emits closeRequested.
 */
#include "TfrmCustomers.h"
#include "CustomerActions.h"
#include "TfrmCustomerQuery3.h"

#include "CommandRunner.h"
#include "customers/CustomerLists.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "maintenance/FileArea.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// The right shared by every command that needs one, and by the grid's export.
const QString kRight = QStringLiteral("301");

// Lists the editor looks up besides the list's own, opened where not yet open.
void openEditorLists()
{
    // Each name is passed to DataModule::set only for its opening; the returned sets are not kept.
    DataModule &dm = DataModule::instance();
    for (const char *name : {"tblCountry", "tblCustDist", "tblCustLevel", "tblCustState", "tblCustOrigin",
                             "tblOperaters", "tblFinanceOrgan", "tblOperateType", "tblOperateOrigin",
                             "tblOperateState", "tblLinkmans", "tblOperates", "tblCustomerState",
                             "tblCustomerAddInfo"})
        dm.set(QString::fromLatin1(name));
}
} // namespace

// For example, "新增" gives "客户业务管理-客户资料-新增", and an empty command gives the base text alone.
QString TfrmCustomers::logText(const QString &command)
{
    const QString base = QStringLiteral("客户业务管理-客户资料");
    return command.isEmpty() ? base : base + QLatin1Char('-') + command;
}

TfrmCustomers::TfrmCustomers(QWidget *parent)
    : HostedWindow(parent)
    , m_records(DataModule::instance().set(QStringLiteral("tblCustomers")))
    , m_bar(new CommandBar(contentPanel()))
    , m_grid(new DataGrid(contentPanel()))
{
    setObjectName(QStringLiteral("frmCustomers"));
    setWindowTitle(QStringLiteral("客户资料"));
    QLabel *banner = CustomerActions::banner(contentPanel());

    using F = RightFlag::Flag;
    m_bar->setRecordSet(m_records);
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_N), kRight, F::Insert, logText(QStringLiteral("新增")),
                {}, [this] { insertCustomer(); }});
    m_bar->add({QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_M), kRight, F::Modify, logText(QStringLiteral("修改")),
                {}, [this] { modifyCustomer(); }});
    m_bar->add({QStringLiteral("删除"), QKeySequence(Qt::CTRL | Qt::Key_D), kRight, F::Delete, logText(QStringLiteral("删除")),
                {}, [this] { CustomerActions::deleteCurrent(this, m_records); }});
    // Refresh needs no right and acts on the customer list through CustomerLists rather than on
    // m_records directly.
    m_bar->add({QStringLiteral("刷新"), QKeySequence(), QString(), F::None, logText(QStringLiteral("刷新")), {},
                [] { CustomerLists::refreshCustomerList(); }});
    m_bar->add({QStringLiteral("查询"), QKeySequence(Qt::CTRL | Qt::Key_Q), kRight, F::Query, logText(QStringLiteral("查询")),
                {}, [this] { openQuery(); }});
    m_bar->add({QStringLiteral("打印"), QKeySequence(Qt::CTRL | Qt::Key_P), kRight, F::Print, logText(QStringLiteral("打印")),
                {}, [this] { CustomerActions::print(this, QStringLiteral("CustomerList"), m_records); }});
    m_bar->add({QStringLiteral("关闭"), QKeySequence(), QString(), F::None, QString(), {}, [this] {
                    m_records->cancel(); // abandoned without asking
                    emit closeRequested();
                }});
    m_bar->addStretch();

    // The store's order: the grid applies no sort of its own.
    m_grid->setExportRight(kRight, logText(QStringLiteral("导出")));
    m_grid->setRecordSet(m_records, {{QStringLiteral("CustId"), QStringLiteral("客户代码"), 90},
                                     {QStringLiteral("CustName"), QStringLiteral("客户名称"), 200},
                                     {QStringLiteral("MainLinkman"), QStringLiteral("主要联系人"), 80},
                                     {QStringLiteral("Address"), QStringLiteral("地址"), 220},
                                     {QStringLiteral("VocationName"), QStringLiteral("行业类型"), 90},
                                     {QStringLiteral("LevelName"), QStringLiteral("客户级别"), 80},
                                     {QStringLiteral("OriginName"), QStringLiteral("客户来源"), 80},
                                     {QStringLiteral("Operater"), QStringLiteral("业务员"), 70}});
    // Activating a row runs "修改" through the bar rather than calling modifyCustomer, so it is
    // handled exactly as the bar's "修改" is.
    connect(m_grid, &DataGrid::activated, this, [this] { m_bar->run(QStringLiteral("修改")); });
    connect(m_grid, &DataGrid::currentRowClicked, this, &TfrmCustomers::rowClicked);

    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addWidget(m_bar);
    layout->addWidget(m_grid, 1);
}

void TfrmCustomers::insertCustomer()
{
    openEditorLists();
    // Any pending edit is cancelled before appending, so the editor receives only the new row.
    m_records->cancel();
    m_records->append();
    emit editorRequested(true);
}

void TfrmCustomers::modifyCustomer()
{
    openEditorLists();
    // "修改" on an empty list turns into an insert: it appends, requests the editor as new and skips
    // the file area.
    if (m_records->isEmpty()) {
        m_records->append();
        emit editorRequested(true);
        return;
    }
    // A record already in editing is not edited again. The editor is requested before the file
    // area is pointed at the current customer.
    if (!m_records->isEditing())
        m_records->edit();
    emit editorRequested(false);
    CustomerLists::pointFileAreaAtCurrent(m_records);
}

void TfrmCustomers::openQuery()
{
    // The query narrows m_records itself, so the list shows its result after the dialog closes.
    TfrmCustomerQuery3 query(m_records, this);
    query.exec();
}

void TfrmCustomers::rowClicked()
{
    // A failure while pointing the file area is handled by guarded, and the list stays where it
    // is.
    CommandRunner::guarded(this, [this] { CustomerLists::pointFileAreaAtCurrent(m_records); });
}
