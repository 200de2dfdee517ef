/*
 * Builds the "今日" page as four boxed tables and a money label laid out in a two-by-two grid, then
 * fills them from one DayOverview::Day per reading. A reading happens on start(), on "刷新" and on
 * each timer tick. Each reading replaces the stored day, hides the boxes the day does not show and
 * refills every table in the day's list order. A row index from a table therefore indexes the same
 * list in the stored day, which is how open() finds the record and hands it to the window that
 * keeps it.
 */
#include "TodayView.h"

#include "BusyCursor.h"
#include "CommandRunner.h"
#include "accounts/AccountsWindow.h"
#include "accounts/AgeingWindow.h"
#include "customers/CustomerController.h"
#include "customers/TfrmCustomers.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "shell/Shell.h"
#include "operations/OperateList.h"
#include "operations/OperationWindows.h"
#include "schedule/PlanStartView.h"
#include "schedule/ScheduleWindows.h"
#include "session/Session.h"

#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

using DayOverview::Block;

namespace {

// Five minutes between periodic readings (5 × 60 × 1000 = 300000 ms).
const int kRefreshMs = 5 * 60 * 1000;

// Two decimals with the Chinese locale's digit grouping, e.g. 1234.5 gives "1,234.50".
QString money(double value) { return QLocale(QLocale::Chinese, QLocale::China).toString(value, 'f', 2); }
QString dayText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

// dayOfWeek() runs 1 (Monday) to 7 (Sunday), so index 0 is "一" and 6 is "日"; an invalid date gives
// 0, index -1, and value() then yields an empty name, leaving just "星期".
QString weekday(const QDate &d)
{
    static const QStringList names = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                                      QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    return QStringLiteral("星期") + names.value(d.dayOfWeek() - 1);
}

// The table is read-only with single whole-row selection, so currentRow() always names the one
// record Enter or a double-click opens; its accessible name is the box title.
QTableWidget *makeTable(const QStringList &headers, const QString &name, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setAccessibleName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8); // ten rows in view where room allows
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAlternatingRowColors(true);
    t->setToolTip(QStringLiteral("双击或按回车打开"));
    return t;
}

// Sets the row count to the list's length and gives every cell a new item, so a shorter list drops
// the surplus rows; the listed column indexes are right-aligned, as for money columns.
void fill(QTableWidget *t, const QList<QStringList> &rows, const QList<int> &rightAligned = {})
{
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            if (rightAligned.contains(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(r, c, item);
        }
    t->resizeColumnsToContents();
}

// Enter on a row opens it, as a double-click does.
class EnterOpens : public QObject
{
public:
    // Parented to the table, so the filter lives and dies with it.
    EnterOpens(QTableWidget *table, std::function<void(int)> open) : QObject(table), m_table(table), m_open(std::move(open))
    {
        table->installEventFilter(this);
    }

protected:
    // Consumes Return or Enter only when a row is current; every other event, and Enter with no
    // current row, passes on to the table.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentRow() >= 0) {
                m_open(m_table->currentRow());
                return true;
            }
        }
        return false;
    }

private:
    QTableWidget *m_table;
    std::function<void(int)> m_open;
};

// Gives the group box object names ("Today_" + name) and the log text of opening a row.
QString blockName(Block b)
{
    switch (b) {
    case Block::Plans:
        return QStringLiteral("日程安排");
    case Block::Receivables:
        return QStringLiteral("应收账款");
    case Block::Money:
        return QStringLiteral("本月收支");
    case Block::Customers:
        return QStringLiteral("客户资料");
    case Block::Operations:
        return QStringLiteral("业务资料");
    }
    return {};
}

} // namespace

// Searches the main window's widget tree for the object name the constructor sets; returns nullptr
// when no such page exists.
TodayView *TodayView::of(Shell &shell)
{
    return shell.windowParent()->findChild<TodayView *>(QStringLiteral("TodayView"));
}

QString TodayView::logText(const QString &command) { return QStringLiteral("今日-") + command; }

TodayView::TodayView(Shell &shell, QWidget *parent) : QWidget(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("TodayView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);

    auto *head = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("TodayTitle"));
    m_title->setStyleSheet(QStringLiteral("QLabel#TodayTitle { font-size: 16px; font-weight: bold; color: #1d3f6e; }"));
    head->addWidget(m_title);
    head->addStretch(1);
    m_stamp = new QLabel(this);
    m_stamp->setStyleSheet(QStringLiteral("color: #5a6a7a;"));
    head->addWidget(m_stamp);
    m_refresh = new QPushButton(QStringLiteral("刷新"), this);
    m_refresh->setObjectName(QStringLiteral("TodayRefresh"));
    head->addWidget(m_refresh);
    outer->addLayout(head);

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    // Every box is recorded by block so display() can show or hide it from day.shown.
    const auto boxFor = [&](Block b, const QString &title) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QStringLiteral("Today_") + blockName(b));
        m_boxes.insert(int(b), box);
        return box;
    };
    // Reuses a box's existing vertical layout, as in the customers box where the count label sits
    // above the table, and otherwise gives the box a new one. Double-click and Enter both go
    // through openRow(), so both write the same log line.
    const auto tableIn = [&](Block b, QGroupBox *box, const QStringList &headers) {
        auto *l = qobject_cast<QVBoxLayout *>(box->layout());
        if (!l)
            l = new QVBoxLayout(box);
        QTableWidget *t = makeTable(headers, box->title(), box);
        l->addWidget(t, 1);
        m_tables.insert(int(b), t);
        connect(t, &QTableWidget::cellDoubleClicked, this, [this, b](int row) { openRow(b, row); });
        new EnterOpens(t, [this, b](int row) { openRow(b, row); });
        return t;
    };

    QGroupBox *plans = boxFor(Block::Plans, QStringLiteral("今日日程及过期未办"));
    tableIn(Block::Plans, plans, {QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("客户"),
                                  QStringLiteral("地点"), QStringLiteral("联系人"), QStringLiteral("备注")});
    grid->addWidget(plans, 0, 0);

    QGroupBox *moneyBox = boxFor(Block::Money, QStringLiteral("本月收支（与上月比）"));
    auto *moneyLayout = new QVBoxLayout(moneyBox);
    m_money = new QLabel(moneyBox);
    m_money->setObjectName(QStringLiteral("TodayMoney"));
    m_money->setTextFormat(Qt::RichText);
    moneyLayout->addWidget(m_money);
    moneyLayout->addStretch(1);
    QGroupBox *customers = boxFor(Block::Customers, QStringLiteral("本月新增客户"));
    auto *custLayout = new QVBoxLayout(customers);
    m_customerCount = new QLabel(customers);
    m_customerCount->setObjectName(QStringLiteral("TodayCustomerCount"));
    custLayout->addWidget(m_customerCount);
    tableIn(Block::Customers, customers, {QStringLiteral("客户代码"), QStringLiteral("客户名称"), QStringLiteral("建档日期")});
    auto *right = new QVBoxLayout;
    right->addWidget(moneyBox);
    right->addWidget(customers, 1);
    grid->addLayout(right, 0, 1);

    QGroupBox *receivables = boxFor(Block::Receivables, QStringLiteral("超期30天以上的应收账款（前10名）"));
    tableIn(Block::Receivables, receivables, {QStringLiteral("客户代码"), QStringLiteral("客户名称"), QStringLiteral("超期金额（元）")});
    grid->addWidget(receivables, 1, 0);
    QGroupBox *operations = boxFor(Block::Operations, QStringLiteral("最新业务"));
    tableIn(Block::Operations, operations, {QStringLiteral("业务编码"), QStringLiteral("业务标题"), QStringLiteral("客户"),
                                            QStringLiteral("建档日期"), QStringLiteral("金额（元）"), QStringLiteral("收付")});
    grid->addWidget(operations, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    outer->addLayout(grid, 1);

    // The button is a command: it writes the "今日-刷新" log line and runs the reading through the
    // command runner.
    connect(m_refresh, &QPushButton::clicked, this,
            [this] { CommandRunner::run(this, logText(QStringLiteral("刷新")), [this] { reload(); }); });
    m_timer.setInterval(kRefreshMs);
    // The periodic reading is no command: no log line, and a failing database waits for the next.
    connect(&m_timer, &QTimer::timeout, this, [this] { CommandRunner::guarded(this, [this] { reload(); }); });
    // All boxes start hidden; the first display() shows those the day lists.
    for (QGroupBox *b : std::as_const(m_boxes))
        b->hide();
}

QTableWidget *TodayView::table(Block block) const { return m_tables.value(int(block)); }
QGroupBox *TodayView::box(Block block) const { return m_boxes.value(int(block)); }

// If the first reading throws, the timer is never started.
void TodayView::start()
{
    reload();
    m_timer.start();
}

// The busy cursor lasts for the database work and the redraw, and ends when the scope is left,
// including by an exception.
void TodayView::reload()
{
    const BusyCursor busy;
    display(DayOverview::compute(DayOverview::currentViewer(), Session::today()));
}

void TodayView::display(const DayOverview::Day &day)
{
    // Stored before the tables are filled, so the row indexes open() receives always refer to the
    // day on screen.
    m_day = day;
    m_title->setText(QStringLiteral("今日  %1  %2").arg(dayText(day.today), weekday(day.today)));
    m_stamp->setText(QStringLiteral("更新于 ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setVisible(day.shown.contains(Block(it.key())));

    QList<QStringList> rows;
    for (const DayOverview::PlanItem &p : day.plans)
        rows << QStringList{dayText(p.day) + (p.overdue ? QStringLiteral(" 过期") : QString()), p.time, p.custName,
                            p.address, p.linkman, p.memo};
    fill(table(Block::Plans), rows);
    // Each plan row has six cells, so column 0 always has an item to colour; overdue plans are
    // also marked " 过期" in their date text.
    for (int r = 0; r < day.plans.size(); ++r)
        if (day.plans[r].overdue)
            table(Block::Plans)->item(r, 0)->setForeground(QColor(0xb0, 0x20, 0x20));

    rows.clear();
    for (const DayOverview::ReceivableItem &r : day.receivables)
        rows << QStringList{r.custId, r.custName, money(r.overdue)};
    fill(table(Block::Receivables), rows, {2});

    const DayOverview::Money &m = day.money;
    // One paragraph per figure, e.g. income 1234.5 against 1000 reads "本月收入：1,234.50 元 上月 1,000.00
    // 元" followed by the change text in brackets.
    const auto line = [](const QString &what, double now, double before) {
        return QStringLiteral("<p style='margin:4px'>%1：<b>%2</b> 元 &nbsp; 上月 %3 元 &nbsp; (%4)</p>")
            .arg(what, money(now), money(before), DayOverview::changeText(now, before));
    };
    m_money->setText(line(QStringLiteral("本月收入"), m.incomeThisMonth, m.incomeLastMonth)
                     + line(QStringLiteral("本月支出"), m.expenseThisMonth, m.expenseLastMonth));

    m_customerCount->setText(QStringLiteral("本月新增客户：%1 个").arg(day.newCustomers));
    rows.clear();
    for (const DayOverview::CustomerItem &c : day.customers)
        rows << QStringList{c.custId, c.custName, dayText(c.created)};
    fill(table(Block::Customers), rows);

    rows.clear();
    for (const DayOverview::OperationItem &o : day.operations)
        rows << QStringList{o.operateId, o.title, o.custName, dayText(o.created),
                            o.rmb.isNull() ? QString() : money(o.rmb.toDouble()), o.inOrOut};
    fill(table(Block::Operations), rows, {4});
}

void TodayView::openRow(Block block, int row)
{
    // The log line is "今日-打开" plus the block's name, e.g. "今日-打开客户资料".
    CommandRunner::run(this, logText(QStringLiteral("打开") + blockName(block)), [&] { open(block, row); });
}

// Each case checks the row against the stored day's list, so a stale or negative row does nothing.
void TodayView::open(Block block, int row)
{
    switch (block) {
    case Block::Plans:
        if (row >= 0 && row < m_day.plans.size())
            ScheduleWindows::of(m_shell).openEntry(m_day.plans[row].planId);
        return;
    case Block::Receivables: {
        if (row < 0 || row >= m_day.receivables.size())
            return;
        // The customer's open operations behind the ageing row.
        AccountWindows &accounts = AccountWindows::of(m_shell);
        // The receivable ageing window is opened first so that it exists, then its rows are
        // searched by CustID; the customer's operations are shown only when the row is found.
        accounts.openAgeing(DataModule::Direction::Receivable);
        TfrmAgeing *ageing = accounts.ageing(DataModule::Direction::Receivable);
        if (ageing && ageing->rows()->locate(QStringLiteral("CustID"), m_day.receivables[row].custId))
            ageing->showOperations();
        return;
    }
    case Block::Customers: {
        if (row < 0 || row >= m_day.customers.size())
            return;
        CustomerController &customers = CustomerController::of(m_shell);
        customers.openList();
        // The customer list is positioned on the customer code and its "修改" command is run,
        // opening the edit window for that customer; nothing opens when the code is not found.
        if (customers.list()->records()->locate(QStringLiteral("CustId"), m_day.customers[row].custId))
            customers.list()->commands()->run(QStringLiteral("修改"));
        return;
    }
    case Block::Operations: {
        if (row < 0 || row >= m_day.operations.size())
            return;
        OperationWindows &operations = OperationWindows::of(m_shell);
        operations.openList();
        // Same as customers: locate by OperateID in the operation list, then run its "修改" command.
        if (operations.list()->operations()->locate(QStringLiteral("OperateID"), m_day.operations[row].operateId))
            operations.list()->commands()->run(QStringLiteral("修改"));
        return;
    }
    // The money block has no table, so it has no row to open.
    case Block::Money:
        return;
    }
}
