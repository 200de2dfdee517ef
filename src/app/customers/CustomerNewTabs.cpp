// The four tabs of the customer editor.
#include "CustomerActions.h"
#include "TfrmCustStateNew.h"
#include "TfrmCustomerNew.h"

#include "contacts/LinkmanDialog.h"

#include "Prompter.h"
#include "customers/CustomerRules.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "grid/DataGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The right passed to every command on these tabs that needs one; 刷新 passes none.
const QString kRight = QStringLiteral("301");
using F = RightFlag::Flag;

// Several calls below ignore the returned set and make the call only to fetch it before an editor
// opens.
RecordSet *dataset(const char *name) { return DataModule::instance().set(QString::fromLatin1(name)); }

// For the tab 联系人 this gives 客户业务管理-客户资料-联系人-打印.
QString printLog(const QString &tab) { return QStringLiteral("客户业务管理-客户资料-%1-打印").arg(tab); }
QString exportLog(const QString &tab) { return QStringLiteral("客户业务管理-客户资料-%1-导出").arg(tab); }

// True only for a non-null, non-empty set that has a current row; the edit and delete actions
// check it before they touch rs.
bool hasRow(RecordSet *rs) { return rs && !rs->isEmpty() && rs->currentRow() >= 0; }

// A grid tab: commands over the grid, sorted by its first column.
QWidget *gridTab(QWidget *parent, CommandBar *bar, DataGrid *grid, RecordSet *rs, const QList<GridColumn> &columns)
{
    // The caller builds the bar and grid and they are reparented here. columns must not be empty,
    // because the first column's field sets the initial ascending sort.
    auto *page = new QWidget(parent);
    bar->setParent(page);
    grid->setParent(page);
    bar->setRecordSet(rs);
    // Grouping is off on every tab grid.
    grid->setGroupingEnabled(false);
    grid->setRecordSet(rs, columns);
    grid->sortBy(columns.first().field, Qt::AscendingOrder);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(bar);
    // Stretch 1 gives the grid all the extra height; the bar keeps its own size.
    layout->addWidget(grid, 1);
    return page;
}

} // namespace

void TfrmCustomerNew::buildTabs()
{
    // The tab order here is also the order of m_tabBars and m_tabGrids, since each builder appends
    // to both lists.
    m_tabs->addTab(buildContactTab(), QStringLiteral("联系人资料"));
    m_tabs->addTab(buildOperationTab(), QStringLiteral("业务资料"));
    m_tabs->addTab(buildStateTab(), QStringLiteral("客户接触"));
    m_tabs->addTab(buildOtherTab(), QStringLiteral("其他资料"));
}

QWidget *TfrmCustomerNew::buildContactTab()
{
    RecordSet *rs = dataset("tblLinkmans");
    auto *bar = new CommandBar(this);
    auto *grid = new DataGrid(this);
    grid->setExportRight(kRight, exportLog(QStringLiteral("联系人")));
    // The contact window ("联系人") edits the row appended or put into editing here.
    auto open = [this, rs](bool isNew) {
        // Editing needs a current contact row, and both new and edit need a current customer in
        // m_records. tblCustomers2 is refreshed before the contact row is appended or put into
        // editing.
        if ((!isNew && !hasRow(rs)) || m_records->currentRow() < 0)
            return;
        dataset("tblCustomers2")->refresh();
        if (isNew)
            rs->append();
        else
            rs->edit();
        // rs is refreshed only when editContact returns true; otherwise the row is left as the
        // dialog left it.
        if (TfrmLinkmanNew1::editContact(this, isNew))
            rs->refresh();
    };
    // Both buttons share open, and isNew decides between append and edit.
    bar->add({QStringLiteral("新增联系人"), QKeySequence(), kRight, F::Insert, QString(), {}, [open] { open(true); }});
    bar->add({QStringLiteral("修改"), QKeySequence(), kRight, F::Modify, QString(), {}, [open] { open(false); }});
    bar->add({QStringLiteral("删除"), QKeySequence(), kRight, F::Delete, QString(), {}, [this, rs] {
                  if (!hasRow(rs))
                      return;
                  // A non-empty refusal from CustomerRules stops the delete before any question is
                  // asked.
                  const QString refusal = CustomerRules::linkmanDeleteRefusal(rs->value(QStringLiteral("LinkmanID")).toString());
                  if (!refusal.isEmpty())
                      Prompter::warn(this, refusal);
                  else if (Prompter::okCancel(this, QStringLiteral("您真的要删除该联系人资料吗？")))
                      rs->remove();
              }});
    // 刷新 has no right, no log text and no enabling rule.
    bar->add({QStringLiteral("刷新"), QKeySequence(), QString(), F::None, QString(), {}, [rs] { rs->refresh(); }});
    bar->add({QStringLiteral("打印"), QKeySequence(), kRight, F::Print, printLog(QStringLiteral("联系人")), {},
              [this, rs] { CustomerActions::print(this, QStringLiteral("CustomerLinkman"), rs); }});
    bar->addStretch();
    // Each tab's bar and grid go into parallel lists, so index i in both belongs to tab i.
    m_tabBars << bar;
    m_tabGrids << grid;
    // Contacts are sorted by LinkmanID, their first column.
    return gridTab(m_tabs, bar, grid, rs,
                   {{QStringLiteral("LinkmanID"), QStringLiteral("联系人代码"), 90}, {QStringLiteral("Name"), QStringLiteral("姓名"), 80},
                    {QStringLiteral("Department"), QStringLiteral("部门"), 80}, {QStringLiteral("Duty"), QStringLiteral("职务"), 80},
                    {QStringLiteral("Telephone"), QStringLiteral("电话"), 100}, {QStringLiteral("Fax"), QStringLiteral("传真"), 100},
                    {QStringLiteral("Mobile"), QStringLiteral("手机"), 100}, {QStringLiteral("Email"), QStringLiteral("电子邮件"), 150}});
}

QWidget *TfrmCustomerNew::buildOperationTab()
{
    RecordSet *rs = dataset("tblOperates");
    auto *bar = new CommandBar(this);
    auto *grid = new DataGrid(this);
    grid->setExportRight(kRight, exportLog(QStringLiteral("业务资料")));
    // The customer-scoped operation editor belongs to the operations subsystem.
    auto open = [this, rs](bool isNew) {
        // Returns before anything changes when no operation window is installed, the same case in
        // which editorInstalled greys out the buttons.
        const auto window = CustomerActions::operationWindow();
        if (!window || (!isNew && !hasRow(rs)) || m_records->currentRow() < 0)
            return;
        // These sets are fetched for the operation editor; the returned values are not used.
        for (const char *name : {"tblOperateType", "tblOperateOrigin", "tblOperateState", "tblLinkmans", "tblOperaters"})
            dataset(name);
        RecordSet *customers2 = dataset("tblCustomers2");
        customers2->refresh();
        if (isNew) {
            dataset("tblOperateDetail")->refresh();
            rs->append();
        } else {
            rs->edit();
            // For an edit, tblCustomers2 is moved to the operation's own customer, read from its
            // CustID column.
            customers2->locate(QStringLiteral("CustId"), rs->value(QStringLiteral("CustID")));
        }
        // The installed window is called with this editor as its parent.
        window(this);
    };
    // Greyed out, not silently idle, while no operation editor is installed.
    const auto editorInstalled = [](const CommandContext &) { return bool(CustomerActions::operationWindow()); };
    bar->add({QStringLiteral("新增业务项"), QKeySequence(), kRight, F::Insert, QString(), editorInstalled,
              [open] { open(true); }});
    bar->add({QStringLiteral("修改"), QKeySequence(), kRight, F::Modify, QString(), editorInstalled,
              [open] { open(false); }});
    // 删除 has no enabling rule, so it works even when no operation editor is installed.
    bar->add({QStringLiteral("删除"), QKeySequence(), kRight, F::Delete, QString(), {}, [this, rs] {
                  if (!hasRow(rs))
                      return;
                  const QString refusal = CustomerRules::operationDeleteRefusal(rs->value(QStringLiteral("OperateID")).toString());
                  if (!refusal.isEmpty())
                      Prompter::warn(this, refusal);
                  else if (Prompter::okCancel(this, QStringLiteral("您真的要删除该业务资料吗？")))
                      rs->remove();
              }});
    bar->add({QStringLiteral("刷新"), QKeySequence(), QString(), F::None, QString(), {}, [rs] { rs->refresh(); }});
    bar->add({QStringLiteral("打印"), QKeySequence(), kRight, F::Print, printLog(QStringLiteral("业务资料")), {},
              [this, rs] { CustomerActions::print(this, QStringLiteral("CustomerOperate"), rs); }});
    bar->addStretch();
    m_tabBars << bar;
    m_tabGrids << grid;
    // Operations are sorted by OperateID, their first column.
    return gridTab(m_tabs, bar, grid, rs,
                   {{QStringLiteral("OperateID"), QStringLiteral("业务编码"), 90}, {QStringLiteral("OperateTitle"), QStringLiteral("业务标题"), 160},
                    {QStringLiteral("CustName"), QStringLiteral("相关客户"), 140}, {QStringLiteral("CreateDate"), QStringLiteral("建档时间"), 90},
                    {QStringLiteral("EndDate"), QStringLiteral("截止日期"), 90}, {QStringLiteral("CompactAmount"), QStringLiteral("合同金额"), 90},
                    {QStringLiteral("LinkmanName"), QStringLiteral("联系人"), 80}, {QStringLiteral("OperaterName"), QStringLiteral("业务员"), 80}});
}

QWidget *TfrmCustomerNew::buildStateTab()
{
    RecordSet *rs = dataset("tblCustomerState");
    auto *bar = new CommandBar(this);
    auto *grid = new DataGrid(this);
    grid->setExportRight(kRight, exportLog(QStringLiteral("客户接触")));
    auto open = [this, rs](bool isNew) {
        // Unlike the contact and operation tabs, no set is refreshed before or after the state
        // editor runs; it works on the row appended or put into editing here.
        if ((!isNew && !hasRow(rs)) || m_records->currentRow() < 0)
            return;
        if (isNew)
            rs->append();
        else
            rs->edit();
        // The dialog lives on the stack; exec blocks until it closes, and its result is ignored.
        TfrmCustStateNew editor(this);
        editor.exec();
    };
    bar->add({QStringLiteral("新增接触"), QKeySequence(), kRight, F::Insert, QString(), {}, [open] { open(true); }});
    bar->add({QStringLiteral("修改"), QKeySequence(), kRight, F::Modify, QString(), {}, [open] { open(false); }});
    bar->add({QStringLiteral("删除"), QKeySequence(), kRight, F::Delete, QString(), {}, [this, rs] {
                  // There is no refusal check here: any current row is removed once the question
                  // is confirmed.
                  if (hasRow(rs) && Prompter::okCancel(this, TfrmCustStateNew::deleteQuestion()))
                      rs->remove();
              }});
    bar->add({QStringLiteral("刷新"), QKeySequence(), QString(), F::None, QString(), {}, [rs] { rs->refresh(); }});
    bar->add({QStringLiteral("打印"), QKeySequence(), kRight, F::Print, printLog(QStringLiteral("客户接触")), {},
              [this, rs] { CustomerActions::print(this, QStringLiteral("CustomerState"), rs); }});
    bar->addStretch();
    m_tabBars << bar;
    m_tabGrids << grid;
    // Contacts with the customer are sorted by LinkDate, the first column.
    return gridTab(m_tabs, bar, grid, rs,
                   {{QStringLiteral("LinkDate"), QStringLiteral("联系日期"), 90}, {QStringLiteral("LinkTime"), QStringLiteral("联系时间"), 70},
                    {QStringLiteral("Linkman"), QStringLiteral("联系人"), 80}, {QStringLiteral("Duty"), QStringLiteral("职务"), 80},
                    {QStringLiteral("LinkType"), QStringLiteral("联系方式"), 90}, {QStringLiteral("LinkContent"), QStringLiteral("联系内容"), 160},
                    {QStringLiteral("Charge"), QStringLiteral("费用开销"), 80}, {QStringLiteral("Address"), QStringLiteral("地点"), 100},
                    {QStringLiteral("Memo"), QStringLiteral("备注"), 120}});
}

QWidget *TfrmCustomerNew::buildOtherTab()
{
    // A form tab, not a grid: one input per row for the customer's extra record, and a null in
    // m_tabGrids keeps the two lists in step with the tab indices.
    RecordSet *rs = dataset("tblCustomerAddInfo");
    auto *page = new QWidget(m_tabs);
    auto *bar = new CommandBar(page);
    m_other = new RecordForm(rs, page);
    using Kind = FormInput::Kind;
    RecordForm &f = *m_other;
    f.add(QStringLiteral("BankID"), QStringLiteral("开  户  银  行："),
          InputSpec::lookup(QStringLiteral("tblFinanceOrgan"), QStringLiteral("OrganID"), QStringLiteral("OrganName")));
    f.add(QStringLiteral("Account"), QStringLiteral("银行 账号："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("BankAddress"), QStringLiteral("开 户 行 地 址："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("VATaxName"), QStringLiteral("增 值 税 户 名："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("VATaxID"), QStringLiteral("增 值 税 税 号："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("VATaxBank"), QStringLiteral("增值税开户银行："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("VATaxAccount"), QStringLiteral("增值税银行账号："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("VATaxAddress"), QStringLiteral("增值税地址："), InputSpec::of(Kind::Text));
    f.add(QStringLiteral("VATaxPhone"), QStringLiteral("电　　  话："), InputSpec::of(Kind::Text));

    bar->setRecordSet(rs);
    bar->add({QStringLiteral("修改"), QKeySequence(), kRight, F::Modify, QString(), {}, [this, rs] {
                  // tblFinanceOrgan is fetched first because the BankID lookup reads from that
                  // table.
                  dataset("tblFinanceOrgan");
                  // Focus moves to BankID only when editAddInfo returns true.
                  if (CustomerRules::editAddInfo(rs))
                      m_other->focus(QStringLiteral("BankID"));
              }});
    // 保存 uses the Modify flag, like 修改, and passes no log text.
    bar->add({QStringLiteral("保存"), QKeySequence(), kRight, F::Modify, QString(), {}, [this] { m_other->store(false); }});
    bar->add({QStringLiteral("删除"), QKeySequence(), kRight, F::Delete, QString(), {}, [this, rs] {
                  if (hasRow(rs) && Prompter::okCancel(this, QStringLiteral("您真的要删除该资料吗？")))
                      rs->remove();
              }});
    bar->add({QStringLiteral("打印"), QKeySequence(), kRight, F::Print, printLog(QStringLiteral("其他资料")), {},
              [this, rs] { CustomerActions::print(this, QStringLiteral("CustomerOther"), rs); }});
    bar->addStretch();
    m_tabBars << bar;
    m_tabGrids << nullptr;

    auto *grid = new QGridLayout;
    int row = 0;
    for (const QString &c : f.columns()) {
        // Labels sit right-aligned in column 0 and inputs in column 1, which takes all the extra
        // width.
        grid->addWidget(f.label(c), row, 0, Qt::AlignRight);
        grid->addWidget(f.input(c)->widget(), row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // The empty stretch row after the last input keeps the fields at the top of the page.
    grid->setRowStretch(row, 1);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(bar);
    // Stretch 1 gives the field grid the height left below the bar.
    layout->addLayout(grid, 1);
    return page;
}
