// QXR_BOTH_ENGINES
#include "OtherConnection.h"
#include "TestEnv.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Migrations.h"
#include "db/Sql.h"
#include "security/CurrentRights.h"
#include "security/RightCatalogue.h"
#include "security/RightsNotifier.h"
#include "security/RightsService.h"
#include "security/UserService.h"
#include "session/Session.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

using Rights = QMap<QString, unsigned>;

// Every test user is placed in department D1 with state "Yes"; sys is passed through unchanged.
void addUser(const QString &id, bool sys = false)
{
    UserRow r;
    r.userId = id;
    r.userName = id;
    r.deptId = QStringLiteral("D1");
    r.duty = QStringLiteral("x");
    r.state = QStringLiteral("Yes");
    r.sys = sys;
    UserService::insertUser(r, true);
}

// The stored flag columns of one row as "IMDQP" letters, '-' for no; "missing" without a row.
QString storedFlags(const QString &user, const QString &code)
{
    const SqlDialect &d = Database::dialect();
    // Column names go through the dialect's ident(), since names such as Insert and Delete are SQL
    // keywords.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM tblUserRight WHERE UserID = :u AND RightID = :c")
                                .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Modify")),
                                     d.ident(QStringLiteral("Delete")), d.ident(QStringLiteral("Query")),
                                     d.ident(QStringLiteral("Print"))),
                            {{QStringLiteral("u"), user}, {QStringLiteral("c"), code}});
    if (!q.next())
        return QStringLiteral("missing");
    QString out;
    for (int i = 0; i < 5; ++i)
        out += SqlDialect::fromDb(q.value(i), ColType::Bool).toBool() ? QLatin1Char("IMDQP"[i]) : QLatin1Char('-');
    return out;
}

int rowCount(const QString &user)
{
    return Sql::scalar(QStringLiteral("SELECT count(*) FROM tblUserRight WHERE UserID = :u"), {{QStringLiteral("u"), user}})
        .toInt();
}

// Makes every insert of right 305 fail inside the database, after earlier rows went in.
void failInsertsOf305()
{
    QSqlQuery q(Database::connection());
    // On Postgres the trigger needs a plpgsql function, and table and column names are written in
    // lower case.
    if (Database::dialect().isPostgres()) {
        QVERIFY2(q.exec(QStringLiteral("CREATE FUNCTION refuse305() RETURNS trigger AS $f$ BEGIN "
                                       "IF NEW.rightid = '305' THEN RAISE EXCEPTION 'refused'; END IF; "
                                       "RETURN NEW; END $f$ LANGUAGE plpgsql")),
                 qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuse305 BEFORE INSERT ON tbluserright "
                                       "FOR EACH ROW EXECUTE FUNCTION refuse305()")),
                 qPrintable(q.lastError().text()));
    } else {
        // On the other engine, a trigger guarded by WHEN aborts the insert when RightID is 305.
        QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuse305 BEFORE INSERT ON tblUserRight "
                                       "WHEN NEW.RightID = '305' BEGIN SELECT RAISE(ABORT, 'refused'); END")),
                 qPrintable(q.lastError().text()));
    }
}

} // namespace

class TestRights : public QObject
{
    Q_OBJECT
private slots:
    void storedFlagsFollowCatalogue_data();
    void storedFlagsFollowCatalogue();
    void saveReplacesAllRowsInCatalogueOrder();
    void code502NeverSaved();
    void administratorUnchanged();
    void failureLeavesOldRightsWhole();
    void ownRightsApplyAtOnce();
    void catalogueLinks_data();
    void catalogueLinks();
    void markerMovesWithRightsOnly_data();
    void markerMovesWithRightsOnly();
    void changesElsewhereReachTheCache();
    void olderDatabaseGetsTheMarker();
};

void TestRights::storedFlagsFollowCatalogue_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<unsigned>("granted");
    QTest::addColumn<QString>("stored");
    const unsigned all = RightFlag::All;
    // Granted flags are masked by the flags the catalogue offers for each code: 202 offers only
    // Insert and Delete, so All is stored as "I-D--".
    QTest::newRow("301 without flags") << "301" << 0u << "-----";
    QTest::newRow("301 all") << "301" << all << "IMDQP";
    QTest::newRow("305 some") << "305" << unsigned(RightFlag::Modify | RightFlag::Print) << "-M--P";
    QTest::newRow("202 offers insert and delete") << "202" << all << "I-D--";
    QTest::newRow("306 offers query and print") << "306" << all << "---QP";
    QTest::newRow("307 query only") << "307" << unsigned(RightFlag::Query) << "---Q-";
    QTest::newRow("101 has no flags") << "101" << all << "-----";
    // 414 offers no flags, yet saving it still writes a row.
    QTest::newRow("414 hidden but saved") << "414" << all << "-----";
}

void TestRights::storedFlagsFollowCatalogue()
{
    QFETCH(QString, code);
    QFETCH(unsigned, granted);
    QFETCH(QString, stored);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    QVERIFY(RightsService::save(QStringLiteral("bob"), {{code, granted}}));
    QCOMPARE(storedFlags(QStringLiteral("bob"), code), stored);
    // Exactly one row is stored for each saved code.
    QCOMPARE(rowCount(QStringLiteral("bob")), 1);
    const Rights back = RightsService::load(QStringLiteral("bob"));
    QCOMPARE(back.keys(), QStringList{code});
    // load returns the granted flags ANDed with the catalogue's flags for that code.
    QCOMPARE(back.value(code), granted & RightCatalogue::find(code)->flags);
}

void TestRights::saveReplacesAllRowsInCatalogueOrder()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    addUser(QStringLiteral("other"));
    QVERIFY(RightsService::save(QStringLiteral("other"), {{QStringLiteral("101"), 0}}));
    QVERIFY(RightsService::save(QStringLiteral("bob"), {{QStringLiteral("301"), RightFlag::All},
                                                       {QStringLiteral("101"), 0},
                                                       {QStringLiteral("999"), 0}}));
    // A save replaces all of bob's earlier rows; load then returns only 201 and 503.
    QVERIFY(RightsService::save(QStringLiteral("bob"), {{QStringLiteral("503"), 0}, {QStringLiteral("201"), RightFlag::Insert}}));
    QCOMPARE(RightsService::load(QStringLiteral("bob")),
             (Rights{{QStringLiteral("201"), RightFlag::Insert}, {QStringLiteral("503"), 0}}));
    // The rows of another user are left untouched.
    QCOMPARE(rowCount(QStringLiteral("other")), 1);
    // Saving an empty map deletes every row of the user.
    QVERIFY(RightsService::save(QStringLiteral("bob"), {}));
    QCOMPARE(rowCount(QStringLiteral("bob")), 0);
}

void TestRights::code502NeverSaved()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    // These rows are inserted directly, because save never writes code 502.
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES ('bob', '502'), ('bob', '501')"));
    // Saving 501 and 502 keeps 501 only, and the old 502 row is gone afterwards.
    QVERIFY(RightsService::save(QStringLiteral("bob"), {{QStringLiteral("501"), 0}, {QStringLiteral("502"), 0}}));
    QCOMPARE(RightsService::load(QStringLiteral("bob")).keys(), QStringList{QStringLiteral("501")});
}

void TestRights::administratorUnchanged()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("boss"), true);
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES ('boss', '502')"));
    const Rights adminBefore = RightsService::load(QStringLiteral("Admin"));
    // Admin loads with one entry for each catalogue right.
    QCOMPARE(adminBefore.size(), RightCatalogue::entries().size());
    // Saving for Admin or for a user with sys set returns false and changes nothing; boss keeps
    // the 502 row inserted directly.
    QVERIFY(!RightsService::save(QStringLiteral("Admin"), {{QStringLiteral("101"), 0}}));
    QVERIFY(!RightsService::save(QStringLiteral("boss"), {}));
    QCOMPARE(RightsService::load(QStringLiteral("Admin")), adminBefore);
    QCOMPARE(RightsService::load(QStringLiteral("boss")).keys(), QStringList{QStringLiteral("502")});
}

void TestRights::failureLeavesOldRightsWhole()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    const Rights before{{QStringLiteral("101"), 0}, {QStringLiteral("301"), RightFlag::All}, {QStringLiteral("306"), RightFlag::Query}};
    QVERIFY(RightsService::save(QStringLiteral("bob"), before));
    // After this call, every later insert of right 305 fails inside the database.
    failInsertsOf305();
    // 101, 201 and 301 are written before 305 fails.
    QVERIFY_THROWS_EXCEPTION(DbError, RightsService::save(QStringLiteral("bob"), {{QStringLiteral("101"), 0},
                                                                               {QStringLiteral("201"), 0},
                                                                               {QStringLiteral("301"), 0},
                                                                               {QStringLiteral("305"), 0}}));
    // The old rights are all back, so the delete and the inserts that did succeed were undone
    // together.
    QCOMPARE(RightsService::load(QStringLiteral("bob")), before);
    // The connection is usable afterwards: no transaction was left open.
    QVERIFY(RightsService::save(QStringLiteral("bob"), {{QStringLiteral("101"), 0}}));
    QCOMPARE(rowCount(QStringLiteral("bob")), 1);
}

void TestRights::ownRightsApplyAtOnce()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    addUser(QStringLiteral("other"));
    Session::setCurrentUserId(QStringLiteral("bob"));
    CurrentRights::instance().refresh();
    // CurrentRights now holds bob's rights, which do not yet include 405.
    QVERIFY(!CurrentRights::instance().holds(QStringLiteral("405")));
    QSignalSpy spy(RightsNotifier::instance(), &RightsNotifier::changed);

    QVERIFY(RightsService::save(QStringLiteral("other"), {{QStringLiteral("405"), 0}}));
    // Saving another user's rights emits no changed signal.
    QCOMPARE(spy.count(), 0);
    QVERIFY(RightsService::save(QStringLiteral("bob"), {{QStringLiteral("405"), 0}, {QStringLiteral("305"), RightFlag::Query}}));
    // Saving the current user's rights emits changed once and updates CurrentRights at once, with
    // no sync.
    QCOMPARE(spy.count(), 1);
    QVERIFY(CurrentRights::instance().holds(QStringLiteral("405")));
    QVERIFY(CurrentRights::instance().hasFlag(QStringLiteral("305"), RightFlag::Query));
    QVERIFY(!CurrentRights::instance().hasFlag(QStringLiteral("305"), RightFlag::Insert));
}

void TestRights::catalogueLinks_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("code");
    QTest::newRow("405 enables customer state analysis") << "客户状态分析" << "405";
    QTest::newRow("404 enables customer source analysis") << "客户来源分析" << "404";
    QTest::newRow("413 enables salesperson ranking") << "业务员绩效排行榜" << "413";
    QTest::newRow("414 enables money distribution") << "资金分配分析" << "414";
    QTest::newRow("502 enables mass mail") << "邮件群发" << "502";
    // An unknown command caption maps to an empty code.
    QTest::newRow("no such command") << "不存在" << "";
}

void TestRights::catalogueLinks()
{
    QFETCH(QString, command);
    QFETCH(QString, code);
    QCOMPARE(RightCatalogue::codeForCommand(command), code);
    // 412 enables no command.
    QVERIFY(RightCatalogue::find(QStringLiteral("412"))->enablesCommand.isEmpty());
    // 405's label is a separate field, not the caption of the command that 405 enables.
    QCOMPARE(RightCatalogue::find(QStringLiteral("405"))->label, QStringLiteral("客户来源分析"));
}

// "%print" and "%yes" stand for the engine's spelling of the Print column and of true.
QString engineSql(QString sql)
{
    const SqlDialect &d = Database::dialect();
    // The Print column and true are written differently on each engine, and the dialect supplies
    // both.
    return sql.replace(QLatin1String("%print"), d.ident(QStringLiteral("Print")))
        .replace(QLatin1String("%yes"), d.boolLiteral(true));
}

void TestRights::markerMovesWithRightsOnly_data()
{
    QTest::addColumn<QString>("elsewhere"); // run by another workstation's connection
    QTest::addColumn<bool>("reread");
    // Each row is a statement for another connection, and whether the next check must reread
    // rights.
    QTest::newRow("right granted") << "INSERT INTO tblUserRight (UserID, RightID) VALUES ('bob', '305')" << true;
    QTest::newRow("flag changed") << "UPDATE tblUserRight SET %print = %yes WHERE UserID = 'bob'" << true;
    QTest::newRow("right revoked") << "DELETE FROM tblUserRight WHERE UserID = 'bob' AND RightID = '101'" << true;
    // A change to any user's rights counts, not only the current user's.
    QTest::newRow("another user's right") << "INSERT INTO tblUserRight (UserID, RightID) VALUES ('zed', '101')" << true;
    QTest::newRow("administrator flag") << "UPDATE tblUser SET Sys = %yes WHERE UserID = 'bob'" << true;
    QTest::newRow("account added") << "INSERT INTO tblUser (UserID) VALUES ('carl')" << true;
    QTest::newRow("account deleted") << "DELETE FROM tblUser WHERE UserID = 'bob'" << true;
    QTest::newRow("account renamed") << "UPDATE tblUser SET UserID = 'bobby' WHERE UserID = 'bob'" << true;
    // Changes to the name, the password or other tables must not cause a reread.
    QTest::newRow("name changed") << "UPDATE tblUser SET UserName = 'Robert' WHERE UserID = 'bob'" << false;
    QTest::newRow("password changed") << "UPDATE tblUser SET Password = 'x' WHERE UserID = 'bob'" << false;
    QTest::newRow("other table") << "INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('K', 'x')" << false;
}

// The idle check reads the rights again exactly when a change of rights was committed anywhere,
// and only once for it.
void TestRights::markerMovesWithRightsOnly()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, reread);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    QVERIFY(RightsService::save(QStringLiteral("bob"), {{QStringLiteral("101"), 0}}));
    Session::setCurrentUserId(QStringLiteral("bob"));
    CurrentRights &rights = CurrentRights::instance();
    rights.refresh();
    QSignalSpy spy(RightsNotifier::instance(), &RightsNotifier::changed);
    // Right after refresh, the check finds nothing new.
    QVERIFY(!rights.syncIfChanged());

    // A separate connection commits the change outside the application's own connection.
    OtherConnection other(env.location());
    QVERIFY2(other.isOpen(), qPrintable(other.error()));
    QVERIFY2(other.exec(engineSql(elsewhere)), qPrintable(other.error()));
    QCOMPARE(rights.syncIfChanged(), reread);
    QCOMPARE(spy.count(), reread ? 1 : 0);
    // A second check returns false and emits nothing more, so each change is read only once.
    QVERIFY(!rights.syncIfChanged());
    QCOMPARE(spy.count(), reread ? 1 : 0);
}

void TestRights::changesElsewhereReachTheCache()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    QVERIFY(RightsService::save(QStringLiteral("bob"), {{QStringLiteral("301"), RightFlag::All}, {QStringLiteral("305"), 0}}));
    Session::setCurrentUserId(QStringLiteral("bob"));
    CurrentRights &rights = CurrentRights::instance();
    rights.refresh();
    QVERIFY(rights.hasFlag(QStringLiteral("301"), RightFlag::Print));

    OtherConnection other(env.location());
    QVERIFY2(other.isOpen(), qPrintable(other.error()));
    const SqlDialect &d = Database::dialect();
    QVERIFY(other.exec(QStringLiteral("UPDATE tblUserRight SET %1 = %2 WHERE UserID = 'bob' AND RightID = '301'")
                           .arg(d.ident(QStringLiteral("Print")), d.boolLiteral(false))));
    QVERIFY(other.exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = 'bob' AND RightID = '305'")));
    QVERIFY(other.exec(QStringLiteral("UPDATE tblUser SET Sys = %1 WHERE UserID = 'bob'").arg(d.boolLiteral(true))));
    // Nothing is read until the check: enabling never queries by itself.
    QVERIFY(rights.holds(QStringLiteral("305")));
    QVERIFY(!rights.isAdmin());
    // One check takes in all three changes made elsewhere: the flag, the revoked right and the Sys
    // flag.
    QVERIFY(rights.syncIfChanged());
    QVERIFY(!rights.hasFlag(QStringLiteral("301"), RightFlag::Print));
    QVERIFY(rights.hasFlag(QStringLiteral("301"), RightFlag::Insert));
    QVERIFY(!rights.holds(QStringLiteral("305")));
    QVERIFY(rights.isAdmin());

    // Without a logged-in user nothing is read at all.
    Session::setCurrentUserId(QString());
    QVERIFY(other.exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = 'bob'")));
    // With no current user, the check returns false.
    QVERIFY(!rights.syncIfChanged());
}

// A database made before the marker existed gets it when opened, and it works from then on.
void TestRights::olderDatabaseGetsTheMarker()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    QVERIFY(RightsService::save(QStringLiteral("bob"), {{QStringLiteral("101"), 0}}));
    // The application's connection is closed before the older layout is rebuilt on a separate
    // connection.
    Database::close();
    {
        OtherConnection old(env.location(), QStringLiteral("older_build"));
        QVERIFY2(old.isOpen(), qPrintable(old.error()));
        if (env.isPostgres()) {
            // On Postgres, dropping the function with CASCADE also removes its triggers; on the
            // other engine, the six triggers trRightsVersion0 to 5 are dropped one by one.
            QVERIFY2(old.exec(QStringLiteral("DROP FUNCTION qxr_rights_changed() CASCADE")), qPrintable(old.error()));
        } else {
            for (int i = 0; i < 6; ++i)
                QVERIFY2(old.exec(QStringLiteral("DROP TRIGGER trRightsVersion%1").arg(i)), qPrintable(old.error()));
        }
        QVERIFY2(old.exec(QStringLiteral("DROP TABLE tblRightsVersion")), qPrintable(old.error()));
        // Setting the schema version back to 1 makes the next open apply every later migration.
        QVERIFY(old.exec(QStringLiteral("UPDATE qxr_schema SET version = 1")));
    }
    QString error;
    QVERIFY2(Database::open(env.location(), &error), qPrintable(error));
    // Opening the database migrates it to the latest schema version.
    QCOMPARE(Migrations::currentVersion(Database::connection()), Migrations::latestVersion());
    // Rows stored before the migration remain.
    QCOMPARE(RightsService::load(QStringLiteral("bob")).keys(), QStringList{QStringLiteral("101")});

    Session::setCurrentUserId(QStringLiteral("bob"));
    CurrentRights &rights = CurrentRights::instance();
    rights.refresh();
    OtherConnection other(env.location());
    QVERIFY(other.exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = 'bob'")));
    // After the migration, a change made elsewhere is detected like any other.
    QVERIFY(rights.syncIfChanged());
    QVERIFY(!rights.holds(QStringLiteral("101")));
}

QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
