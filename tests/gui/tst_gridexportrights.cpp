// QXR_BOTH_ENGINES
#include "OtherConnection.h"
#include "TestEnv.h"

#include "Prompter.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "log/LogService.h"
#include "security/CurrentRights.h"
#include "security/RightsService.h"
#include "security/UserService.h"
#include "session/Session.h"

#include <QAction>
#include <QAbstractItemView>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns each log entry's operate text, in order, for comparing against the expected log lines.
QStringList logLines()
{
    QStringList out;
    for (const LogEntry &e : LogService::entries())
        out << e.operate;
    return out;
}

// Logs in as "op", an ordinary user holding exactly these codes and flags.
void loginWith(const QMap<QString, unsigned> &rights)
{
    // The account is inserted active, made the session user, and given exactly the passed codes
    // and flags.
    UserRow r;
    r.userId = QStringLiteral("op");
    r.userName = QStringLiteral("op");
    r.deptId = QStringLiteral("D1");
    r.duty = QStringLiteral("x");
    r.state = QStringLiteral("Yes");
    UserService::insertUser(r, false);
    Session::setCurrentUserId(QStringLiteral("op"));
    QVERIFY(RightsService::save(QStringLiteral("op"), rights));
    // Refreshes the cached rights before the grid or command bar consults them.
    CurrentRights::instance().refresh();
    // The log is emptied after setup, so the tests count only lines written by the export or
    // command itself.
    Sql::exec(QStringLiteral("DELETE FROM tblLog"));
}

// Builds the revoke statement with a dialect-quoted column name and a dialect boolean literal, so
// it runs on either engine.
QString revokePrintSql()
{
    const SqlDialect &d = Database::dialect();
    return QStringLiteral("UPDATE tblUserRight SET %1 = %2 WHERE UserID = 'op'")
        .arg(d.ident(QStringLiteral("Print")), d.boolLiteral(false));
}

struct CustomerGrid {
    RecordSet rs{QStringLiteral("tblCustomers")};
    DataGrid grid;
    CustomerGrid()
    {
        Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C1', '甲'), ('C2', '乙')"));
        grid.setRecordSet(&rs, {{QStringLiteral("CustId"), QStringLiteral("客户代码")},
                                {QStringLiteral("CustName"), QStringLiteral("客户名称")}});
    }
};

const QString kExportLog = QStringLiteral("客户业务管理-客户资料-导出");
// Every flag except Print: enough to see the window, but not enough to export from it.
const unsigned kAllButPrint = RightFlag::All & ~unsigned(RightFlag::Print);

} // namespace

class TestGridExportRights : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function, resetting the static chooser hook and the cached rights.
    void cleanup()
    {
        DataGrid::setExportFileChooser({});
        CurrentRights::instance().clear();
    }
    void exportNeedsPrintOfTheWindowsRight_data();
    void exportNeedsPrintOfTheWindowsRight();
    void printTakenAwayElsewhere();
    void windowCommandTakenAwayElsewhere();
};

void TestGridExportRights::exportNeedsPrintOfTheWindowsRight_data()
{
    QTest::addColumn<QString>("told");     // the grid's right code; empty = never told
    QTest::addColumn<QString>("code");     // what the user holds
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<bool>("offered");     // in the context menu
    QTest::addColumn<bool>("allowed");
    // Without setExportRight the action stays hidden and disabled, even when every flag is held.
    QTest::newRow("grid never told") << "" << "301" << unsigned(RightFlag::All) << false << false;
    QTest::newRow("query but no print") << "301" << "301" << kAllButPrint << true << false;
    // Print held under a different code than the grid's does not count.
    QTest::newRow("print of another right") << "301" << "302" << unsigned(RightFlag::All) << true << false;
    QTest::newRow("print held") << "301" << "301" << unsigned(RightFlag::Print) << true << true;
}

void TestGridExportRights::exportNeedsPrintOfTheWindowsRight()
{
    QFETCH(QString, told);
    QFETCH(QString, code);
    QFETCH(unsigned, flags);
    QFETCH(bool, offered);
    QFETCH(bool, allowed);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    loginWith({{code, flags}});
    CustomerGrid g;
    if (!told.isEmpty())
        g.grid.setExportRight(told, kExportLog);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    DataGrid::setExportFileChooser([&](QWidget *, const QString &) { return file; });
    ScriptedPrompter prompter;

    QAction *exportAction = g.grid.exportAction();
    // Visibility depends only on whether the grid was given a right code. Enabled state depends on
    // the user holding Print under that code.
    QCOMPARE(exportAction->isVisible(), offered);
    QCOMPARE(exportAction->isEnabled(), allowed);
    exportAction->trigger();
    QCOMPARE(QFile::exists(file), allowed);
    // The log line and the success note appear only when the export goes through.
    QCOMPARE(logLines(), allowed ? QStringList{kExportLog} : QStringList());
    QCOMPARE(prompter.messages().size(), allowed ? 1 : 0); // the "exported" note
}

// The right goes on another workstation while the menu still offers export: the export is
// refused with a message, its log line stays, and the menu item greys.
void TestGridExportRights::printTakenAwayElsewhere()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    loginWith({{QStringLiteral("301"), RightFlag::All}});
    CustomerGrid g;
    g.grid.setExportRight(QStringLiteral("301"), kExportLog);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.xlsx"));
    DataGrid::setExportFileChooser([&](QWidget *, const QString &) { return file; });
    ScriptedPrompter prompter;
    // The cached rights still show Print at this point, so the action is enabled.
    QVERIFY(g.grid.exportAction()->isEnabled());

    // A second connection to the same database revokes Print outside this process's cached rights.
    OtherConnection other(env.location());
    QVERIFY2(other.isOpen() && other.exec(revokePrintSql()), qPrintable(other.error()));
    // Triggering re-reads the rights. The export is refused and no file appears, but the attempt
    // is still logged, a Warning is shown, and the action is greyed.
    g.grid.exportAction()->trigger();
    QVERIFY(!QFile::exists(file));
    QCOMPARE(logLines(), QStringList{kExportLog});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("对不起，您没有使用该功能的权限！")});
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Warning);
    QVERIFY(!g.grid.exportAction()->isEnabled());
}

// The same for a window's own command button.
void TestGridExportRights::windowCommandTakenAwayElsewhere()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    loginWith({{QStringLiteral("301"), RightFlag::All}});
    CommandBar bar;
    int ran = 0;
    // The command is tied to code 301 with the Print flag and its own log text. The handler only
    // counts how many times it runs.
    bar.add({QStringLiteral("打印"), {}, QStringLiteral("301"), RightFlag::Print, QStringLiteral("客户业务管理-客户资料-打印"),
             {}, [&] { ++ran; }});
    ScriptedPrompter prompter;
    QVERIFY(bar.isEnabled(QStringLiteral("打印")));

    OtherConnection other(env.location());
    QVERIFY2(other.isOpen() && other.exec(revokePrintSql()), qPrintable(other.error()));
    // The first run reports true even though the fresh rights check refuses it. The handler never
    // runs, but the log line and the warning are still produced.
    QVERIFY(bar.run(QStringLiteral("打印")));
    QCOMPARE(ran, 0);
    QCOMPARE(logLines(), QStringList{QStringLiteral("客户业务管理-客户资料-打印")});
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("对不起，您没有使用该功能的权限！")});
    QVERIFY(!bar.isEnabled(QStringLiteral("打印")));
    // Once the command has been greyed, run returns false and writes no further log line.
    QVERIFY(!bar.run(QStringLiteral("打印")));
    QCOMPARE(logLines().size(), 1);
}

QTEST_MAIN(TestGridExportRights)
#include "tst_gridexportrights.moc"
