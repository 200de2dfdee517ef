// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "maintenance/Backup.h"
#include "maintenance/Leftovers.h"
#include "db/Presence.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"
#include "session/Settings.h"

#include <QAtomicInt>
#include <QProcess>
#include <QSysInfo>
#include <cstdio>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QDate kDay(2026, 12, 9);
const QDate kNextDay(2026, 12, 10);

QAtomicInt probeCounter;

// Inserts count rows in one transaction, with ids made of the prefix and a zero-padded four-digit
// index (prefix "W", i = 7 gives "W0007") and a 200-character memo, so that many rows make the
// file grow quickly; nothing is stored until commit.
void addCustomers(const QString &prefix, int count)
{
    TransactionGuard tx;
    for (int i = 0; i < count; ++i)
        Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, Memo) VALUES (:id, :name, :memo)"),
                  {{QStringLiteral("id"), QStringLiteral("%1%2").arg(prefix).arg(i, 4, 10, QLatin1Char('0'))},
                   {QStringLiteral("name"), QStringLiteral("客户%1").arg(i)},
                   {QStringLiteral("memo"), QString(200, QLatin1Char('m'))}});
    tx.commit();
}

// Counts rows on the program's own connection whose CustId starts with the prefix; a prefix that
// begins a longer one (such as "L" and "LATER") counts both.
int liveCount(const QString &prefix)
{
    return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE CustId LIKE :p"),
                       {{QStringLiteral("p"), prefix + QLatin1Char('%')}})
        .toInt();
}

// Customers with the prefix in a database file read on a connection of its own; -1 when unreadable.
int fileCount(const QString &file, const QString &prefix)
{
    // The atomic counter gives every probe a connection name of its own, so probes never clash
    // with each other or with a connection already registered.
    const QString name = QStringLiteral("probe_%1").arg(probeCounter.fetchAndAddRelaxed(1));
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Read-only opening lets a probe read a copy without writing into it, and a missing file
        // fails to open instead of being created, which leaves the result at -1.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE CustId LIKE ?"));
            q.addBindValue(prefix + QLatin1Char('%'));
            if (q.exec() && q.next())
                count = q.value(0).toInt();
        }
        // The database and query objects live in this inner scope so that nothing still uses the
        // connection when removeDatabase drops it below.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so callers cannot tell it apart from a file
    // that really is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // WriteOnly truncates an existing file; the result is true only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QStringList entries(const QString &dir)
{
    // Hidden entries are listed so that dot-prefixed scratch files show up, and sorting by name
    // makes the lists comparable with fixed expected lists.
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Copies of a database file: a database server is not copied by the program.
#define QXR_REQUIRE_FILE()                                                                    \
    do {                                                                                      \
        if (m_env->isPostgres())                                                              \
            QSKIP("the embedded database file only");                                        \
    } while (0)

// Qt Test runs each private slot as a test, with init before it and cleanup after it; an x_data
// slot supplies the rows that x runs once each.
class TestBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void datedCopyPaths();
    void backupIncludesWalContentButNotUncommittedRows();
    void backupRefusesTheLiveFile_data();
    void backupRefusesTheLiveFile();
    void existingTargetIsReplacedOnlyWhenAsked();
    void firstDatedCopyOfTheDayStays();
    void emptyTargetMakesOnlyTheDatedCopy();
    void missingBackupFolderFailsLoudly();
    void restoreReplacesDataAndKeepsWorking();
    void restoreRefusesBadSources_data();
    void restoreRefusesBadSources();
    void relocateSwitchesDatabaseAndServerFile();
    void relocateRefusesNonDatabase_data();
    void relocateRefusesNonDatabase();
    void serverBackupAndRestoreRoundTrip();
    void serverRestoreRefusesBadSources_data();
    void serverRestoreRefusesBadSources();
    void refusedWhileAnotherCopyRuns_data();
    void refusedWhileAnotherCopyRuns();
    void leftoversOfInterruptedCopiesAreRemoved();
    void relocationKeepsPasswordOutOfServerFile();
    void copiesAnnouncedBesideTheFile_data();
    void copiesAnnouncedBesideTheFile();

private:
    // The live database file the program uses on the embedded engine, taken from the default
    // paths.
    QString live() const { return AppPaths::defaultDatabaseFile(); }
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<QTemporaryDir> m_out;
};

// Each test gets a new environment and a new temporary output folder, so files written by one test
// are not seen by the next.
void TestBackup::init()
{
    m_env = std::make_unique<TestEnv>();
    QXR_REQUIRE_ENV(*m_env);
    m_out = std::make_unique<QTemporaryDir>();
    QVERIFY(m_out->isValid());
}

void TestBackup::cleanup()
{
    // The environment is released before the output folder is removed.
    m_env.reset();
    m_out.reset();
}

void TestBackup::datedCopyPaths()
{
    // Folder names carry no zero padding of month or day, as both expected strings show.
    QCOMPARE(Backup::datedFolderName(kDay), QStringLiteral("2026-12-9"));
    QCOMPARE(Backup::datedFolderName(QDate(2027, 1, 31)), QStringLiteral("2027-1-31"));
    // The dated copy and the default backup file sit under the Backup folder of the program
    // folder, both under the same database file name.
    QCOMPARE(Backup::datedCopyPath(kDay), m_env->appDir() + QStringLiteral("Backup/2026-12-9/QXR30.wdb"));
    QCOMPARE(Backup::defaultBackupFile(), m_env->appDir() + QStringLiteral("Backup/QXR30.wdb"));
}

void TestBackup::backupIncludesWalContentButNotUncommittedRows()
{
    QXR_REQUIRE_FILE();
    // Committed rows stay in the WAL: a copy of the main file alone would lose them.
    Sql::exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    addCustomers(QStringLiteral("W"), 50);
    QVERIFY(QFileInfo(live() + QStringLiteral("-wal")).size() > 0);
    const QString plain = m_out->filePath(QStringLiteral("plain.wdb"));
    // A plain file copy takes only the main file, so it must show fewer than the 50 committed
    // rows; that is the loss the backup has to avoid.
    QVERIFY(QFile::copy(live(), plain));
    QVERIFY(fileCount(plain, QStringLiteral("W")) < 50);

    // A second connection (another workstation) holds an open, uncommitted change.
    const QString otherName = QStringLiteral("other_writer");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherName);
        other.setDatabaseName(live());
        QVERIFY(other.open());
        QSqlQuery q(other);
        // BEGIN IMMEDIATE takes the write lock at once, so the backup below runs while another
        // connection holds an open write transaction.
        QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('U0001', 'x')")),
                 qPrintable(q.lastError().text()));

        const QString target = m_out->filePath(QStringLiteral("copy.wdb"));
        QString error;
        // The backup has to succeed despite the held lock, contain all 50 committed rows and none
        // of the uncommitted one, and also write the dated copy of the day.
        QVERIFY2(Backup::backupTo(target, false, kDay, &error), qPrintable(error));
        QCOMPARE(fileCount(target, QStringLiteral("W")), 50);
        QCOMPARE(fileCount(target, QStringLiteral("U")), 0);
        QVERIFY2(Backup::isProgramDatabase(target, &error), qPrintable(error));
        QCOMPARE(fileCount(Backup::datedCopyPath(kDay), QStringLiteral("W")), 50);
        // Nothing but the copy itself is left beside it, also after it was read.
        QCOMPARE(entries(m_out->path()).filter(QStringLiteral("copy")), QStringList{QStringLiteral("copy.wdb")});
        QCOMPARE(entries(m_out->path()).filter(QStringLiteral(".tmp")), QStringList());
        // Rolling back discards the uncommitted row and frees the write lock before the connection
        // is closed.
        q.exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    QSqlDatabase::removeDatabase(otherName);
    // The program goes on writing to its database.
    addCustomers(QStringLiteral("A"), 1);
    QCOMPARE(liveCount(QStringLiteral("A")), 1);
}

void TestBackup::backupRefusesTheLiveFile_data()
{
    // Each row names a suffix that turns the live file path into the file itself or one of its
    // journal files.
    QTest::addColumn<QString>("suffix");
    QTest::newRow("database file") << QString();
    QTest::newRow("its WAL") << QStringLiteral("-wal");
    QTest::newRow("its shared memory") << QStringLiteral("-shm");
}

void TestBackup::backupRefusesTheLiveFile()
{
    QXR_REQUIRE_FILE();
    QFETCH(QString, suffix);
    addCustomers(QStringLiteral("L"), 10);
    const QString target = live() + suffix;
    QString error;
    // Replacement is allowed here, so the refusal comes from the target being the live file and
    // not from its existing.
    QVERIFY(!Backup::backupTo(target, true, kDay, &error));
    QVERIFY(!error.isEmpty());
    // The same file reached through another spelling is refused too.
    const QString roundabout = m_env->appDir() + QStringLiteral("Data/../Data/QXR30.wdb") + suffix;
    QVERIFY(!Backup::backupTo(roundabout, true, kDay, &error));
    QVERIFY(!Backup::snapshot(target, true, &error));
    QCOMPARE(liveCount(QStringLiteral("L")), 10);
    QCOMPARE(fileCount(live(), QStringLiteral("L")), 10);
    // A refused backup writes no dated copy either, so the check of the target comes before the
    // dated copy is made.
    QVERIFY(!QFileInfo::exists(Backup::datedCopyPath(kDay)));
}

void TestBackup::existingTargetIsReplacedOnlyWhenAsked()
{
    QXR_REQUIRE_FILE();
    const QString target = m_out->filePath(QStringLiteral("mine.wdb"));
    QVERIFY(writeFile(target, "keep me"));
    addCustomers(QStringLiteral("R"), 3);
    QString error;
    // Without permission to replace, both snapshot and backupTo refuse an existing file, name it
    // in the error and leave its content alone.
    QVERIFY(!Backup::snapshot(target, false, &error));
    QVERIFY(error.contains(target));
    QCOMPARE(readAll(target), QByteArray("keep me"));
    QVERIFY(!Backup::backupTo(target, false, kDay, &error));
    QCOMPARE(readAll(target), QByteArray("keep me"));

    // Stale journals of the replaced file must not be read into the new copy.
    QVERIFY(writeFile(target + QStringLiteral("-wal"), QByteArray(4096, 'x')));
    QVERIFY2(Backup::backupTo(target, true, kDay, &error), qPrintable(error));
    QCOMPARE(fileCount(target, QStringLiteral("R")), 3);
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("-wal")));

    // A folder path and a path whose parent folder does not exist are both refused.
    QVERIFY(!Backup::snapshot(m_out->path(), true, &error)); // a folder is no file
    QVERIFY(!Backup::snapshot(m_out->filePath(QStringLiteral("no/such/x.wdb")), false, &error));
}

void TestBackup::firstDatedCopyOfTheDayStays()
{
    QXR_REQUIRE_FILE();
    const QString first = m_out->filePath(QStringLiteral("first.wdb"));
    const QString second = m_out->filePath(QStringLiteral("second.wdb"));
    addCustomers(QStringLiteral("D"), 2);
    QString error;
    // Two backups on the same day: the first writes the dated copy, the second finds it already
    // there and leaves it.
    QVERIFY2(Backup::backupTo(first, false, kDay, &error), qPrintable(error));
    addCustomers(QStringLiteral("E"), 4);
    QVERIFY2(Backup::backupTo(second, false, kDay, &error), qPrintable(error));

    // The dated copy still holds only the first backup's rows, 2 with prefix D and none with E,
    // while the second target got all 4 E rows.
    QCOMPARE(fileCount(Backup::datedCopyPath(kDay), QStringLiteral("E")), 0);
    QCOMPARE(fileCount(Backup::datedCopyPath(kDay), QStringLiteral("D")), 2);
    QCOMPARE(fileCount(second, QStringLiteral("E")), 4);
    QCOMPARE(Backup::makeDatedCopy(kDay, &error), Backup::DatedCopy::AlreadyThere);
    // Today's dated copy is not a target that may be replaced.
    QVERIFY(!Backup::backupTo(Backup::datedCopyPath(kDay), true, kDay, &error));
    QCOMPARE(fileCount(Backup::datedCopyPath(kDay), QStringLiteral("E")), 0);

    // The next day has its own folder with the newer data.
    QCOMPARE(Backup::makeDatedCopy(kNextDay, &error), Backup::DatedCopy::Written);
    QCOMPARE(fileCount(Backup::datedCopyPath(kNextDay), QStringLiteral("E")), 4);
    // The listing is ordered by name as text, so the later day's folder comes first because its
    // day part starts with '1', which sorts before '9'.
    QCOMPARE(entries(Backup::backupFolder()), QStringList({QStringLiteral("2026-12-10"), QStringLiteral("2026-12-9")}));
}

void TestBackup::emptyTargetMakesOnlyTheDatedCopy()
{
    QXR_REQUIRE_FILE();
    addCustomers(QStringLiteral("M"), 1);
    QString error;
    // An empty target skips the named copy and writes only the dated one.
    QVERIFY2(Backup::backupTo(QString(), false, kDay, &error), qPrintable(error));
    QCOMPARE(fileCount(Backup::datedCopyPath(kDay), QStringLiteral("M")), 1);
    // The backup folder then holds just the day's folder, which holds only the database file, with
    // no scratch or journal files.
    QCOMPARE(entries(Backup::backupFolder()), QStringList{QStringLiteral("2026-12-9")});
    QCOMPARE(entries(Backup::backupFolder() + QStringLiteral("2026-12-9")), QStringList{QStringLiteral("QXR30.wdb")});
}

void TestBackup::missingBackupFolderFailsLoudly()
{
    QXR_REQUIRE_FILE();
    // Without the backup folder the dated copy cannot be written; it is not created again here.
    QVERIFY(QDir(Backup::backupFolder()).removeRecursively());
    const QString target = m_out->filePath(QStringLiteral("x.wdb"));
    QString error;
    QCOMPARE(Backup::makeDatedCopy(kDay, &error), Backup::DatedCopy::Failed);
    // The whole backup fails when the dated copy fails, the error names the day's folder, and the
    // requested target is not created.
    QVERIFY(!Backup::backupTo(target, false, kDay, &error));
    QVERIFY(error.contains(QStringLiteral("2026-12-9")));
    QVERIFY(!QFileInfo::exists(target));
}

void TestBackup::restoreReplacesDataAndKeepsWorking()
{
    QXR_REQUIRE_FILE();
    addCustomers(QStringLiteral("OLD"), 5);
    const QString saved = m_out->filePath(QStringLiteral("saved.wdb"));
    QString error;
    // The snapshot is taken with 5 OLD rows only; the 7 NEW rows added afterwards are held in the
    // WAL because checkpoints are off.
    QVERIFY2(Backup::snapshot(saved, false, &error), qPrintable(error));
    Sql::exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    addCustomers(QStringLiteral("NEW"), 7);
    // The shared dataset is loaded before the restore; at least the 12 rows just added must be in
    // it.
    RecordSet *customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
    QVERIFY(customers->rowCount() >= 12);
    const QByteArray savedBytes = readAll(saved);

    // The restore reopens the program's connection on the same live path, with the snapshot's
    // data: 5 OLD rows and no NEW rows.
    QVERIFY2(Backup::restoreFrom(saved, kDay, &error), qPrintable(error));
    QVERIFY(Database::isOpen());
    QCOMPARE(Database::connection().databaseName(), live());
    QCOMPARE(liveCount(QStringLiteral("OLD")), 5);
    QCOMPARE(liveCount(QStringLiteral("NEW")), 0);
    // The safety copy holds the data as it was before the restore, WAL content included.
    QCOMPARE(fileCount(Backup::datedCopyPath(kDay), QStringLiteral("NEW")), 7);
    // The backup itself is untouched, and no scratch files are left beside the live file.
    QCOMPARE(readAll(saved), savedBytes);
    // Scratch files use dot-prefixed names, so no entry starting with a dot may remain in the Data
    // folder.
    for (const QString &name : entries(m_env->appDir() + QStringLiteral("Data")))
        QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));

    // Shared datasets and writes work on the restored data.
    Backup::refreshAfterReconnect();
    customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
    int oldRows = 0;
    for (int row = 0; row < customers->rowCount(); ++row)
        oldRows += customers->value(row, QStringLiteral("CustId")).toString().startsWith(QLatin1String("OLD"));
    QCOMPARE(oldRows, 5);
    addCustomers(QStringLiteral("AFTER"), 2);
    QCOMPARE(liveCount(QStringLiteral("AFTER")), 2);
    // After the program's connection is closed, a separate read-only connection must still find
    // the 2 new rows in the file on disk.
    Database::close();
    QCOMPARE(fileCount(live(), QStringLiteral("AFTER")), 2);
}

void TestBackup::restoreRefusesBadSources_data()
{
    // Each kind describes how the source file is prepared; "missing" prepares nothing, so the
    // source path never exists.
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << QStringLiteral("text");
    QTest::newRow("truncated backup") << QStringLiteral("truncated");
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("database of another program") << QStringLiteral("foreign");
    QTest::newRow("backup damaged inside") << QStringLiteral("damaged");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("the live file itself") << QStringLiteral("live");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void TestBackup::restoreRefusesBadSources()
{
    QXR_REQUIRE_FILE();
    QFETCH(QString, kind);
    // 200 rows with 200-character memos make the file large enough for the truncated and damaged
    // cases below.
    addCustomers(QStringLiteral("K"), 200);
    QString error;
    QString source = m_out->filePath(QStringLiteral("source.wdb"));
    if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(source, "客户资料\r\nnot a database at all\r\n"));
    } else if (kind == QLatin1String("truncated") || kind == QLatin1String("damaged")) {
        const QString good = m_out->filePath(QStringLiteral("good.wdb"));
        QVERIFY2(Backup::snapshot(good, false, &error), qPrintable(error));
        QByteArray bytes = readAll(good);
        // The file must exceed 40 KiB so that the 4096-byte block written three blocks before the
        // end lies inside it.
        QVERIFY(bytes.size() > 40 * 1024);
        if (kind == QLatin1String("truncated"))
            bytes.truncate(bytes.size() / 2);
        else
            bytes.replace(bytes.size() - 3 * 4096, 4096, QByteArray(4096, '\xA5'));
        QVERIFY(writeFile(source, bytes));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeFile(source, QByteArray()));
    } else if (kind == QLatin1String("foreign")) {
        {
            // A valid SQLite file with a table of the same name but only one column; the name of a
            // table alone must not be taken as proof of the program's database.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(source);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE tblCustomers (CustId TEXT)")));
            db.close();
        }
        // The connection was closed inside the scope above, so it can be removed here without
        // being in use.
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else if (kind == QLatin1String("live")) {
        source = live();
    } else if (kind == QLatin1String("folder")) {
        source = m_out->path();
    }
    // The Data folder listing is taken before the attempt, so any scratch or journal file left
    // behind by a refused restore would show up as a difference.
    const QStringList dataBefore = entries(m_env->appDir() + QStringLiteral("Data"));

    // Every bad source is refused with a message, the connection stays open, the 200 rows stay,
    // and the Data folder looks exactly as before.
    QVERIFY(!Backup::restoreFrom(source, kDay, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(Database::isOpen());
    QCOMPARE(liveCount(QStringLiteral("K")), 200);
    QCOMPARE(entries(m_env->appDir() + QStringLiteral("Data")), dataBefore);
    // Nothing was replaced, so no safety copy was needed.
    QVERIFY(!QFileInfo::exists(Backup::datedCopyPath(kDay)));
    addCustomers(QStringLiteral("Z"), 1);
    QCOMPARE(liveCount(QStringLiteral("Z")), 1);
}

void TestBackup::relocateSwitchesDatabaseAndServerFile()
{
    QXR_REQUIRE_FILE();
    addCustomers(QStringLiteral("HOME"), 2);
    // The space in the file name checks that a path with a blank is handled and written to the
    // server file as it is.
    const QString other = m_out->filePath(QStringLiteral("server share.wdb"));
    QString error;
    QVERIFY2(Backup::snapshot(other, false, &error), qPrintable(error));
    addCustomers(QStringLiteral("LATER"), 3);

    // Relocation switches the program's connection to the other file, which was copied before the
    // 3 LATER rows, so none of them are found there.
    QVERIFY2(Backup::relocate(other, &error), qPrintable(error));
    QCOMPARE(Database::connection().databaseName(), other);
    QCOMPARE(liveCount(QStringLiteral("LATER")), 0);
    // The server file then holds just the new location followed by a CRLF line end.
    QCOMPARE(readAll(AppPaths::serverFile()), (other + QStringLiteral("\r\n")).toUtf8());
    Backup::refreshAfterReconnect();
    // The next start-up opens the new file.
    Database::close();
    // Opening the location read back from the server file reaches the new file, as a later
    // start-up would.
    QVERIFY(Database::open(ServerFile::databaseLocation(), &error));
    QCOMPARE(Database::connection().databaseName(), other);

    // The location already in use: Server.txt is rewritten, the connection stays.
    QVERIFY(writeFile(AppPaths::serverFile(), (other + QStringLiteral("\r\nsecond line\r\n")).toUtf8()));
    // Relocating to the location already in use succeeds, rewrites the server file to the single
    // line and keeps the connection open.
    QVERIFY2(Backup::relocate(other, &error), qPrintable(error));
    QCOMPARE(readAll(AppPaths::serverFile()), (other + QStringLiteral("\r\n")).toUtf8());
    QVERIFY(Database::isOpen());
}

void TestBackup::relocateRefusesNonDatabase_data()
{
    // Each row gives the file content to write and whether the file is written at all.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("text file") << QByteArray("hello") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("missing file") << QByteArray() << false;
}

void TestBackup::relocateRefusesNonDatabase()
{
    QXR_REQUIRE_FILE();
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    addCustomers(QStringLiteral("S"), 1);
    const QString target = m_out->filePath(QStringLiteral("elsewhere.wdb"));
    if (exists)
        QVERIFY(writeFile(target, content));
    const QByteArray serverBefore = readAll(AppPaths::serverFile());
    QString error;
    // A text file, an empty file and a missing file are all refused, the server file and the
    // connection stay unchanged, and the live data remains.
    QVERIFY(!Backup::relocate(target, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(AppPaths::serverFile()), serverBefore);
    QCOMPARE(Database::connection().databaseName(), live());
    QCOMPARE(liveCount(QStringLiteral("S")), 1);
    // The refused file is left as it was (no schema written into it).
    if (exists)
        QCOMPARE(readAll(target), content);
}

namespace {

// Another copy of the program on the same database: this test binary started again, opening the
// database as the program does and holding it until its input closes.
struct OtherCopy {
    // A second process running this test binary in holder mode.
    QProcess process;
    bool start(const QString &location)
    {
        // The environment variables make main run holdDatabase in the child, which opens the given
        // location under the same program folder as this process.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QXR_HOLD_DATABASE"), location);
        env.insert(QStringLiteral("QXR_HOLD_APPDIR"), Session::appDir());
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), {});
        // Start-up counts as done only when the child prints "ready" within 30 seconds; a failed
        // open prints the error to stderr instead, which the callers show.
        return process.waitForStarted() && process.waitForReadyRead(30000)
            && process.readAllStandardOutput().contains("ready");
    }
    void end()
    {
        // Closing the child's input ends its read loop, so it closes its database and exits
        // normally; it is killed only if that takes longer than 30 seconds.
        process.closeWriteChannel();
        if (!process.waitForFinished(30000))
            process.kill();
        process.waitForFinished();
    }
    void crash()
    {
        // Killing skips the child's Database::close, leaving behind whatever a copy that stopped
        // suddenly leaves.
        process.kill();
        process.waitForFinished();
    }
    ~OtherCopy()
    {
        // A test that fails early returns without ending its copy; the destructor kills it so that
        // no holder process outlives the test.
        if (process.state() != QProcess::NotRunning)
            crash();
    }
};

int holdDatabase(int argc, char **argv)
{
    // The holder needs its own application object, since main has not made one in holder mode.
    QCoreApplication app(argc, argv);
    Session::setAppDir(qEnvironmentVariable("QXR_HOLD_APPDIR"));
    QString error;
    // The same open call the program uses, so the child counts as a running copy of the program.
    if (!Database::open(qEnvironmentVariable("QXR_HOLD_DATABASE"), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")); // working on it, as a copy does
    std::puts("ready");
    // Standard output is a pipe here, so it is flushed for "ready" to reach the parent at once.
    std::fflush(stdout);
    char buffer[64];
    // Reading until end of file keeps the database open until the parent closes the child's input
    // or kills it.
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    Database::close();
    return 0;
}

} // namespace

void TestBackup::serverBackupAndRestoreRoundTrip()
{
    // Runs only on the server engine, and only when the dump and restore tools are installed.
    if (!m_env->isPostgres())
        QSKIP("a database server only");
    if (!Backup::serverToolsMissing().isEmpty())
        QSKIP("pg_dump / pg_restore not installed");
    addCustomers(QStringLiteral("OLD"), 5);
    const QString target = m_out->filePath(QStringLiteral("server.wdb"));
    QString error;
    QVERIFY2(Backup::backupTo(target, false, kDay, &error), qPrintable(error));
    // The error text is checked not to contain the word password, so a server password is not
    // passed through into it.
    QVERIFY(!error.contains(QStringLiteral("password")));
    for (const QString &archive : {target, Backup::datedCopyPath(kDay)}) {
        // Both the named target and the dated copy must start with PGDMP, the signature of the
        // server tool's custom archive format, and neither may pass as a database file.
        QVERIFY2(readAll(archive).startsWith("PGDMP"), qPrintable(archive));
        QVERIFY2(Backup::isProgramDatabase(archive, &error) == false, "an archive is no database file");
    }
    // Nothing temporary stays beside the archives.
    QCOMPARE(entries(m_out->path()), QStringList{QStringLiteral("server.wdb")});
    QCOMPARE(entries(Backup::backupFolder() + Backup::datedFolderName(kDay)), QStringList{Backup::databaseFileName()});

    addCustomers(QStringLiteral("NEW"), 7);
    // The restore uses the next day, so its safety copy goes to a new dated folder rather than the
    // one the backup just wrote.
    QVERIFY2(Backup::restoreFrom(target, kNextDay, &error), qPrintable(error));
    QVERIFY(Database::isOpen());
    QCOMPARE(liveCount(QStringLiteral("OLD")), 5);
    QCOMPARE(liveCount(QStringLiteral("NEW")), 0);
    // The safety copy of the next day holds the data as they were before the restore.
    QVERIFY(readAll(Backup::datedCopyPath(kNextDay)).startsWith("PGDMP"));
    // Restoring from that safety copy brings back the 7 NEW rows, which proves it held the state
    // before the first restore.
    QVERIFY2(Backup::restoreFrom(Backup::datedCopyPath(kNextDay), kNextDay, &error), qPrintable(error));
    QCOMPARE(liveCount(QStringLiteral("NEW")), 7);
    // The restored database works on: writes and auto-numbers go on.
    Backup::refreshAfterReconnect();
    addCustomers(QStringLiteral("AFTER"), 2);
    QCOMPARE(liveCount(QStringLiteral("AFTER")), 2);
}

void TestBackup::serverRestoreRefusesBadSources_data()
{
    // Each kind describes a bad source; "missing" writes nothing, so the source path never exists.
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << QStringLiteral("text");
    QTest::newRow("cut-off archive") << QStringLiteral("truncated");
    QTest::newRow("embedded database file") << QStringLiteral("sqlite");
    QTest::newRow("archive of another database") << QStringLiteral("foreign");
    QTest::newRow("missing file") << QStringLiteral("missing");
}

// The archive is checked before anything is replaced, and a failure leaves the data as they were.
void TestBackup::serverRestoreRefusesBadSources()
{
    QFETCH(QString, kind);
    if (!m_env->isPostgres())
        QSKIP("a database server only");
    if (!Backup::serverToolsMissing().isEmpty())
        QSKIP("pg_dump / pg_restore not installed");
    addCustomers(QStringLiteral("K"), 300);
    QString error;
    const QString source = m_out->filePath(QStringLiteral("source.wdb"));
    if (kind == QLatin1String("text")) {
        // The file starts with the archive signature but is plain text, so checking only the first
        // bytes is not enough.
        QVERIFY(writeFile(source, "PGDMP but not really\r\n"));
    } else if (kind == QLatin1String("truncated")) {
        const QString good = m_out->filePath(QStringLiteral("good.wdb"));
        QVERIFY2(Backup::backupTo(good, false, kDay, &error), qPrintable(error));
        QByteArray bytes = readAll(good);
        // Cutting the archive to two thirds of its size keeps a valid start and loses the rest.
        bytes.truncate(bytes.size() * 2 / 3);
        QVERIFY(writeFile(source, bytes));
    } else if (kind == QLatin1String("sqlite")) {
        // The embedded engine's database file offered to the server restore.
        QVERIFY(writeFile(source, readAll(AppPaths::defaultDatabaseFile())));
    } else if (kind == QLatin1String("foreign")) {
        // A database of another program, dumped by the same tool.
        QSqlQuery q(Database::connection());
        // A schema and a table unrelated to the program are created and dumped alone, giving an
        // archive made by the same tool that does not contain the program's database.
        QVERIFY(q.exec(QStringLiteral("CREATE SCHEMA other")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE other.invoices (id INTEGER)")));
        QProcess dump;
        QUrl url(m_env->location());
        dump.start(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--schema=other"),
                                               QStringLiteral("--file=%1").arg(source), url.toString()});
        // The dump must finish within 60 seconds with exit code 0, or the case has no valid
        // source.
        QVERIFY(dump.waitForFinished(60000) && dump.exitCode() == 0);
    }
    QVERIFY(!Backup::restoreFrom(source, kNextDay, &error));
    QVERIFY(!error.isEmpty());
    // Every refusal except the missing file must carry the message text the test expects in the
    // error.
    QVERIFY2(error.contains(QStringLiteral("未作改变")) || kind == QLatin1String("missing"), qPrintable(error));
    QVERIFY(Database::isOpen());
    QCOMPARE(liveCount(QStringLiteral("K")), 300);
    // No safety copy for the next day exists after a refusal, so the archive is checked before
    // anything is written or replaced.
    QVERIFY(!QFileInfo::exists(Backup::datedCopyPath(kNextDay)));
}

void TestBackup::refusedWhileAnotherCopyRuns_data()
{
    // Each of the two actions runs against a copy that is still running, has ended or has crashed,
    // six rows in all; only the running case expects a refusal.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("other"); // running, ended, crashed
    QTest::addColumn<bool>("refused");
    for (const char *action : {"restore", "relocate"}) {
        QTest::addRow("%s, other copy running", action) << action << "running" << true;
        QTest::addRow("%s, other copy ended", action) << action << "ended" << false;
        QTest::addRow("%s, other copy crashed", action) << action << "crashed" << false;
    }
}

// A restore or relocation under a running copy would leave it writing into a replaced file:
// refused, naming how many copies, with the live database and its journals untouched. A copy
// that has ended, also by a crash, no longer counts.
void TestBackup::refusedWhileAnotherCopyRuns()
{
    QFETCH(QString, action);
    QFETCH(QString, other);
    QFETCH(bool, refused);
    if (m_env->isPostgres() && !Backup::serverToolsMissing().isEmpty())
        QSKIP("pg_dump / pg_restore not installed");
    addCustomers(QStringLiteral("LIVE"), 3);
    QString error;
    const QString source = m_out->filePath(QStringLiteral("saved.wdb"));
    QVERIFY2(Backup::backupTo(source, false, kDay, &error), qPrintable(error));
    addCustomers(QStringLiteral("LATER"), 2);
    QString location = m_env->location();
    // For relocation the target is the saved file on the embedded engine, or the same server
    // location with an added query, so the location differs from the one in use.
    if (action == QLatin1String("relocate"))
        location = m_env->isPostgres() ? m_env->location() + QStringLiteral("?sslmode=disable") : source;
    // The program's own connection is open: it reads its database again, as after a start.
    QVERIFY2(Database::open(m_env->location(), &error), qPrintable(error));

    OtherCopy copy;
    QVERIFY2(copy.start(m_env->location()), qPrintable(copy.process.readAllStandardError()));
    // The running copy must be counted as exactly one other user before anything else happens.
    QCOMPARE(Backup::otherUsers(), 1);
    if (other == QLatin1String("ended"))
        copy.end();
    else if (other == QLatin1String("crashed"))
        copy.crash();
    // The server drops the session of a client that went away a moment later.
    const auto settle = [&] {
        // On the server engine the count is polled up to 50 times every 100 ms, at most about five
        // seconds, until the dropped session of the gone copy stops being counted.
        for (int i = 0; m_env->isPostgres() && i < 50 && Backup::otherUsers() > 0; ++i)
            QTest::qWait(100);
    };
    if (other != QLatin1String("running"))
        settle();
    const QStringList dataBefore = entries(m_env->appDir() + QStringLiteral("Data"));
    const QByteArray serverBefore = readAll(AppPaths::serverFile());

    // The same check must apply to both restore and relocation.
    const bool done = action == QLatin1String("restore") ? Backup::restoreFrom(source, kNextDay, &error)
                                                         : Backup::relocate(location, &error);
    QCOMPARE(done, !refused);
    QVERIFY(Database::isOpen());
    if (refused) {
        // The refusal message must name one other copy, using the text the test expects.
        QVERIFY2(error.contains(QStringLiteral("另有 1 个")), qPrintable(error));
        QCOMPARE(liveCount(QStringLiteral("LATER")), 2);
        QCOMPARE(readAll(AppPaths::serverFile()), serverBefore);
        // Not even the engine's journals of the file in use were touched.
        QCOMPARE(entries(m_env->appDir() + QStringLiteral("Data")), dataBefore);
        QVERIFY(!QFileInfo::exists(Backup::datedCopyPath(kNextDay)));
        // Once the copy has ended and the server has caught up, no other user is counted any more.
        copy.end();
        settle();
        QCOMPARE(Backup::otherUsers(), 0);
    } else if (action == QLatin1String("restore")) {
        QCOMPARE(liveCount(QStringLiteral("LATER")), 0);
        QCOMPARE(liveCount(QStringLiteral("LIVE")), 3);
    } else {
        // A successful relocation writes the new location as the first line of the server file.
        QCOMPARE(ServerFile::readFirstLine(AppPaths::serverFile()), location);
    }
    if (!m_env->isPostgres()) {
        // Only this copy's own announcement is left: a crashed copy's is cleared up by counting.
        QStringList left = entries(Presence::folderFor(m_env->location()));
        left.removeIf([](const QString &name) {
            return name.endsWith(QStringLiteral("-%1.lock").arg(QCoreApplication::applicationPid()));
        });
        QCOMPARE(left, QStringList());
    }
}

// Copies cut short (a crash between writing and renaming) leave hidden temporary files; the next
// backup removes those whose writer has gone, and leaves a running writer's alone.
void TestBackup::leftoversOfInterruptedCopiesAreRemoved()
{
    addCustomers(QStringLiteral("L"), 1);
    // A dated folder of another day is created so that leftovers are also searched in older dated
    // folders.
    const QString dated = Backup::backupFolder() + QStringLiteral("2026-12-1");
    QVERIFY(QDir().mkpath(dated));
    const QString dataDir = m_env->appDir() + QStringLiteral("Data");
    OtherCopy gone;
    // A copy is started and killed only to get the id of a process that is sure to have ended.
    QVERIFY(gone.start(m_env->location()));
    const qint64 deadPid = gone.process.processId();
    gone.crash();
    const QString host = Leftovers::hostTag();
    // A scratch name as built here: a dot, the database file name, the host tag, the writer's
    // process id, a hex token and .tmp; the first belongs to the dead process, the second to this
    // running one.
    const QString stale = QStringLiteral(".QXR30.wdb.%1-%2-0badc0de.tmp").arg(host).arg(deadPid);
    const QString running = QStringLiteral(".QXR30.wdb.%1-%2-0badc0de.tmp").arg(host).arg(QCoreApplication::applicationPid());
    // Stale files are placed in the Data folder, beside it as a journal, in the backup folder, in
    // the older dated folder and in the backup target's folder.
    const QStringList staleFiles = {dataDir + QLatin1Char('/') + stale, dataDir + QLatin1Char('/') + stale + QStringLiteral("-journal"),
                                    Backup::backupFolder() + stale, dated + QLatin1Char('/') + stale,
                                    m_out->filePath(stale)};
    // These must stay: a scratch file of the running process, an unrelated hidden .tmp file, and a
    // name without the leading dot and host tag.
    const QStringList keptFiles = {dataDir + QLatin1Char('/') + running, m_out->filePath(QStringLiteral(".notes.tmp")),
                                   m_out->filePath(QStringLiteral("QXR30.wdb.1234-0badc0de.tmp"))};
    for (const QString &f : staleFiles + keptFiles)
        QVERIFY2(writeFile(f, "partial copy"), qPrintable(f));
    // The name scratchBeside makes must be recognised by isScratchName, which keeps the two in
    // step.
    QVERIFY(Leftovers::isScratchName(Leftovers::scratchBeside(m_out->filePath(QStringLiteral("x.wdb"))).section(QLatin1Char('/'), -1)));

    QString error;
    // One backup run must remove every stale file and keep every file in the kept list.
    QVERIFY2(Backup::backupTo(m_out->filePath(QStringLiteral("new.wdb")), false, kDay, &error), qPrintable(error));
    for (const QString &f : staleFiles)
        QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
    for (const QString &f : keptFiles)
        QVERIFY2(QFileInfo::exists(f), qPrintable(f));
}

// A URI typed into the location window may carry a password: it goes to the owner-only settings.
void TestBackup::relocationKeepsPasswordOutOfServerFile()
{
    if (!m_env->isPostgres())
        QSKIP("a database server only");
    // The test server's own location, with a password and a query added as a user might type them.
    QUrl url(m_env->location());
    url.setPassword(QStringLiteral("typed-secret")); // the trust-auth test server ignores it
    url.setQuery(QStringLiteral("sslmode=disable"));
    QString error;
    QVERIFY2(Backup::relocate(url.toString(), &error), qPrintable(error));
    const QByteArray line = readAll(AppPaths::serverFile());
    // The server file must not contain the password; it must be the same URL with the password
    // removed, followed by a CRLF line end.
    QVERIFY2(!line.contains("typed-secret"), line.constData());
    url.setPassword(QString());
    QCOMPARE(line, (url.toString() + QStringLiteral("\r\n")).toUtf8());
    // The password itself is kept in the settings instead.
    QCOMPARE(Settings::databasePassword(), QStringLiteral("typed-secret"));
    // Later changes of other settings rewrite the file: it stays private.
    Settings::setValue(QStringLiteral("Company/WebAddress"), QStringLiteral("www.example.test"));
    // The User bits are masked off, so what remains must be exactly read and write for the owner,
    // with no group or other bits.
    QCOMPARE(QFileInfo(Settings::filePath()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(Settings::databasePassword(), QStringLiteral("typed-secret"));
}

void TestBackup::copiesAnnouncedBesideTheFile_data()
{
    // Each row gives the host name and process id to put in the lock file name, how old the file
    // is made to look, and whether it should be counted.
    QTest::addColumn<QString>("host");   // "self" = this machine
    QTest::addColumn<QString>("pid");    // "self", "dead" or a number
    QTest::addColumn<int>("ageMinutes"); // since the file was last touched
    QTest::addColumn<int>("counted");
    QTest::newRow("this machine, running") << "self" << "self" << 0 << 1;
    QTest::newRow("this machine, process gone") << "self" << "dead" << 0 << 0;
    QTest::newRow("other machine, touched lately") << "otherbox" << "4242" << 3 << 1;
    QTest::newRow("other machine, silent for long") << "otherbox" << "4242" << 30 << 0;
}

// The lock files of copies on this and on other machines sharing the folder, as QLockFile writes
// them: running copies count, ended ones are skipped and their files removed.
void TestBackup::copiesAnnouncedBesideTheFile()
{
    QXR_REQUIRE_FILE();
    QFETCH(QString, host);
    QFETCH(QString, pid);
    QFETCH(int, ageMinutes);
    QFETCH(int, counted);
    const QString folder = Presence::folderFor(live());
    QVERIFY(QDir().mkpath(folder));
    if (pid == QLatin1String("self")) {
        pid = QString::number(QCoreApplication::applicationPid());
    } else if (pid == QLatin1String("dead")) {
        QProcess ended;
        // A short sleep process that has already finished gives an id that no running process is
        // expected to have.
        ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
        QVERIFY(ended.waitForStarted());
        pid = QString::number(ended.processId());
        QVERIFY(ended.waitForFinished());
    }
    if (host == QLatin1String("self"))
        host = QSysInfo::machineHostName();
    // The lock file is named host-pid.lock in the presence folder of the live file.
    const QString path = folder + QStringLiteral("/%1-%2.lock").arg(host, pid);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content holds the process id, the program file name and the host name on three
        // lines.
        f.write(QStringLiteral("%1\n%2\n%3\n").arg(pid, QFileInfo(QCoreApplication::applicationFilePath()).fileName(), host).toUtf8());
        QVERIFY(f.flush());
        // The modification time is set back by the row's number of minutes (30 gives 1800
        // seconds), which is how a silent copy on another machine is made to look.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * ageMinutes), QFileDevice::FileModificationTime));
    }
    // The file must stay exactly when it is counted; an uncounted announcement has to be removed
    // by the count.
    QCOMPARE(Presence::othersOn(live()), counted);
    QCOMPARE(QFileInfo::exists(path), counted == 1);
}

int main(int argc, char *argv[])
{
    // Holder mode is chosen before any application object exists, because holdDatabase creates its
    // own.
    if (qEnvironmentVariableIsSet("QXR_HOLD_DATABASE"))
        return holdDatabase(argc, argv);
    QCoreApplication app(argc, argv);
    TestBackup test;
    // Records the source folder of this file for Qt Test to use when it looks for test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backup.moc"
