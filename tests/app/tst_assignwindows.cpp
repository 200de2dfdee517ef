// QXR_BOTH_ENGINES
// The administrator's windows over other users' work: salesperson tracking (contact records
// with the customer's current salesperson, remark editing, the query window) and work
// assignment (source and target lists, the code lists, assignment and upgrade).
#include "TestEnv.h"

#include "Prompter.h"
#include "assign/AssignWindow.h"
#include "assign/OperaterTrack.h"
#include "assign/TrackingWindow.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "grid/DataGrid.h"
#include "maintenance/UpgradeWindow.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include "form/DateEdit.h"
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {

// Both helpers pass named parameters straight to Sql, so a key such as "u" binds every ":u" in the
// statement.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
QVariant scalar(const QString &sql, const QVariantMap &params = {}) { return Sql::scalar(sql, params); }

// Tests take this count before and after an action; an equal count proves the action wrote no log
// line.
int logCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM tblLog")).toInt(); }

// Converts the date through the current dialect's rule for Date columns, so the seeded LinkDate
// values compare the way the query window's dates do on the engine in use.
QVariant day(int y, int m, int d) { return Database::dialect().toDb(QDate(y, m, d), ColType::Date); }

// UserName repeats UserID because ":u" is bound once and used twice; State "No" marks a user who
// is listed as a source but refused as a target.
void addUser(const QString &id, const QString &state)
{
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, State, Sys) VALUES (:u, :u, :s, :f)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), state}, {QStringLiteral("f"), false}});
}

// CustName is derived from the code, for example "C2" becomes "C2公司", which the tracking test
// reads back.
void addCustomer(const QString &id, const QString &operater, const QVariant &owner)
{
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, OperaterID, SUser) VALUES (:c, :n, :o, :s)"),
         {{QStringLiteral("c"), id}, {QStringLiteral("n"), id + QStringLiteral("公司")},
          {QStringLiteral("o"), operater}, {QStringLiteral("s"), owner}});
}

// Every record shares the time, type and content and starts with an empty Memo, so counting rows
// with Memo <> '' shows exactly how many remarks were saved.
void addRecord(const QString &customer, const QVariant &date, const QString &linkman)
{
    exec(QStringLiteral("INSERT INTO tblCustomerState (CustID, LinkDate, LinkTime, LinkType, Linkman, LinkContent, Memo) "
                        "VALUES (:c, :d, '09:05:33', '电话联系', :l, '报价', '')"),
         {{QStringLiteral("c"), customer}, {QStringLiteral("d"), date}, {QStringLiteral("l"), linkman}});
}

// Salespeople S1, S2; customers C1 (S1), C2 (S9, named by nobody), C4 (S1) of u1 and C3 (S2)
// of u2, C5 without owner; five contact records; contacts and operations of u1 and u2.
void seed()
{
    addUser(QStringLiteral("u1"), QStringLiteral("Yes"));
    addUser(QStringLiteral("u2"), QStringLiteral("Yes"));
    addUser(QStringLiteral("off"), QStringLiteral("No"));
    // Only S1 and S2 get names; C2 below uses S9, which has no row here, so its contacts show an
    // empty salesperson.
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('S1', '王小明'), ('S2', '李明华')"));
    addCustomer(QStringLiteral("C1"), QStringLiteral("S1"), QStringLiteral("u1"));
    addCustomer(QStringLiteral("C2"), QStringLiteral("S9"), QStringLiteral("u1"));
    addCustomer(QStringLiteral("C3"), QStringLiteral("S2"), QStringLiteral("u2"));
    addCustomer(QStringLiteral("C4"), QStringLiteral("S1"), QStringLiteral("u1"));
    // C5 gets a null owner; only the upgrade step hands it to Admin.
    addCustomer(QStringLiteral("C5"), QStringLiteral("S1"), QVariant());
    addRecord(QStringLiteral("C1"), day(2024, 5, 6), QStringLiteral("张伟"));
    addRecord(QStringLiteral("C1"), day(2024, 5, 7), QStringLiteral("王芳"));
    addRecord(QStringLiteral("C2"), day(2024, 5, 6), QStringLiteral("李娜"));
    // The apostrophe in this contact name lets the query test check that typed text containing a
    // quote still matches.
    addRecord(QStringLiteral("C3"), day(2024, 6, 1), QStringLiteral("O'Neil"));
    addRecord(QStringLiteral("C3"), day(2024, 6, 2), QStringLiteral("张敏"));
    // Both contact persons belong to C1, but only L1 is owned by u1, so moving C1 away from u1
    // moves one contact, not two.
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, SUser) VALUES "
                        "('L1', 'C1', '张伟', 'u1'), ('L2', 'C1', '王芳', 'u2')"));
    // u1 owns O1 and O2 and u2 owns O3, giving the operations list two codes for u1 and one for
    // u2.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, OperaterID, SUser) VALUES "
                        "('O1', 'O1', 'C1', 'S1', 'u1'), ('O2', 'O2', 'C1', 'S1', 'u1'), ('O3', 'O3', 'C3', 'S2', 'u2')"));
    // Rights are refreshed after the current user is set to Admin, so the windows open under
    // Admin's rights.
    Session::setCurrentUserId(QStringLiteral("Admin"));
    CurrentRights::instance().refresh();
}

// Table and key column are formatted into the SQL text while only the code is bound; callers pass
// fixed names.
QString owner(const QString &table, const QString &key, const QString &code)
{
    return scalar(QStringLiteral("SELECT SUser FROM %1 WHERE %2 = :c").arg(table, key), {{QStringLiteral("c"), code}})
        .toString();
}

// Sorted so comparisons ignore row order; the expected lists are written in this sorted order,
// which puts "O'Neil" before the Chinese names.
QStringList values(const RecordSet *rs, const QString &column)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, column).toString();
    out.sort();
    return out;
}

// find gives a negative row when no contact matches; "<missing>" keeps that case apart from a
// contact whose salesperson is empty, as with 李娜.
QString operaterOf(const RecordSet *rs, const QString &linkman)
{
    const int row = rs->find(QStringLiteral("Linkman"), linkman);
    return row < 0 ? QStringLiteral("<missing>") : rs->value(row, QStringLiteral("Operater")).toString();
}

} // namespace

// Each test function gets a fresh environment, the same seed and a new ScriptedPrompter, whose
// recorded messages the tests inspect instead of showing dialogs.
class TestAssignWindows : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // QVERIFY2 stops the test with the environment's own error text if the database could not
        // be set up.
        m_env.reset(new TestEnv);
        QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
        seed();
        m_prompter.reset(new ScriptedPrompter);
    }
    void cleanup()
    {
        // The query hook installed by trackingQuery captures that test's locals by reference, so
        // it is cleared before those locals are gone; the prompter and environment are then
        // released in reverse order of creation.
        TfrmOperaterTrack::setQueryHook({});
        m_prompter.reset();
        m_env.reset();
    }

    void trackingOpensOverAllRecords();
    void trackingShowsTheCustomersCurrentSalesperson();
    void trackingQuery_data();
    void trackingQuery();
    void trackingQueryWindowStaysOpen();
    void trackingRemarkOnly();
    void trackingCloseDropsUnsavedRemark();

    void assignOpensWithUserLists();
    void assignFill_data();
    void assignFill();
    void assignMoveCodes_data();
    void assignMoveCodes();
    void assignCustomers();
    void assignOperations();
    void assignRefusesUnknownTarget();
    void assignUpgrade();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

// --- tracking

void TestAssignWindows::trackingOpensOverAllRecords()
{
    // The shared tracking cursor is first narrowed to contact persons containing 张, so the row
    // count of 5 checked below proves that opening the window drops that narrowing.
    OperaterTrack::showMatching(DataModule::instance().set(QStringLiteral("tblOperaterTrack")),
                                OperaterTrack::Condition::Linkman, QStringLiteral("张"));
    const int logBefore = logCount();
    QString seen, tab;
    int rows = -1;
    QStringList captions;
    bool memoFocused = false;
    // open() runs the window modally, so these checks run from a zero-delay timer inside its event
    // loop and then run 关闭 so open() can return; results are read through the by-reference
    // captures afterwards.
    QTimer::singleShot(0, this, [&] {
        auto *w = qobject_cast<TfrmOperaterTrack *>(QApplication::activeModalWidget());
        if (!w)
            return;
        seen = w->objectName() + QLatin1Char('/') + w->windowTitle();
        tab = w->tabs()->tabText(0);
        rows = w->records()->recordCount();
        // Memo is the only editable field (see trackingRemarkOnly), and it is expected to hold
        // focus on opening.
        memoFocused = w->focusWidget() == w->form()->input(QStringLiteral("Memo"))->focusTarget();
        const QAbstractItemModel *model = w->grid()->view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            captions << model->headerData(c, Qt::Horizontal).toString();
        w->commands()->run(QStringLiteral("关闭"));
    });
    TfrmOperaterTrack::open(nullptr);
    QCOMPARE(seen, QStringLiteral("frmOperaterTrack/业务员跟踪管理"));
    QCOMPARE(tab, QStringLiteral("业务员[客户接触]情况列表"));
    QCOMPARE(rows, 5); // the earlier narrowing is gone
    QVERIFY(memoFocused);
    QCOMPARE(captions, (QStringList{QStringLiteral("客户代码"), QStringLiteral("客户名称"), QStringLiteral("联系日期"),
                                    QStringLiteral("联系时间"), QStringLiteral("联系人"), QStringLiteral("职务"),
                                    QStringLiteral("联系方式"), QStringLiteral("联系内容"), QStringLiteral("费用开销"),
                                    QStringLiteral("地点"), QStringLiteral("业务员"), QStringLiteral("备注")}));
    // Opening and closing the window writes no log line and shows no prompt.
    QCOMPARE(logCount(), logBefore);
    QVERIFY(m_prompter->messages().isEmpty());
}

// The salesperson shown is the customer's now: an unknown code shows nothing, and a change of
// the customer's salesperson changes every past contact of that customer.
void TestAssignWindows::trackingShowsTheCustomersCurrentSalesperson()
{
    // 李娜's customer C2 names S9, which has no salesperson row: the salesperson comes out empty
    // while the customer name is still filled in.
    RecordSet *records = OperaterTrack::prepare();
    QCOMPARE(operaterOf(records, QStringLiteral("张伟")), QStringLiteral("王小明"));
    QCOMPARE(operaterOf(records, QStringLiteral("王芳")), QStringLiteral("王小明"));
    QCOMPARE(operaterOf(records, QStringLiteral("李娜")), QString());
    QCOMPARE(records->value(records->find(QStringLiteral("Linkman"), QStringLiteral("李娜")), QStringLiteral("CustName"))
                 .toString(),
             QStringLiteral("C2公司"));

    RecordSet *customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
    // The filter is cleared so locate can reach C1 whatever narrowing the shared customers cursor
    // carries; post writes the change to S2.
    customers->clearFilter();
    QVERIFY(customers->locate(QStringLiteral("CustId"), QStringLiteral("C1")));
    customers->setValue(QStringLiteral("OperaterID"), QStringLiteral("S2"));
    QVERIFY(customers->post());

    TfrmOperaterTrack window;
    // The window is built first and prepare() runs afterwards, yet window.records() shows the new
    // names, so prepare refills the set the window displays.
    OperaterTrack::prepare();
    // Both past contacts of C1 now show 李明华, S2's name, because the salesperson is looked up from
    // the customer's current OperaterID.
    QCOMPARE(operaterOf(window.records(), QStringLiteral("张伟")), QStringLiteral("李明华"));
    QCOMPARE(operaterOf(window.records(), QStringLiteral("王芳")), QStringLiteral("李明华"));
    QVERIFY(window.records()->locate(QStringLiteral("Linkman"), QStringLiteral("张伟")));
    // After locate, the bound form input follows the current row.
    QCOMPARE(window.form()->input(QStringLiteral("Operater"))->shownText(), QStringLiteral("李明华"));
}

void TestAssignWindows::trackingQuery_data()
{
    QTest::addColumn<bool>("byDate");
    QTest::addColumn<QDate>("date");
    // 0 selects the customer code condition and 1 the contact person, matching the order of the
    // condition list.
    QTest::addColumn<int>("condition"); // index in the list
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("linkmen");
    const QStringList all{QStringLiteral("O'Neil"), QStringLiteral("张伟"), QStringLiteral("张敏"), QStringLiteral("李娜"),
                          QStringLiteral("王芳")};
    // 2024-05-06 has one contact of C1 (张伟) and one of C2 (李娜).
    QTest::newRow("one day") << true << QDate(2024, 5, 6) << 0 << QString()
                             << QStringList{QStringLiteral("张伟"), QStringLiteral("李娜")};
    QTest::newRow("a day without contacts") << true << QDate(2024, 5, 8) << 0 << QString() << QStringList{};
    // The surrounding spaces are trimmed and matching ignores case, so " c1 " matches C1's two
    // contacts.
    QTest::newRow("customer code contains, any case") << false << QDate() << 0 << QStringLiteral(" c1 ")
                                                      << QStringList{QStringLiteral("张伟"), QStringLiteral("王芳")};
    QTest::newRow("one character of the contact person") << false << QDate() << 1 << QStringLiteral("张")
                                                         << QStringList{QStringLiteral("张伟"), QStringLiteral("张敏")};
    QTest::newRow("quote in the text") << false << QDate() << 1 << QStringLiteral("O'N")
                                       << QStringList{QStringLiteral("O'Neil")};
    // If % were a wildcard, C% would match every contact; the expected empty result shows it is
    // compared as plain text.
    QTest::newRow("wildcard matched literally") << false << QDate() << 0 << QStringLiteral("C%") << QStringList{};
    // Text that is empty after trimming removes the narrowing and shows all five contacts.
    QTest::newRow("empty text shows all") << false << QDate() << 1 << QStringLiteral("  ") << all;
}

void TestAssignWindows::trackingQuery()
{
    QFETCH(bool, byDate);
    QFETCH(QDate, date);
    QFETCH(int, condition);
    QFETCH(QString, text);
    QFETCH(QStringList, linkmen);
    TfrmOperaterTrack window;
    OperaterTrack::prepare();
    // Pre-narrowed to 王 (only 王芳, dated 05-07), so a row like "one day" can only give 张伟 and 李娜 if
    // the query replaces this narrowing rather than adding to it.
    OperaterTrack::showMatching(window.records(), OperaterTrack::Condition::Linkman, QStringLiteral("王"));
    bool ran = false;
    // The hook receives the query dialog when 查询 runs, fills it from the data row and confirms;
    // ran proves the hook was reached.
    TfrmOperaterTrack::setQueryHook([&](TfrmOpTrackQuery &q) {
        ran = true;
        (byDate ? q.byDateOption() : q.byOtherOption())->setChecked(true);
        if (byDate)
            q.dateInput()->setDate(date);
        q.conditionBox()->setCurrentIndex(condition);
        q.textInput()->setText(text);
        QVERIFY(q.confirm());
    });
    QVERIFY(window.commands()->run(QStringLiteral("查询")));
    QVERIFY(ran);
    // Each query replaces the previous narrowing.
    QCOMPARE(values(window.records(), QStringLiteral("Linkman")), linkmen);
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestAssignWindows::trackingQueryWindowStaysOpen()
{
    TfrmOperaterTrack window;
    OperaterTrack::prepare();
    // The dialog is shown without a modal loop, so its defaults and state can be read directly:
    // date search checked, today's date, condition 0, text input disabled.
    TfrmOpTrackQuery query(window.records(), &window);
    query.show();
    QVERIFY(query.byDateOption()->isChecked());
    QCOMPARE(query.dateInput()->date(), QDate::currentDate());
    QCOMPARE(query.conditionBox()->currentText(), QStringLiteral("按客户代码查询"));
    QVERIFY(!query.textInput()->isEnabled());

    query.dateInput()->setDate(QDate(2024, 6, 1));
    // Confirming narrows the records but leaves the dialog visible, so further queries can follow;
    // 2024-06-01 matches only C3's O'Neil.
    QVERIFY(query.confirm());
    QVERIFY(query.isVisible());
    QCOMPARE(values(window.records(), QStringLiteral("Linkman")), QStringList{QStringLiteral("O'Neil")});

    // Switching to the other option enables the text input; condition 0 with "C2" then gives only
    // 李娜.
    query.byOtherOption()->setChecked(true);
    QVERIFY(query.textInput()->isEnabled());
    query.conditionBox()->setCurrentIndex(0);
    query.textInput()->setText(QStringLiteral("C2"));
    QVERIFY(query.confirm());
    QVERIFY(query.isVisible());
    QCOMPARE(values(window.records(), QStringLiteral("Linkman")), QStringList{QStringLiteral("李娜")});
}

// Only the remark is typed into; "保存" stores it, without a log line.
void TestAssignWindows::trackingRemarkOnly()
{
    TfrmOperaterTrack window;
    OperaterTrack::prepare();
    window.show();
    const int logBefore = logCount();
    RecordSet *records = window.records();
    QVERIFY(records->locate(QStringLiteral("Linkman"), QStringLiteral("李娜")));
    // "保存" outside an edit does nothing.
    QVERIFY(window.commands()->run(QStringLiteral("保存")));
    QVERIFY(!records->isEditing());

    // Every column except Memo must show a read-only line edit; QVERIFY2 names the column that
    // fails.
    for (const QString &c : window.form()->columns()) {
        if (c == QLatin1String("Memo"))
            continue;
        auto *edit = qobject_cast<QLineEdit *>(window.form()->input(c)->focusTarget());
        QVERIFY2(edit && edit->isReadOnly(), qPrintable(c));
    }
    QCOMPARE(window.form()->input(QStringLiteral("LinkTime"))->shownText(), QStringLiteral("09:05:33"));

    // 修改 opens the edit and moves focus to Memo; either the application's or the window's focus
    // widget is accepted, since the window may not be active.
    QVERIFY(window.commands()->run(QStringLiteral("修改")));
    QVERIFY(records->isEditing());
    auto *memo = qobject_cast<QPlainTextEdit *>(window.form()->input(QStringLiteral("Memo"))->focusTarget());
    QVERIFY(memo);
    QCOMPARE(QApplication::focusWidget() == memo || window.focusWidget() == memo, true);
    memo->insertPlainText(QStringLiteral("已回访"));
    QVERIFY(window.commands()->run(QStringLiteral("保存")));
    QVERIFY(!records->isEditing());
    QCOMPARE(scalar(QStringLiteral("SELECT Memo FROM tblCustomerState WHERE Linkman = '李娜'")).toString(),
             QStringLiteral("已回访"));
    // Exactly one row has a remark, so saving wrote only the current contact.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomerState WHERE Memo <> ''")).toInt(), 1);
    QCOMPARE(logCount(), logBefore);
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestAssignWindows::trackingCloseDropsUnsavedRemark()
{
    TfrmOperaterTrack window;
    OperaterTrack::prepare();
    window.show();
    RecordSet *records = window.records();
    QVERIFY(records->locate(QStringLiteral("Linkman"), QStringLiteral("张伟")));
    QVERIFY(window.commands()->run(QStringLiteral("修改")));
    // Typing "draft" marks the record modified, so 关闭 has an unsaved change to deal with.
    QTest::keyClicks(window.form()->input(QStringLiteral("Memo"))->focusTarget(), QStringLiteral("draft"));
    QVERIFY(records->isModified());
    // Closing with an unsaved remark gives no prompt: the edit is cancelled, the cursor value goes
    // back to empty and nothing reaches the table.
    QVERIFY(window.commands()->run(QStringLiteral("关闭")));
    QVERIFY(!window.isVisible());
    QVERIFY(!records->isEditing());
    QCOMPARE(records->value(QStringLiteral("Memo")).toString(), QString());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomerState WHERE Memo <> ''")).toInt(), 0);
    QVERIFY(m_prompter->messages().isEmpty());
}

// --- work assignment

void TestAssignWindows::assignOpensWithUserLists()
{
    const int logBefore = logCount();
    QString seen;
    QStringList sources, targets;
    bool editable = false;
    // Same modal pattern as the tracking window: inspect from a zero-delay timer, then click 关闭 so
    // open() returns.
    QTimer::singleShot(0, this, [&] {
        auto *w = qobject_cast<TfrmAssign *>(QApplication::activeModalWidget());
        if (!w)
            return;
        seen = w->objectName() + QLatin1Char('/') + w->windowTitle();
        for (int i = 0; i < w->sourceInput()->count(); ++i)
            sources << w->sourceInput()->itemText(i);
        for (int i = 0; i < w->targetInput()->count(); ++i)
            targets << w->targetInput()->itemText(i);
        // Both user boxes accept typed text, and the customers option is the default.
        editable = w->sourceInput()->isEditable() && w->targetInput()->isEditable() && w->customersOption()->isChecked();
        w->button(QStringLiteral("关闭"))->click();
    });
    TfrmAssign::open(nullptr);
    QCOMPARE(seen, QStringLiteral("frmAssign/客户业务工作分配"));
    // The stopped user off is offered as a source but not as a target.
    QCOMPARE(sources, (QStringList{QStringLiteral("Admin"), QStringLiteral("off"), QStringLiteral("u1"), QStringLiteral("u2")}));
    QCOMPARE(targets, (QStringList{QStringLiteral("Admin"), QStringLiteral("u1"), QStringLiteral("u2")}));
    QVERIFY(editable);
    QCOMPARE(logCount(), logBefore);
}

void TestAssignWindows::assignFill_data()
{
    QTest::addColumn<bool>("operations");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("message");
    // u1 owns C1, C2 and C4; C3 belongs to u2 and C5 has no owner.
    QTest::newRow("customers") << false << QStringLiteral("u1")
                               << QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C4")} << QString();
    QTest::newRow("operations") << true << QStringLiteral("u2") << QStringList{QStringLiteral("O3")} << QString();
    // An unknown typed user fills nothing and gives no warning; only an empty source is warned
    // about.
    QTest::newRow("typed unknown user") << false << QStringLiteral("nobody") << QStringList{} << QString();
    QTest::newRow("no source") << false << QString() << QStringList{} << QStringLiteral("请选择原用户ID！");
}

void TestAssignWindows::assignFill()
{
    QFETCH(bool, operations);
    QFETCH(QString, source);
    QFETCH(QStringList, left);
    QFETCH(QString, message);
    TfrmAssign w;
    w.show();
    // Both lists start with a stale item to show that refreshing clears the right list and
    // rebuilds the left one.
    w.leftList()->addItem(QStringLiteral("old"));
    w.rightList()->addItem(QStringLiteral("old"));
    w.operationsOption()->setChecked(operations);
    w.sourceInput()->setEditText(source);
    w.button(QStringLiteral("刷    新"))->click();
    QStringList got = w.leftCodes();
    got.sort();
    QCOMPARE(got, left);
    QVERIFY(w.rightCodes().isEmpty());
    if (message.isEmpty()) {
        QVERIFY(m_prompter->messages().isEmpty());
        // The shared cursor stays narrowed to the source's rows.
        RecordSet *cursor = DataModule::instance().set(operations ? QStringLiteral("tblOperates2") : QStringLiteral("tblCustomers"));
        QCOMPARE(cursor->recordCount(), left.size());
    } else {
        QCOMPARE(m_prompter->lastText(), message);
        QCOMPARE(m_prompter->messages().last().icon, QMessageBox::Warning);
        QWidget *focused = w.focusWidget();
        // The source box is editable, so focus may land on the combo itself or on its line edit.
        QVERIFY(focused == w.sourceInput() || focused == w.sourceInput()->lineEdit());
    }
}

void TestAssignWindows::assignMoveCodes_data()
{
    // The steps are button captions, or a prefix followed by a code; mid(7) drops the
    // seven-character "select:" or "double:" prefix.
    QTest::addColumn<QStringList>("steps"); // button captions, "select:CODE" or "double:CODE"
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("right");
    const QString c1 = QStringLiteral("C1"), c2 = QStringLiteral("C2"), c4 = QStringLiteral("C4");
    QTest::newRow("> > then >> keeps only what was left") << QStringList{">", ">", ">>"} << QStringList{} << QStringList{c4};
    // After ">>", a single "<" returns only C1 and leaves C2 and C4 on the right.
    QTest::newRow(">> then <") << QStringList{">>", "<"} << QStringList{c1} << QStringList{c2, c4};
    QTest::newRow(">> then <<") << QStringList{">>", "<<"} << QStringList{c1, c2, c4} << QStringList{};
    QTest::newRow(">> twice") << QStringList{">>", ">>"} << QStringList{} << QStringList{c1, c2, c4};
    // With nothing on the right, "<" and "<<" leave all three codes on the left.
    QTest::newRow("< and << on an empty right list") << QStringList{"<", "<<"} << QStringList{c1, c2, c4} << QStringList{};
    QTest::newRow("> takes the selected code") << QStringList{"select:C2", ">"} << QStringList{c1, c4} << QStringList{c2};
    // Trace: C4 goes right, C1 goes right, then C4 comes back and is appended after C2, giving
    // left C2, C4 and right C1.
    QTest::newRow("double-clicks move both ways") << QStringList{"double:C4", "double:C1", "double:C4"}
                                                  << QStringList{c2, c4} << QStringList{c1};
}

void TestAssignWindows::assignMoveCodes()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, left);
    QFETCH(QStringList, right);
    TfrmAssign w;
    w.show();
    // The window must be exposed so visualItemRect and the mouse events hit a laid-out viewport.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.sourceInput()->setEditText(QStringLiteral("u1"));
    QVERIFY(w.fill());
    QCOMPARE(w.leftCodes(), (QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C4")}));
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("select:")) || step.startsWith(QLatin1String("double:"))) {
            const QString code = step.mid(7);
            // The list is chosen by where the code is now, so the same code can be double-clicked
            // back.
            QListWidget *list = w.leftCodes().contains(code) ? w.leftList() : w.rightList();
            QListWidgetItem *item = list->findItems(code, Qt::MatchExactly).value(0);
            QVERIFY(item);
            list->setCurrentItem(item);
            if (step.startsWith(QLatin1String("double:"))) {
                // The item's centre gets a single click, then a double click.
                const QPoint at = list->visualItemRect(item).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            }
        } else {
            QPushButton *b = w.button(step);
            QVERIFY2(b, qPrintable(step));
            b->click();
        }
    }
    QCOMPARE(w.leftCodes(), left);
    QCOMPARE(w.rightCodes(), right);
}

// Missing target first, then the move: the customer and its owner's contact persons go, the
// operations stay, the right list empties and the left list is not rebuilt.
void TestAssignWindows::assignCustomers()
{
    const int logBefore = logCount();
    TfrmAssign w;
    w.show();
    w.sourceInput()->setEditText(QStringLiteral("u1"));
    QVERIFY(w.fill());
    w.leftList()->setCurrentRow(0);
    w.button(QStringLiteral(">"))->click();
    QCOMPARE(w.rightCodes(), QStringList{QStringLiteral("C1")});

    // Without a target, the only prompt is the warning; the owner stays u1 and C1 stays on the
    // right.
    w.button(QStringLiteral("确认分配"))->click();
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("请选择目标用户ID！")});
    QCOMPARE(owner(QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("C1")), QStringLiteral("u1"));
    QCOMPARE(w.rightCodes(), QStringList{QStringLiteral("C1")});

    m_prompter->clear();
    w.targetInput()->setCurrentText(QStringLiteral("u2"));
    // With target u2 the move succeeds: an information prompt, the progress bar hidden again, the
    // right list emptied and C1 removed from the left.
    w.button(QStringLiteral("确认分配"))->click();
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("提醒用户：分配成功！")});
    QCOMPARE(m_prompter->messages().last().icon, QMessageBox::Information);
    QVERIFY(!w.progress()->isVisible());
    QVERIFY(w.rightCodes().isEmpty());
    QCOMPARE(w.leftCodes(), (QStringList{QStringLiteral("C2"), QStringLiteral("C4")}));
    QCOMPARE(owner(QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("C1")), QStringLiteral("u2"));
    // L1, u1's contact person on C1, moves with the customer; O1 stays with u1 because customers
    // mode does not move operations.
    QCOMPARE(owner(QStringLiteral("tblLinkmans"), QStringLiteral("LinkmanID"), QStringLiteral("L1")), QStringLiteral("u2"));
    QCOMPARE(owner(QStringLiteral("tblOperates"), QStringLiteral("OperateID"), QStringLiteral("O1")), QStringLiteral("u1"));
    QCOMPARE(w.lastResult().customers, 1);
    QCOMPARE(w.lastResult().contacts, 1);
    QCOMPARE(w.lastResult().operations, 0);
    // The shared cursors show the new owners.
    RecordSet *customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
    QCOMPARE(customers->value(customers->find(QStringLiteral("CustId"), QStringLiteral("C1")), QStringLiteral("SUser")).toString(),
             QStringLiteral("u2"));
    QCOMPARE(logCount(), logBefore);
}

void TestAssignWindows::assignOperations()
{
    TfrmAssign w;
    w.show();
    w.operationsOption()->setChecked(true);
    w.sourceInput()->setEditText(QStringLiteral("u1"));
    QVERIFY(w.fill());
    // ">>" takes O1 and O2; assigning them to Admin leaves u2's O3 and every customer owner
    // unchanged.
    w.button(QStringLiteral(">>"))->click();
    w.targetInput()->setCurrentText(QStringLiteral("Admin"));
    QVERIFY(w.assign());
    for (const char *code : {"O1", "O2"})
        QCOMPARE(owner(QStringLiteral("tblOperates"), QStringLiteral("OperateID"), QString::fromLatin1(code)),
                 QStringLiteral("Admin"));
    QCOMPARE(owner(QStringLiteral("tblOperates"), QStringLiteral("OperateID"), QStringLiteral("O3")), QStringLiteral("u2"));
    QCOMPARE(owner(QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("C1")), QStringLiteral("u1"));
    QCOMPARE(w.lastResult().operations, 2);
}

void TestAssignWindows::assignRefusesUnknownTarget()
{
    TfrmAssign w;
    w.show();
    w.sourceInput()->setEditText(QStringLiteral("u1"));
    QVERIFY(w.fill());
    w.button(QStringLiteral(">>"))->click();
    // Both an unknown user and the stopped user are refused with exactly one warning each, leaving
    // the right list's three codes in place.
    for (const QString &target : {QStringLiteral("nobody"), QStringLiteral("off")}) {
        m_prompter->clear();
        w.targetInput()->setEditText(target);
        QVERIFY(!w.assign());
        QCOMPARE(m_prompter->messages().size(), 1);
        QCOMPARE(m_prompter->messages().last().icon, QMessageBox::Warning);
        QVERIFY(!w.progress()->isVisible());
        QCOMPARE(w.rightCodes().size(), 3);
    }
    // Only the last refusal, the one for off, is checked by text.
    QCOMPARE(m_prompter->lastText(), QStringLiteral("目标用户ID已停用，不能分配！"));
    // No row changed hands: u1 still owns three customers and one contact person.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE SUser = 'u1'")).toInt(), 3);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblLinkmans WHERE SUser = 'u1'")).toInt(), 1);
}

// Rows without owner go to Admin and are then offered under Admin.
void TestAssignWindows::assignUpgrade()
{
    // O9's owner is an empty string while C5's is null; the counts of one customer and one
    // operation show that both count as having no owner.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, OperaterID, SUser) "
                        "VALUES ('O9', 'O9', 'C5', 'S1', '')"));
    TfrmAssign w;
    w.show();
    w.button(QStringLiteral("升级"))->click();
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("数据升级完成！请选择相关内容进行分配！")});
    QCOMPARE(m_prompter->messages().last().icon, QMessageBox::Information);
    QVERIFY(!w.progress()->isVisible());
    QCOMPARE(owner(QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("C5")), QStringLiteral("Admin"));
    QCOMPARE(w.lastResult().customers, 1);
    QCOMPARE(w.lastResult().operations, 1);
    // After the upgrade, filling under Admin offers only C5, then only O9 in operations mode.
    w.sourceInput()->setEditText(QStringLiteral("Admin"));
    QVERIFY(w.fill());
    QCOMPARE(w.leftCodes(), QStringList{QStringLiteral("C5")});
    w.operationsOption()->setChecked(true);
    QVERIFY(w.fill());
    QCOMPARE(w.leftCodes(), QStringList{QStringLiteral("O9")});
}

// QTEST_MAIN creates the application that the windows and the focus checks require.
QTEST_MAIN(TestAssignWindows)
#include "tst_assignwindows.moc"
