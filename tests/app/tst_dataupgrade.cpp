// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "Prompter.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "maintenance/DataUpgrade.h"
#include "maintenance/UpgradeWindow.h"
#include "security/CurrentRights.h"
#include "security/RightsService.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Counts every row of tblLog; the tests take this before and after an upgrade to show that
// upgrading writes no log line.
int logCount() { return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblLog")).toInt(); }
int rightRows() { return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblUserRight")).toInt(); }

// Counts Admin's rows for right 107. The tests expect exactly 1 after each upgrade run, so a
// second run must never add a duplicate row.
int adminServerRows()
{
    return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblUserRight WHERE UserID = 'Admin' AND RightID = '107'")).toInt();
}

// The five operation flags of Admin's row for 107, as bits (Insert = 1 ... Print = 16).
unsigned adminServerFlags()
{
    // Each column name goes through the dialect's ident because Insert, Modify, Delete, Query and
    // Print are used as column names, and several of them are SQL keywords.
    const SqlDialect &d = Database::dialect();
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM tblUserRight WHERE UserID = 'Admin' AND RightID = '107'")
                                .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Modify")),
                                     d.ident(QStringLiteral("Delete")), d.ident(QStringLiteral("Query")),
                                     d.ident(QStringLiteral("Print"))));
    // With no row the result is ~0u, all bits set. No real five-flag value can reach that (the
    // most is 31), so a missing row never compares equal to 0 or to a real flag set.
    if (!q.next())
        return ~0u;
    unsigned bits = 0;
    // Bit i is column i in the SELECT order. For example, Insert and Query true and the rest false
    // gives 1 | (1 << 3) = 9.
    for (int i = 0; i < 5; ++i)
        if (SqlDialect::fromDb(q.value(i), ColType::Bool).toBool())
            bits |= 1u << i;
    return bits;
}

// Adds a non-system user (Sys stored as the dialect's false) and gives it a 107 row that holds
// only the code. This shows that the upgrade looks at Admin alone, and that another holder of 107
// neither counts for Admin nor loses its row.
void addUserHolding107(const QString &id)
{
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
              {{QStringLiteral("u"), id}, {QStringLiteral("s"), Database::dialect().toDb(false, ColType::Bool)}});
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES (:u, '107')"), {{QStringLiteral("u"), id}});
}

} // namespace

class TestDataUpgrade : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void upgradeGrantsRightOnce_data();
    void upgradeGrantsRightOnce();
    void loggedInAdministratorGetsRightAtOnce();
    void progressShownWhileUpgrading();
    void failedUpgradeShowsError();
    void openShowsUpgradeWindow();

private:
    // init runs before each test function and before each data row, so every case gets a fresh
    // database.
    std::unique_ptr<TestEnv> m_env;
    // Records each message shown; the tests read it through texts() and messages().
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

void TestDataUpgrade::init()
{
    m_env = std::make_unique<TestEnv>();
    QXR_REQUIRE_ENV(*m_env);
    // Rebuilds the cached rights from the new database so that earlier tests leave no rights
    // behind.
    CurrentRights::instance().refresh();
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestDataUpgrade::cleanup()
{
    // Releases the two objects in the reverse order of their creation.
    m_prompter.reset();
    m_env.reset();
}

// The database column is only a label that upgradeGrantsRightOnce uses to choose how to change the
// fresh database. The added column tells whether the upgrade must create Admin's 107 row.
void TestDataUpgrade::upgradeGrantsRightOnce_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("added");
    QTest::newRow("Admin holds 107") << QStringLiteral("current") << false;
    QTest::newRow("107 missing") << QStringLiteral("old") << true;
    QTest::newRow("another user holds 107") << QStringLiteral("old, other holder") << true;
    QTest::newRow("no user Admin") << QStringLiteral("no Admin") << true;
}

void TestDataUpgrade::upgradeGrantsRightOnce()
{
    QFETCH(QString, database);
    QFETCH(bool, added);
    // Every case except "current" removes Admin's 107 row. In those cases flagsBefore becomes ~0u
    // and the row count drops by one.
    if (database != QLatin1String("current"))
        Sql::exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = 'Admin' AND RightID = '107'"));
    if (database == QLatin1String("old, other holder"))
        addUserHolding107(QStringLiteral("u1"));
    // Removes all of Admin's rights and then the user itself. The upgrade must still leave one 107
    // row for UserID Admin.
    if (database == QLatin1String("no Admin")) {
        Sql::exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = 'Admin'"));
        Sql::exec(QStringLiteral("DELETE FROM tblUser WHERE UserID = 'Admin'"));
    }
    const int before = rightRows();
    const unsigned flagsBefore = adminServerFlags();
    const int logBefore = logCount();

    TfrmUpdate1 w;
    w.show();
    // Two runs prove that the upgrade can be repeated safely. In "107 missing", with N rows
    // before, the first run gives N+1 and the second still gives N+1, while each run adds one
    // completion message.
    for (int run = 1; run <= 2; ++run) {
        QTest::mouseClick(w.upgradeButton(), Qt::LeftButton);
        // Every run reports completion, also when there was nothing to do.
        QCOMPARE(m_prompter->texts(), QStringList(run, QStringLiteral("数据升级完成！")));
        const Prompter::Message &m = m_prompter->messages().last();
        QCOMPARE(m.title, QStringLiteral("系统提示"));
        QCOMPARE(m.icon, QMessageBox::Information);
        QVERIFY(w.isVisible());
        // The progress window must be hidden again once the run has finished.
        QVERIFY(!w.progress()->isVisible());
        QCOMPARE(adminServerRows(), 1);
        QCOMPARE(rightRows(), before + (added ? 1 : 0));
        // A new row holds only the code; an existing row keeps its flags.
        QCOMPARE(adminServerFlags(), added ? 0u : flagsBefore);
    }
    QCOMPARE(logCount(), logBefore); // "升级" writes no log line
    if (database == QLatin1String("no Admin")) {
        // It takes effect for an Admin account made later.
        Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName) VALUES ('Admin', 'Admin')"));
        // The row made while no Admin user existed is picked up by RightsService::load once the
        // user exists.
        QVERIFY(RightsService::load(QStringLiteral("Admin")).contains(QStringLiteral("107")));
    }
    if (database == QLatin1String("old, other holder"))
        QVERIFY(RightsService::load(QStringLiteral("u1")).contains(QStringLiteral("107")));
}

// grantAdministratorServerRight returns true when it adds the row and false when the row is
// already there. The cached rights hold 107 directly after the call, with no refresh in between.
void TestDataUpgrade::loggedInAdministratorGetsRightAtOnce()
{
    Sql::exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = 'Admin' AND RightID = '107'"));
    CurrentRights::instance().refresh();
    QVERIFY(!CurrentRights::instance().holds(QStringLiteral("107")));
    QVERIFY(DataUpgrade::grantAdministratorServerRight());
    QVERIFY(CurrentRights::instance().holds(QStringLiteral("107")));
    QVERIFY(!DataUpgrade::grantAdministratorServerRight());
    QCOMPARE(adminServerRows(), 1);
}

namespace {

// Counts how often a widget was shown.
class ShowCounter : public QObject
{
public:
    int shows = 0;
    // Counts only Show events and hands every event on unchanged, so the watched window behaves as
    // usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TestDataUpgrade::progressShownWhileUpgrading()
{
    Sql::exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = 'Admin' AND RightID = '107'"));
    TfrmUpdate1 w;
    w.show();
    TfrmUpdate *progress = w.progress();
    QVERIFY(!progress->isVisible());
    QCOMPARE(progress->objectName(), QStringLiteral("frmUpdate"));
    QCOMPARE(progress->windowTitle(), QStringLiteral("数据升级中，请稍候..."));
    QVERIFY(progress->findChild<QLabel *>());
    QCOMPARE(progress->findChild<QLabel *>()->text(), QStringLiteral("数据升级中，请稍候..."));
    // The progress window stays on top and has no close, minimise, maximise or system-menu
    // controls, so the user cannot dismiss it while the upgrade runs.
    const Qt::WindowFlags flags = progress->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinMaxButtonsHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));

    ShowCounter counter;
    progress->installEventFilter(&counter);
    int showsAtMessage = -1;
    bool visibleAtMessage = true;
    bool rowAtMessage = false;
    // Runs when the completion message appears and records the state at that moment. The progress
    // window has been shown exactly once and is already hidden again, and the granted row is
    // already readable.
    Prompter::setHandler([&](const Prompter::Message &) {
        showsAtMessage = counter.shows;
        visibleAtMessage = progress->isVisible();
        rowAtMessage = adminServerRows() == 1;
        return QMessageBox::Ok;
    });
    // Calls upgrade() directly; it returns true when the upgrade succeeds.
    QVERIFY(w.upgrade());
    QCOMPARE(showsAtMessage, 1);
    QVERIFY(!visibleAtMessage);
    QVERIFY(rowAtMessage);
}

void TestDataUpgrade::failedUpgradeShowsError()
{
    // Not through Sql::exec: the server engine does not prepare DDL.
    QSqlQuery drop(Database::connection());
    // With tblUserRight gone, the upgrade's SQL fails.
    QVERIFY(drop.exec(QStringLiteral("DROP TABLE tblUserRight")));
    TfrmUpdate1 w;
    w.show();
    bool visibleAtMessage = true;
    QList<Prompter::Message> messages;
    Prompter::setHandler([&](const Prompter::Message &m) {
        messages << m;
        visibleAtMessage = w.progress()->isVisible();
        return QMessageBox::Ok;
    });
    QVERIFY(!w.upgrade());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().icon, QMessageBox::Critical);
    // A failure shows a single critical message and never the completion text.
    QVERIFY(messages.first().text != TfrmUpdate1::doneText());
    QVERIFY(!visibleAtMessage);
    // The upgrade window stays open after a failure so the user can try again or close it.
    QVERIFY(w.isVisible());
}

void TestDataUpgrade::openShowsUpgradeWindow()
{
    const int logBefore = logCount();
    QString seen;
    QString note;
    QStringList buttons;
    bool modal = false;
    // open() runs the window modally. This zero-delay timer fires inside that modal loop, reads
    // the window and presses its close button. If no upgrade window is the active modal, the
    // lambda returns and the empty seen fails the check below.
    QTimer::singleShot(0, this, [&] {
        auto *w = qobject_cast<TfrmUpdate1 *>(QApplication::activeModalWidget());
        if (!w)
            return;
        seen = w->objectName() + QLatin1Char('/') + w->windowTitle();
        modal = w->isModal();
        // Only labels and buttons placed directly on the window are gathered, not those inside
        // nested widgets.
        for (const QLabel *l : w->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            note += l->text();
        for (const QPushButton *b : w->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
            buttons << b->text();
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
    });
    TfrmUpdate1::open(nullptr);
    QCOMPARE(seen, QStringLiteral("frmUpdate1/软件升级..."));
    QVERIFY(modal);
    QVERIFY2(note.contains(QStringLiteral("按“升级”按钮进行数据更新！")), qPrintable(note));
    QVERIFY2(note.contains(QStringLiteral("3.0")), qPrintable(note));
    QCOMPARE(buttons, (QStringList{QStringLiteral("升级"), QStringLiteral("关闭")}));
    // Opening and closing the window without upgrading writes no log line, shows no message and
    // leaves Admin's 107 row as it was.
    QCOMPARE(logCount(), logBefore);
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(adminServerRows(), 1);
}

QTEST_MAIN(TestDataUpgrade)
#include "tst_dataupgrade.moc"
