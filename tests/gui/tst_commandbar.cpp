/*
 * Drives CommandBar and RecordNavigator against a fresh test database. It checks which buttons are
 * enabled by the logged-in user's right flags, and how enable predicates follow a RecordSet's
 * browse, edit, insert and empty states through its signals. It also checks that running a command
 * writes its log line before the body runs and turns a thrown DbError into one critical message.
 * Last, it checks that the navigator's buttons and moved signal follow the set's position. init
 * builds a new environment and ScriptedPrompter for every test, and cleanup drops them in the
 * reverse order.
 */
#include "TestEnv.h"

#include "Prompter.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordNavigator.h"
#include "log/LogService.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Collects the operate text of every log entry in the order LogService returns them; the tests
// compare the last element, and the size before and after a run.
QStringList logLines()
{
    QStringList out;
    for (const LogEntry &e : LogService::entries())
        out << e.operate;
    return out;
}

// Logs in as u1 holding right 301 with the given flags (no row at all when flags < 0).
void loginWithFlags(int flags)
{
    // The dialect supplies per-engine boolean literals and quoted identifiers; Insert, Delete and
    // the other flag columns share their names with SQL keywords.
    const SqlDialect &d = Database::dialect();
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES ('u1', 'U', %1)").arg(d.boolLiteral(false)));
    if (flags >= 0) {
        // Turns one RightFlag bit of flags into a boolean literal; for example, flags =
        // Delete|Print gives true for Delete and Print and false for the other three.
        auto flag = [&](unsigned f) { return d.boolLiteral((unsigned(flags) & f) != 0); };
        // The first arg call fills %1 to %9, five identifiers and then four flags, and the
        // separate arg call fills %10, the lowest placeholder left.
        Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, %2, %3, %4, %5) "
                                 "VALUES ('u1', '301', %6, %7, %8, %9, %10)")
                      .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Modify")),
                           d.ident(QStringLiteral("Delete")), d.ident(QStringLiteral("Query")),
                           d.ident(QStringLiteral("Print")), flag(RightFlag::Insert), flag(RightFlag::Modify),
                           flag(RightFlag::Delete), flag(RightFlag::Query))
                      .arg(flag(RightFlag::Print)));
    }
    // refresh follows setCurrentUserId so that CurrentRights reads the rows just inserted for u1
    // before any bar is built.
    Session::setCurrentUserId(QStringLiteral("u1"));
    CurrentRights::instance().refresh();
}

} // namespace

class TestCommandBar : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void enablingByFlag_data();
    void enablingByFlag();
    void enablingByState();
    void runLogsFirstAndReportsErrors();
    void navigatorFollowsPosition();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

void TestCommandBar::init()
{
    m_env = std::make_unique<TestEnv>();
    QXR_REQUIRE_ENV(*m_env);
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestCommandBar::cleanup()
{
    m_prompter.reset();
    m_env.reset();
}

void TestCommandBar::enablingByFlag_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("enabled"); // captions enabled, in bar order
    // With no row for 301, only the command without a right code is enabled. With a row whose
    // flags are all off, the RightFlag::None command tied to 301 is also enabled, so the row alone
    // grants it.
    QTest::newRow("no right row") << -1 << QStringLiteral("关闭");
    QTest::newRow("code without flags") << 0 << QStringLiteral("查看,关闭");
    QTest::newRow("insert only") << int(RightFlag::Insert) << QStringLiteral("新增,查看,关闭");
    QTest::newRow("delete and print") << int(RightFlag::Delete | RightFlag::Print)
                                      << QStringLiteral("删除,打印,查看,关闭");
    QTest::newRow("modify is not insert") << int(RightFlag::Modify) << QStringLiteral("查看,关闭");
}

void TestCommandBar::enablingByFlag()
{
    QFETCH(int, flags);
    QFETCH(QString, enabled);
    loginWithFlags(flags);
    CommandBar bar;
    // The fields are used by position here: the caption first, then the right code, the required
    // flag, the log text, a predicate on CommandContext and the body; runLogsFirstAndReportsErrors
    // fills the last three.
    bar.add({QStringLiteral("新增"), {}, QStringLiteral("301"), RightFlag::Insert, {}, {}, {}});
    bar.add({QStringLiteral("删除"), {}, QStringLiteral("301"), RightFlag::Delete, {}, {}, {}});
    bar.add({QStringLiteral("打印"), {}, QStringLiteral("301"), RightFlag::Print, {}, {}, {}});
    bar.add({QStringLiteral("查看"), {}, QStringLiteral("301"), RightFlag::None, {}, {}, {}});
    bar.add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, {}});
    // Captions are tested in the order they were added, so the joined string matches the enabled
    // column's order.
    QStringList on;
    for (const QString &c : {QStringLiteral("新增"), QStringLiteral("删除"), QStringLiteral("打印"),
                             QStringLiteral("查看"), QStringLiteral("关闭")})
        if (bar.isEnabled(c))
            on << c;
    QCOMPARE(on.join(QLatin1Char(',')), enabled);
}

void TestCommandBar::enablingByState()
{
    Sql::exec(QStringLiteral("INSERT INTO tblDepartment (DepartmentID, DepartmentName) VALUES ('D1', 'One')"));
    CurrentRights::instance().refresh(); // Admin: every flag
    RecordSet rs(QStringLiteral("tblDepartment"));
    rs.open();
    CommandBar bar;
    bar.setRecordSet(&rs);
    bar.add({QStringLiteral("新增"), {}, QStringLiteral("201"), RightFlag::Insert, {},
             [](const CommandContext &c) { return !c.inserting; }, {}});
    bar.add({QStringLiteral("保存"), {}, {}, RightFlag::None, {},
             [](const CommandContext &c) { return c.inserting || c.modified; }, {}});
    bar.add({QStringLiteral("删除"), {}, QStringLiteral("201"), RightFlag::Delete, {},
             [](const CommandContext &c) { return !c.empty; }, {}});

    // The set is browsing a stored row, so it is not inserting, not modified and not empty; only
    // the save command's predicate is false.
    QVERIFY(bar.isEnabled(QStringLiteral("新增")));
    QVERIFY(!bar.isEnabled(QStringLiteral("保存")));
    QVERIFY(bar.isEnabled(QStringLiteral("删除")));
    // The set's own signals drive the buttons; nothing polls.
    rs.first();
    // Setting a value on the current row starts an edit, which the context reports as modified
    // through the set's signals.
    rs.setValue(QStringLiteral("DepartmentName"), QStringLiteral("Two"));
    QVERIFY(bar.isEnabled(QStringLiteral("保存")));
    rs.cancel();
    QVERIFY(!bar.isEnabled(QStringLiteral("保存")));
    // append starts an insert, so the insert command's predicate turns it off and the save
    // command's predicate turns it on.
    rs.append();
    QVERIFY(!bar.isEnabled(QStringLiteral("新增")));
    QVERIFY(bar.isEnabled(QStringLiteral("保存")));
    // cancel drops the unsaved new row, and first() with remove() then deletes the only stored
    // department, which leaves the set empty.
    rs.cancel();
    rs.first();
    rs.remove();
    QVERIFY(rs.isEmpty());
    QVERIFY(!bar.isEnabled(QStringLiteral("删除")));
    QVERIFY(bar.isEnabled(QStringLiteral("新增")));
}

void TestCommandBar::runLogsFirstAndReportsErrors()
{
    loginWithFlags(0);
    CommandBar bar;
    QStringList seenInBody;
    int ran = 0;
    // The body takes a copy of the log so that the test can prove the command's line is already
    // written when the body runs.
    bar.add({QStringLiteral("查看"), {}, QStringLiteral("301"), RightFlag::None, QStringLiteral("甲-乙-查看"), {},
             [&] { ++ran; seenInBody = logLines(); }});
    bar.add({QStringLiteral("新增"), {}, QStringLiteral("301"), RightFlag::Insert, QStringLiteral("甲-乙-新增"), {},
             [&] { ++ran; }});
    bar.add({QStringLiteral("失败"), {}, {}, RightFlag::None, QStringLiteral("甲-乙-失败"), {},
             [] { throw DbError(QStringLiteral("refused")); }});

    // A real button click, rather than run(), shows that the button is wired to the command.
    bar.button(QStringLiteral("查看"))->click();
    QCOMPARE(ran, 1);
    QCOMPARE(seenInBody.last(), QStringLiteral("甲-乙-查看"));

    // A disabled command neither runs nor logs.
    const int lines = int(logLines().size());
    // u1 has no flags on 301, so the Insert command is disabled: run returns false, the body does
    // not run and no line is logged.
    QVERIFY(!bar.run(QStringLiteral("新增")));
    QCOMPARE(ran, 1);
    QCOMPARE(logLines().size(), lines);

    // run still returns true for an enabled command whose body threw. The log line is written
    // first, and the DbError reaches the user as exactly one critical message through the
    // ScriptedPrompter.
    QVERIFY(bar.run(QStringLiteral("失败")));
    QCOMPARE(logLines().last(), QStringLiteral("甲-乙-失败"));
    QCOMPARE(m_prompter->messages().size(), 1);
    QCOMPARE(m_prompter->messages().first().icon, QMessageBox::Critical);
}

void TestCommandBar::navigatorFollowsPosition()
{
    // The same value binds both :id placeholders, so the departments are A, B and C with names
    // equal to their ids.
    for (const char *id : {"A", "B", "C"})
        Sql::exec(QStringLiteral("INSERT INTO tblDepartment (DepartmentID, DepartmentName) VALUES (:id, :id)"),
                  {{QStringLiteral("id"), QString::fromLatin1(id)}});
    RecordSet rs(QStringLiteral("tblDepartment"));
    rs.open();
    RecordNavigator nav;
    nav.setRecordSet(&rs);
    QSignalSpy moved(&nav, &RecordNavigator::moved);
    // Encodes the enabled state of the first, prior, next and last buttons as digits; for example,
    // on the first of three rows the first and prior buttons are off, which gives 0011.
    auto state = [&] {
        return QString::fromLatin1("%1%2%3%4")
            .arg(nav.firstButton()->isEnabled()).arg(nav.priorButton()->isEnabled())
            .arg(nav.nextButton()->isEnabled()).arg(nav.lastButton()->isEnabled());
    };
    rs.first();
    QCOMPARE(state(), QStringLiteral("0011"));
    nav.nextButton()->click();
    QCOMPARE(rs.currentRow(), 1);
    QCOMPARE(state(), QStringLiteral("1111"));
    nav.lastButton()->click();
    QCOMPARE(rs.currentRow(), 2);
    QCOMPARE(state(), QStringLiteral("1100"));
    nav.firstButton()->click();
    QCOMPARE(rs.currentRow(), 0);
    // There is one moved signal per button click; the rs.first() call made after the spy was
    // attached adds none to the count.
    QCOMPARE(moved.count(), 3);
    rs.close();
    // Closing the set disables all four buttons.
    QCOMPARE(state(), QStringLiteral("0000"));
}

QTEST_MAIN(TestCommandBar)
#include "tst_commandbar.moc"
