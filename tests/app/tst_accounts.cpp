// QXR_BOTH_ENGINES
// Receivables and payables: the operations of one direction with their settled sub-items and
// balance, the expiry-date range of the shared query window, the lists' commands and hosting.
#include "TestEnv.h"

#include "Prompter.h"
#include "accounts/AccountAgeing.h"
#include "accounts/AccountRules.h"
#include "accounts/AgeingWindow.h"
#include "accounts/AccountsWindow.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "main/MainWindow.h"
#include "report/TfrmReport.h"
#include "schedule/PlanList.h"
#include "schedule/ScheduleWindows.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include "form/DateEdit.h"
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <optional>

using Direction = DataModule::Direction;
// Lets Direction be a QTest column type and a QFETCH target.
Q_DECLARE_METATYPE(DataModule::Direction)

namespace {

// Runs one statement and discards its result.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// Turns today plus the offset into the current dialect's own date value. For example, day(-30)
// stores the date 30 days back.
QVariant day(int fromToday) { return Database::dialect().toDb(QDate::currentDate().addDays(fromToday), ColType::Date); }

// An ordinary user holding 306 and 307 with the given Query and Print flags.
void addUser(const QString &id, bool query, bool print)
{
    // Insert and Delete go through dialect().ident because they are SQL keywords. Insert, Modify
    // and Delete are all false; only Query and Print follow the arguments, and Sys false makes an
    // ordinary user.
    const SqlDialect &d = Database::dialect();
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), false}});
    for (const char *code : {"306", "307"})
        exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, Modify, %2, Query, Print) "
                            "VALUES (:u, :r, :f, :f, :f, :q, :p)")
                 .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Delete"))),
             {{QStringLiteral("u"), id}, {QStringLiteral("r"), QString::fromLatin1(code)}, {QStringLiteral("f"), false},
              {QStringLiteral("q"), query}, {QStringLiteral("p"), print}});
}

// rmb fills both RMB and CompactAmount, the currency is RMB, and the sign date is always 60 days
// back. The title is id + "号合同", e.g. "R1号合同", which the print tests search for.
void addOperation(const QString &id, const QVariant &kind, const QVariant &rmb, const QString &cust, int endDay)
{
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, InOrOut, RMB, CurrID, "
                        "CompactAmount, WriteDate, EndDate) VALUES (:i, :t, :c, :k, :r, 'RMB', :r, :w, :e)"),
         {{QStringLiteral("i"), id}, {QStringLiteral("t"), id + QStringLiteral("号合同")}, {QStringLiteral("c"), cust},
          {QStringLiteral("k"), kind}, {QStringLiteral("r"), rmb}, {QStringLiteral("w"), day(-60)},
          {QStringLiteral("e"), day(endDay)}});
}

// The title is "款项" + no, and the kind defaults to 收入.
void addSubItem(const QString &operation, const QString &no, const QVariant &rmb, const QString &kind = QStringLiteral("收入"))
{
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, DTitle, RMB, InOut) VALUES (:o, :n, :t, :r, :k)"),
         {{QStringLiteral("o"), operation}, {QStringLiteral("n"), no}, {QStringLiteral("t"), QStringLiteral("款项") + no},
          {QStringLiteral("r"), rmb}, {QStringLiteral("k"), kind}});
}

// Marks a NULL column in the seed and, in data rows, "not listed" or "empty balance".
const QVariant kNull = QVariant();

// Expiry dates relative to today: R1 today, R2 30 days ago, R6 31 days ago, R7 tomorrow;
// P1 today, P2 40 days ago.
void seed()
{
    // Only C1 and C2 exist, so R5's C9 has no customer row.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C1', '东方贸易'), ('C2', '西山公司')"));
    const QString recv = QStringLiteral("收款");
    // R1: 10000 due, 3000 + 2500 = 5500 settled, balance 4500. R2: 1000 − (800 + 700) = −500.
    addOperation(QStringLiteral("R1"), recv, 10000, QStringLiteral("C1"), 0);
    addSubItem(QStringLiteral("R1"), QStringLiteral("1"), 3000);
    addSubItem(QStringLiteral("R1"), QStringLiteral("2"), 2500, QStringLiteral("拜访")); // its own kind is not looked at
    addOperation(QStringLiteral("R2"), recv, 1000, QStringLiteral("C2"), -30); // settled beyond the amount due
    addSubItem(QStringLiteral("R2"), QStringLiteral("1"), 800);
    addSubItem(QStringLiteral("R2"), QStringLiteral("2"), 700);
    addOperation(QStringLiteral("R3"), recv, 500, QStringLiteral("C1"), 0); // no sub-item yet
    addOperation(QStringLiteral("R4"), kNull, 500, QStringLiteral("C1"), 0); // no direction
    addSubItem(QStringLiteral("R4"), QStringLiteral("1"), 100);
    addOperation(QStringLiteral("R5"), recv, 500, QStringLiteral("C9"), 0); // unknown customer
    addSubItem(QStringLiteral("R5"), QStringLiteral("1"), 100);
    addOperation(QStringLiteral("R6"), recv, kNull, QStringLiteral("C1"), -31); // no amount due
    addSubItem(QStringLiteral("R6"), QStringLiteral("1"), 100);
    addOperation(QStringLiteral("R7"), recv, 400, QStringLiteral("C2"), 1); // an empty sub-item amount
    addSubItem(QStringLiteral("R7"), QStringLiteral("1"), kNull);
    addSubItem(QStringLiteral("R7"), QStringLiteral("2"), 150);
    addOperation(QStringLiteral("R8"), QStringLiteral("收款 "), 500, QStringLiteral("C1"), 0); // not exactly "收款"
    addSubItem(QStringLiteral("R8"), QStringLiteral("1"), 100);
    const QString pay = QStringLiteral("付款");
    // P1: 5000 − 1000 = 4000 open. P2: 2000 − 2000 = 0.
    addOperation(QStringLiteral("P1"), pay, 5000, QStringLiteral("C2"), 0);
    addSubItem(QStringLiteral("P1"), QStringLiteral("1"), 1000);
    addOperation(QStringLiteral("P2"), pay, 2000, QStringLiteral("C1"), -40);
    addSubItem(QStringLiteral("P2"), QStringLiteral("1"), 2000);
}

void logIn(const QString &user)
{
    Session::setCurrentUserId(user);
    // Rights are refreshed after switching user so the new user's flags take effect.
    CurrentRights::instance().refresh();
}

QStringList codes(const RecordSet *rs)
{
    // Sorted so comparisons do not depend on the query's row order.
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("OperateID")).toString();
    out.sort();
    return out;
}

QStringList logLines()
{
    QStringList out;
    // In insertion order, so tests compare the tail after an action.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The receivables that meet the listing rules. R3 has no sub-item, R4 no direction, R5 an unknown
// customer, and R8 a direction with a trailing space.
const QStringList kReceivables{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R6"), QStringLiteral("R7")};
const QStringList kPayables{QStringLiteral("P1"), QStringLiteral("P2")};

// Answers the next modal "查询" with a range (days from today) or cancels it when none is given.
void answerQuery(bool *seen, std::optional<std::pair<int, int>> range)
{
    // The zero timer fires inside the query window's own modal loop, because the command blocks on
    // it. When no TfrmInOutQuery is the active modal widget it does nothing and *seen stays false.
    QTimer::singleShot(0, [seen, range] {
        auto *query = qobject_cast<TfrmInOutQuery *>(QApplication::activeModalWidget());
        if (!query)
            return;
        *seen = true;
        if (!range) {
            query->reject();
            return;
        }
        query->fromInput()->setDate(QDate::currentDate().addDays(range->first));
        query->toInput()->setDate(QDate::currentDate().addDays(range->second));
        // The button is found by its exact text 确定.
        for (QPushButton *b : query->findChildren<QPushButton *>())
            if (b->text() == u"确定")
                b->click();
    });
}

} // namespace

class TestAccounts : public QObject
{
    Q_OBJECT
private slots:
    void rowsAndBalances_data();
    void rowsAndBalances();
    void balanceFollowsNewSubItems();
    void rangeOfExpiryDates_data();
    void rangeOfExpiryDates();
    void queryWindowRebuildsTheListOfAccountMode_data();
    void queryWindowRebuildsTheListOfAccountMode();
    void commandsLogAndFollowTheFlags_data();
    void commandsLogAndFollowTheFlags();
    void openHostsAndCloseReturnsToSchedule_data();
    void openHostsAndCloseReturnsToSchedule();
    void printsTheListedRows_data();
    void printsTheListedRows();
    void ageingCommandShowsTheView_data();
    void ageingCommandShowsTheView();
};

void TestAccounts::rowsAndBalances_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QVariant>("settled"); // null: not listed
    QTest::addColumn<QVariant>("balance");
    QTest::addColumn<bool>("windowed"); // read in windows of two rows, as a large list is
    const Direction in = Direction::Receivable;
    // Every case runs twice, read whole and in windows. The " (windows)" suffix keeps the row
    // names unique.
    for (const bool windowed : {false, true}) {
        const auto row = [windowed](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(QString::fromUtf8(name) + QLatin1String(windowed ? " (windows)" : "")));
        };
        row("partly settled") << in << "R1" << QVariant(5500.0) << QVariant(4500.0) << windowed;
        row("settled beyond: negative") << in << "R2" << QVariant(1500.0) << QVariant(-500.0) << windowed;
        row("no sub-item: not listed") << in << "R3" << kNull << kNull << windowed;
        row("no direction: not listed") << in << "R4" << kNull << kNull << windowed;
        row("unknown customer: not listed") << in << "R5" << kNull << kNull << windowed;
        row("no amount due: empty balance") << in << "R6" << QVariant(100.0) << kNull << windowed;
        // The NULL sub-item is skipped: settled 150, balance 400 − 150 = 250.
        row("empty sub-item amount skipped") << in << "R7" << QVariant(150.0) << QVariant(250.0) << windowed;
        row("direction not exactly 收款") << in << "R8" << kNull << kNull << windowed;
        row("payable not a receivable") << in << "P1" << kNull << kNull << windowed;
        // The same P1 that is absent from the receivables appears here with 1000 settled and 4000
        // open.
        row("payable") << Direction::Payable << "P1" << QVariant(1000.0) << QVariant(4000.0) << windowed;
        row("payable settled") << Direction::Payable << "P2" << QVariant(2000.0) << QVariant(0.0) << windowed;
        row("receivable not a payable") << Direction::Payable << "R1" << kNull << kNull << windowed;
        row("no direction: not a payable") << Direction::Payable << "R4" << kNull << kNull << windowed;
    }
}

// One row per operation of the direction that has sub-items and a known customer; the settled
// sum adds every sub-item's yuan amount, the balance is the amount due minus it.
void TestAccounts::rowsAndBalances()
{
    QFETCH(Direction, direction);
    QFETCH(QString, operation);
    QFETCH(QVariant, settled);
    QFETCH(QVariant, balance);
    QFETCH(bool, windowed);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    struct Windows {
        // RAII: the destructor restores (5000, 200) even when a failed comparison returns early,
        // so later tests read normally.
        explicit Windows(bool on) { RecordSet::setWindowing(on ? 0 : 5000, on ? 2 : 200); }
        ~Windows() { RecordSet::setWindowing(5000, 200); }
    } windows(windowed);
    // The returned set is kept and refilled by later showAll calls, as balanceFollowsNewSubItems
    // relies on.
    RecordSet *rs = AccountRules::showAll(direction);
    QCOMPARE(rs->isWindowed(), windowed);
    const int row = rs->find(QStringLiteral("OperateID"), operation);
    // A null settled value means the operation must be absent, so find returns -1.
    if (settled.isNull()) {
        QCOMPARE(row, -1);
        return;
    }
    QVERIFY(row >= 0);
    QCOMPARE(rs->value(row, QStringLiteral("sumRMB")).toDouble(), settled.toDouble());
    // The balance column's name depends on the direction.
    const QVariant shown = rs->value(row, AccountRules::balanceColumn(direction));
    QCOMPARE(shown.isNull(), balance.isNull());
    if (!balance.isNull())
        QCOMPARE(shown.toDouble(), balance.toDouble());
    QCOMPARE(rs->value(row, QStringLiteral("OperateTitle")).toString(), operation + QStringLiteral("号合同"));
    QCOMPARE(rs->value(row, QStringLiteral("CustName")).toString(),
             rs->value(row, QStringLiteral("CustID")).toString() == u"C1" ? QStringLiteral("东方贸易") : QStringLiteral("西山公司"));
    // Every case also checks the whole listing: four receivables or two payables.
    QCOMPARE(codes(rs), direction == Direction::Receivable ? kReceivables : kPayables);
}

// Adding the outstanding amount as a sub-item brings the balance to 0 and the operation stays;
// the list shows what it last read until it is read again.
void TestAccounts::balanceFollowsNewSubItems()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    RecordSet *rs = AccountRules::showAll(Direction::Receivable);
    // Added after the read, so the next lookup still shows the old 4500.
    addSubItem(QStringLiteral("R1"), QStringLiteral("3"), 4500);
    int row = rs->find(QStringLiteral("OperateID"), QStringLiteral("R1"));
    QCOMPARE(rs->value(row, QStringLiteral("gathering")).toDouble(), 4500.0);
    // The return value is ignored because rs itself is refilled. R1 then has 5500 + 4500 = 10000
    // settled and 0 open, and stays listed.
    AccountRules::showAll(Direction::Receivable);
    row = rs->find(QStringLiteral("OperateID"), QStringLiteral("R1"));
    QVERIFY(row >= 0);
    QCOMPARE(rs->value(row, QStringLiteral("sumRMB")).toDouble(), 10000.0);
    QCOMPARE(rs->value(row, QStringLiteral("gathering")).toDouble(), 0.0);
    // A first sub-item brings an operation into the list.
    addSubItem(QStringLiteral("R3"), QStringLiteral("1"), 100);
    // R3 now has a sub-item, so it enters the list.
    AccountRules::showAll(Direction::Receivable);
    QVERIFY(codes(rs).contains(QStringLiteral("R3")));
}

void TestAccounts::rangeOfExpiryDates_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<int>("from"); // days from today
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("expected");
    const Direction in = Direction::Receivable;
    // R1 (today) and R2 (−30) fall inside; R6 (−31) and R7 (+1) fall outside.
    QTest::newRow("offered range, both ends in") << in << -30 << 0 << QStringList{"R1", "R2"};
    QTest::newRow("one day") << in << 0 << 0 << QStringList{"R1"};
    QTest::newRow("wide") << in << -100 << 100 << kReceivables;
    // from after to matches nothing.
    QTest::newRow("reversed: none") << in << 0 << -30 << QStringList();
    QTest::newRow("the day before the first") << in << -31 << -31 << QStringList{"R6"};
    // P2 expired 40 days back, so only P1 (today) falls in −30..0.
    QTest::newRow("payables") << Direction::Payable << -30 << 0 << QStringList{"P1"};
}

// The range applies to the expiry date (all sign dates lie 60 days back), both days included.
void TestAccounts::rangeOfExpiryDates()
{
    QFETCH(Direction, direction);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    const QDate today = QDate::currentDate();
    RecordSet *rs = AccountRules::showRange(direction, today.addDays(from), today.addDays(to));
    QCOMPARE(codes(rs), expected);
    QVERIFY(AccountRules::isRange(direction));
    // Opening the list again drops the range.
    AccountRules::showAll(direction);
    QVERIFY(!AccountRules::isRange(direction));
    QCOMPARE(codes(rs), direction == Direction::Receivable ? kReceivables : kPayables);
}

void TestAccounts::queryWindowRebuildsTheListOfAccountMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("receivables");
    QTest::addColumn<QStringList>("payables");
    // 应收账款 narrows only the receivables to the offered −30..0 (R1, R2). The payables keep their
    // full list.
    QTest::newRow("receivables") << QStringLiteral("应收账款") << QStringList{"R1", "R2"} << kPayables;
    QTest::newRow("payables") << QStringLiteral("应付账款") << kReceivables << QStringList{"P1"};
    QTest::newRow("neither: only closes") << QStringLiteral("业务资料") << kReceivables << kPayables;
}

// "确定" rebuilds the list that AccountMode names, whichever list is shown, and closes; the
// window offers the thirty days up to today.
void TestAccounts::queryWindowRebuildsTheListOfAccountMode()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, receivables);
    QFETCH(QStringList, payables);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    // Both lists are read whole first, so the list not rebuilt keeps its full content.
    RecordSet *in = AccountRules::showAll(Direction::Receivable);
    RecordSet *out = AccountRules::showAll(Direction::Payable);
    Session::setAccountMode(mode);
    TfrmInOutQuery query;
    QCOMPARE(query.windowTitle(), QStringLiteral("查询"));
    QCOMPARE(query.fromInput()->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(query.toInput()->date(), QDate::currentDate());
    // Confirms with the offered dates, −30 to today.
    query.confirm();
    QCOMPARE(query.result(), int(QDialog::Accepted));
    QCOMPARE(codes(in), receivables);
    QCOMPARE(codes(out), payables);
    QCOMPARE(Session::accountMode(), mode); // never cleared
    QCOMPARE(prompter.texts(), QStringList());
}

void TestAccounts::commandsLogAndFollowTheFlags_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<bool>("query");
    QTest::addColumn<bool>("print");
    QTest::addColumn<QString>("log");
    QTest::newRow("receivables, query only") << Direction::Receivable << true << false << QStringLiteral("客户业务管理-应收账款");
    QTest::newRow("receivables, print only") << Direction::Receivable << false << true << QStringLiteral("客户业务管理-应收账款");
    QTest::newRow("payables, query only") << Direction::Payable << true << false << QStringLiteral("客户业务管理-应付账款");
    QTest::newRow("payables, neither") << Direction::Payable << false << false << QStringLiteral("客户业务管理-应付账款");
}

// "查询" and "打印" follow their flags of 306 / 307, "刷新" and "关闭" are always there; "刷新"
// logs and re-reads the current statement (range kept), "查询" sets AccountMode and logs.
void TestAccounts::commandsLogAndFollowTheFlags()
{
    QFETCH(Direction, direction);
    QFETCH(bool, query);
    QFETCH(bool, print);
    QFETCH(QString, log);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // The user holds only the flags under test, and logIn makes them current.
    addUser(QStringLiteral("u1"), query, print);
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmAccounts list(direction);
    CommandBar *bar = list.commands();
    QCOMPARE(bar->isEnabled(QStringLiteral("查询")), query);
    QCOMPARE(bar->isEnabled(QStringLiteral("打印")), print);
    QVERIFY(bar->isEnabled(QStringLiteral("刷新")));
    QVERIFY(bar->isEnabled(QStringLiteral("关闭")));

    const bool in = direction == Direction::Receivable;
    const QDate today = QDate::currentDate();
    // A range is set first so the test can show that 刷新 keeps it.
    AccountRules::showRange(direction, today.addDays(-30), today);
    const QStringList ranged = in ? QStringList{"R1", "R2"} : QStringList{"P1"};
    QCOMPARE(codes(list.accounts()), ranged);
    // A new operation inside the range, read by "刷新".
    QStringList refreshed = QStringList(ranged) << QStringLiteral("N1");
    refreshed.sort();
    // N1 expired yesterday, inside −30..0, with the list's own direction text. Its sub-item makes
    // it listed.
    addOperation(QStringLiteral("N1"), DataModule::directionText(direction), 100, QStringLiteral("C1"), -1);
    addSubItem(QStringLiteral("N1"), QStringLiteral("1"), 10);
    // Counted before the command so only 刷新's own lines are compared: exactly one.
    const int before = logLines().size();
    QVERIFY(bar->run(QStringLiteral("刷新")));
    QCOMPARE(logLines().mid(before), QStringList{log + QStringLiteral("-刷新")});
    QCOMPARE(codes(list.accounts()), refreshed);

    if (query) {
        // Cleared so that setting it by 查询 shows even when the window is cancelled.
        Session::setAccountMode(QString());
        bool seen = false;
        answerQuery(&seen, std::nullopt); // "取消": no change
        QVERIFY(bar->run(QStringLiteral("查询")));
        QVERIFY(seen);
        QCOMPARE(logLines().last(), log + QStringLiteral("-查询"));
        QCOMPARE(Session::accountMode(), AccountRules::caption(direction));
        QCOMPARE(codes(list.accounts()), refreshed);
    } else {
        // run returns false because the command is disabled.
        QVERIFY(!bar->run(QStringLiteral("查询")));
    }
    QCOMPARE(prompter.texts(), QStringList());
}

void TestAccounts::openHostsAndCloseReturnsToSchedule_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("settledCaption");
    QTest::addColumn<QString>("balanceCaption");
    QTest::newRow("receivables") << Direction::Receivable << QStringLiteral("已收账款") << QStringLiteral("未收账款");
    QTest::newRow("payables") << Direction::Payable << QStringLiteral("已付账款") << QStringLiteral("未付账款");
}

// Opening hides the file area, drops a range and hosts the list on "业务管理" alone; the query
// window opened from the payables rebuilds them even after the receivables were shown; "关闭"
// brings back the schedule list.
void TestAccounts::openHostsAndCloseReturnsToSchedule()
{
    QFETCH(Direction, direction);
    QFETCH(QString, settledCaption);
    QFETCH(QString, balanceCaption);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    // The navigation page and file area start elsewhere, so the effects of opening are visible.
    main.setNavigationPage(QStringLiteral("系统设置"));
    main.setFileAreaShown(true);
    main.action(QStringLiteral("Act_FileArea"))->setChecked(true);
    AccountWindows &w = AccountWindows::of(main);
    // of() returns the same instance on each call for one main window.
    QCOMPARE(&AccountWindows::of(main), &w);
    const Direction other = direction == Direction::Receivable ? Direction::Payable : Direction::Receivable;
    // The other list is opened first, so opening this one must hide it.
    w.open(other);
    QVERIFY(w.list(other)->contentPanel()->isVisibleTo(&main));

    // A one-day range is set before opening, so opening must drop it.
    AccountRules::showRange(direction, QDate::currentDate(), QDate::currentDate());
    w.open(direction);
    TfrmAccounts *list = w.list(direction);
    QVERIFY(list->contentPanel()->isVisibleTo(&main));
    QVERIFY(!w.list(other)->contentPanel()->isVisibleTo(&main));
    QVERIFY(!main.startView()->isVisibleTo(&main));
    QVERIFY(!main.isFileAreaShown());
    QVERIFY(main.action(QStringLiteral("Act_FileArea"))->isChecked()); // hidden, its tick kept
    QCOMPARE(main.navigationPage(), QStringLiteral("业务管理"));
    QVERIFY(!AccountRules::isRange(direction));
    QCOMPARE(codes(list->accounts()), direction == Direction::Receivable ? kReceivables : kPayables);
    QCOMPARE(list->windowTitle(), AccountRules::caption(direction));

    QAbstractItemModel *model = list->grid()->view()->model();
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal).toString();
    // The last two captions depend on the direction.
    QCOMPARE(captions, (QStringList{QStringLiteral("业务编码"), QStringLiteral("业务标题"), QStringLiteral("客户代码"),
                                    QStringLiteral("客户名称"), QStringLiteral("签约日期"), QStringLiteral("币别"),
                                    QStringLiteral("合同金额"), QStringLiteral("折人民币"), QStringLiteral("截止日期"),
                                    settledCaption, balanceCaption}));

    bool seen = false;
    // −30..0 narrows this list; the other list stays whole.
    answerQuery(&seen, std::make_pair(-30, 0));
    QVERIFY(list->commands()->run(QStringLiteral("查询")));
    QVERIFY(seen);
    QCOMPARE(codes(list->accounts()), (direction == Direction::Receivable ? QStringList{"R1", "R2"} : QStringList{"P1"}));
    QCOMPARE(codes(w.list(other)->accounts()), direction == Direction::Receivable ? kPayables : kReceivables);

    // Moved away so the test shows that 关闭 returns to 业务管理.
    main.setNavigationPage(QStringLiteral("系统设置"));
    QVERIFY(list->commands()->run(QStringLiteral("关闭")));
    QCOMPARE(main.navigationPage(), QStringLiteral("业务管理"));
    QVERIFY(!list->contentPanel()->isVisibleTo(&main));
    QVERIFY(ScheduleWindows::of(main).list()->contentPanel()->isVisibleTo(&main));
    QCOMPARE(prompter.texts(), QStringList());
}

void TestAccounts::printsTheListedRows_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("log");
    QTest::newRow("receivables") << Direction::Receivable << QStringLiteral("R1号合同") << QStringLiteral("R2号合同")
                                 << QStringLiteral("客户业务管理-应收账款-打印");
    QTest::newRow("payables") << Direction::Payable << QStringLiteral("P1号合同") << QStringLiteral("P2号合同")
                              << QStringLiteral("客户业务管理-应付账款-打印");
}

// "打印" previews the rows the list holds (after a query, only those) with the shipped template.
void TestAccounts::printsTheListedRows()
{
    QFETCH(Direction, direction);
    QFETCH(QString, listed);
    QFETCH(QString, left);
    QFETCH(QString, log);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The template folder comes from QXR_SOURCE_DIR, or from the test source's parent folder.
    const QString source = qEnvironmentVariable("QXR_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")) +
                           QStringLiteral("/data/Data/Report/");
    QDir().mkpath(env.appDir() + QStringLiteral("Data/Report"));
    for (const char *f : {"frGathering.frf", "frPayment.frf"})
        QVERIFY(QFile::copy(source + QString::fromLatin1(f), env.appDir() + QStringLiteral("Data/Report/") + QString::fromLatin1(f)));
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmAccounts list(direction);
    // Today only: R1 or P1 stay listed, while R2 or P2 are left out.
    AccountRules::showRange(direction, QDate::currentDate(), QDate::currentDate());

    PreparedReport printed;
    int previews = 0;
    // The hook replaces the modal preview, capturing the report and counting previews. It is
    // cleared afterwards so later code sees the real dialog.
    TfrmReport::setShowHook([&](TfrmReport *preview) {
        printed = preview->report();
        ++previews;
    });
    QVERIFY(list.commands()->run(QStringLiteral("打印")));
    TfrmReport::setShowHook({});
    QCOMPARE(previews, 1);
    QCOMPARE(logLines().last(), log);
    QVERIFY2(printed.warnings.isEmpty(), qPrintable(printed.warnings.join(QStringLiteral("; "))));
    QString text;
    // Joins every item's text on every page into one string to search.
    for (const PreparedPage &page : printed.pages)
        for (const PreparedItem &item : page.items)
            text += item.text + u'\n';
    QVERIFY2(text.contains(listed), qPrintable(text));
    QVERIFY(!text.contains(left));
    QVERIFY(text.contains(AccountRules::caption(direction)));
    QCOMPARE(prompter.texts(), QStringList());
}

void TestAccounts::ageingCommandShowsTheView_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("rows");      // per customer: code, 未到期, 1–30天, balance
    QTest::addColumn<QString>("total");         // the balance total in the totals line
    QTest::addColumn<QStringList>("drilldown"); // the first customer's open operations
    // R1 due today (4500 open), R6 has no amount due; R2 30 days back (-500), R7 due tomorrow (250).
    QTest::newRow("receivables") << Direction::Receivable << QStringLiteral("客户业务管理-应收账款-账龄分析")
                                 << QStringList{"C1 4500.00 0.00 4500.00", "C2 250.00 -500.00 -250.00"}
                                 << QStringLiteral("未收账款：4,250.00") << QStringList{"R1"};
    // P2 is settled in full: its customer stays with 0, nothing of it is open.
    QTest::newRow("payables") << Direction::Payable << QStringLiteral("客户业务管理-应付账款-账龄分析")
                              << QStringList{"C1 0.00 0.00 0.00", "C2 4000.00 0.00 4000.00"}
                              << QStringLiteral("未付账款：4,000.00") << QStringList();
}

// "账龄分析" of a list writes its own line, hosts the view over the list's rows as of today,
// Enter on a customer lists its open operations, a salesperson narrows the rows, "关闭" goes
// back to the list.
void TestAccounts::ageingCommandShowsTheView()
{
    QFETCH(Direction, direction);
    QFETCH(QString, log);
    QFETCH(QStringList, rows);
    QFETCH(QString, total);
    QFETCH(QStringList, drilldown);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // S1 owns R1 and P1 only.
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('S1', '张三')"));
    exec(QStringLiteral("UPDATE tblOperates SET OperaterID = 'S1' WHERE OperateID IN ('R1', 'P1')"));
    Session::setTodayOverride(QDate::currentDate()); // the fixture's dates are relative to the clock
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    AccountWindows &w = AccountWindows::of(main);
    w.open(direction);
    TfrmAccounts *list = w.list(direction);
    QVERIFY(list->commands()->isEnabled(QStringLiteral("账龄分析")));
    QVERIFY(list->commands()->run(QStringLiteral("账龄分析")));
    QCOMPARE(logLines().last(), log);
    TfrmAgeing *view = w.ageing(direction);
    QVERIFY(view);
    QVERIFY(view->contentPanel()->isVisibleTo(&main));
    QVERIFY(!list->contentPanel()->isVisibleTo(&main));

    QAbstractItemModel *model = view->grid()->view()->model();
    QStringList shown;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        // Columns 0, 2, 3 and 7 are code, not due, 1–30 days and balance, as the data rows list
        // them.
        for (int c : {0, 2, 3, 7})
            cells << model->index(r, c).data().toString();
        shown << cells.join(QLatin1Char(' '));
    }
    QCOMPARE(shown, rows);
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal).toString();
    // Columns 2 to 6 carry the five bucket captions.
    QCOMPARE(captions.mid(2, 5), AccountAgeing::bucketCaptions());
    QVERIFY2(view->totalsLabel()->text().contains(total), qPrintable(view->totalsLabel()->text()));

    view->grid()->view()->setFocus();
    // Row 0 is C1, whose open operations are R1 for receivables and none for payables, since P2 is
    // settled.
    view->grid()->view()->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(view->grid()->view(), Qt::Key_Return);
    QDialog *ops = view->operationsWindow();
    QVERIFY(ops);
    RecordSet *opened = static_cast<TfrmAgeingOperations *>(ops)->rows();
    QCOMPARE(codes(opened), drilldown);
    QVERIFY(ops->windowTitle().contains(QStringLiteral("东方贸易")));
    ops->close();

    // "打印" lays out the rows with our own template, headed by the view's title.
    const QString source = qEnvironmentVariable("QXR_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")) +
                           QStringLiteral("/data/Data/Report/");
    QDir().mkpath(env.appDir() + QStringLiteral("Data/Report"));
    for (const char *f : {"frGatheringAgeing.frf", "frPaymentAgeing.frf"})
        QVERIFY(QFile::copy(source + QString::fromLatin1(f), env.appDir() + QStringLiteral("Data/Report/") + QString::fromLatin1(f)));
    PreparedReport printed;
    TfrmReport::setShowHook([&](TfrmReport *preview) { printed = preview->report(); });
    QVERIFY(view->commands()->run(QStringLiteral("打印")));
    TfrmReport::setShowHook({});
    QCOMPARE(logLines().last(), log + QStringLiteral("-打印"));
    QVERIFY2(printed.warnings.isEmpty(), qPrintable(printed.warnings.join(QStringLiteral("; "))));
    QString text;
    for (const PreparedPage &page : printed.pages)
        for (const PreparedItem &item : page.items)
            text += item.text + u'\n';
    // Checks the title, a customer name and the last bucket caption.
    QVERIFY2(text.contains(AccountAgeing::title(direction)) && text.contains(QStringLiteral("西山公司"))
                 && text.contains(QStringLiteral("90天以上")),
             qPrintable(text));

    // Only S1's operations: R1 (C1) and P1 (C2).
    QComboBox *sales = view->salespersonInput();
    // Receivables keep only R1's customer C1; payables keep only P1's customer C2.
    sales->setCurrentIndex(sales->findData(QStringLiteral("S1")));
    QCOMPARE(view->rows()->recordCount(), 1);
    QCOMPARE(view->rows()->value(0, QStringLiteral("CustID")).toString(),
             direction == Direction::Receivable ? QStringLiteral("C1") : QStringLiteral("C2"));

    QVERIFY(view->commands()->run(QStringLiteral("关闭")));
    QVERIFY(list->contentPanel()->isVisibleTo(&main));
    QVERIFY(!view->contentPanel()->isVisibleTo(&main));
    QCOMPARE(prompter.texts(), QStringList());
    // Clears the override so later code reads the real date.
    Session::setTodayOverride({});
}

QTEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
