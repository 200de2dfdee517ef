/*
 * Checks how FileArea turns customer and salesperson codes into folder names under the program's
 * Files folder, creates those folders one level at a time, emits the folder to show, and creates
 * or pastes files without overwriting. Tests that touch the Files tree build a FreshHome first, so
 * Session points at an empty temporary program folder and FileArea::root() lies inside it. The
 * tests of checkNewName, createEmptyFile and paste work in their own temporary directories
 * instead. Each data-driven test has a _data method that adds the rows and a test method that
 * fetches them with QFETCH.
 */
#include "maintenance/FileArea.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A program folder with nothing in it: no Files yet.
struct FreshHome {
    // Owns the temporary directory, so it and every folder made under it are removed when the
    // fixture goes out of scope at the end of a test.
    QTemporaryDir dir;
    FreshHome()
    {
        // Every test that builds a FreshHome starts from a reset Session whose program folder is
        // this empty directory.
        Session::reset();
        Session::setAppDir(dir.path());
    }
};

// Gives the marker text instead of an empty array when the file cannot be opened, so a missing
// file cannot compare equal to expected empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // A QVERIFY failure here returns only from this helper; the calling test goes on but is
    // already marked failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Codes that each press on a different rule: path separators, dot names, device names in several
// cases and with an extension, control characters, characters a folder name cannot hold, leading,
// trailing and inner underscores, non-ASCII and plain codes. distinctCodesNeverShareAFolder needs
// every one of them to map to its own folder.
const QStringList trickyCodes = {
    QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("."),
    QStringLiteral(".hidden"), QStringLiteral("CON"), QStringLiteral("nul"), QStringLiteral("a\\b"),
    QStringLiteral("a\x01z"), QStringLiteral("客户001"), QStringLiteral("ACME-01"), QStringLiteral("a:b"),
    QStringLiteral("a_b"), QStringLiteral("__x"), QStringLiteral("_x"), QStringLiteral("con.txt"),
    QStringLiteral("COM1"), QStringLiteral("trail."), QStringLiteral("trail_"), QStringLiteral("a*b"),
    QStringLiteral("a?b"), QStringLiteral("../../etc"), QStringLiteral("/abs"), QStringLiteral("\\\\srv\\share"),
};

} // namespace

class TestFileArea : public QObject
{
    Q_OBJECT
private slots:
    void codesBecomeSafeFolders_data();
    void codesBecomeSafeFolders();
    void distinctCodesNeverShareAFolder();
    void codeThatLooksMappedIsMappedToo();
    void customerNeverSharesTheProgramsFolders();
    void foldersAreCreatedOneLevelAtATime();
    void nothingIsMadeWithoutAProgramFolder();
    void pointingEmitsTheFolder();
    void isWithinComparesWholeNames();
    void newNameRules_data();
    void newNameRules();
    void createEmptyFileNeverTouchesAnExistingFile();
    void pasteCopiesAndCuts_data();
    void pasteCopiesAndCuts();
    void pasteNeverOverwrites_data();
    void pasteNeverOverwrites();
    void cutKeepsSourceWhenCopyFails();
};

void TestFileArea::codesBecomeSafeFolders_data()
{
    QTest::addColumn<QString>("code");
    // kept says whether the folder name must equal the code unchanged; every row with false must
    // come out renamed.
    QTest::addColumn<bool>("kept");
    QTest::newRow("parent then name") << QStringLiteral("../x") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("dot dot") << QStringLiteral("..") << false;
    QTest::newRow("dot") << QStringLiteral(".") << false;
    QTest::newRow("hidden") << QStringLiteral(".hidden") << false;
    QTest::newRow("device CON") << QStringLiteral("CON") << false;
    QTest::newRow("device nul lower") << QStringLiteral("nul") << false;
    QTest::newRow("device with extension") << QStringLiteral("con.txt") << false;
    QTest::newRow("device COM1") << QStringLiteral("COM1") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("control char") << QStringLiteral("a\x01z") << false;
    QTest::newRow("NUL char") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
    QTest::newRow("colon") << QStringLiteral("a:b") << false;
    QTest::newRow("trailing dot") << QStringLiteral("trail.") << false;
    QTest::newRow("absolute") << QStringLiteral("/abs") << false;
    QTest::newRow("deep parent") << QStringLiteral("../../etc") << false;
    // 0xd800 is a high surrogate with no low surrogate after it; even such a code must yield a
    // usable name.
    QTest::newRow("lone surrogate") << QString(QStringLiteral("x") + QChar(0xd800)) << false;
    // 300 ASCII characters are 300 UTF-8 bytes, beyond the 210-byte bound checked below, so the
    // name must be shortened.
    QTest::newRow("very long") << QString(300, QLatin1Char('k')) << false;
    QTest::newRow("chinese") << QStringLiteral("客户001") << true;
    QTest::newRow("ascii with dash") << QStringLiteral("ACME-01") << true;
    QTest::newRow("inner dot") << QStringLiteral("A.B") << true;
    QTest::newRow("underscore") << QStringLiteral("a_b") << true;
    // Begins with CON but is no device name, so only a whole base name counts as a device.
    QTest::newRow("device-like prefix") << QStringLiteral("CONSOLE") << true;
    // Plans and Operaters are the program's own folders beside the customers'; a code naming
    // either, in any case, must be renamed.
    QTest::newRow("schedule folder") << QStringLiteral("Plans") << false;
    QTest::newRow("schedule folder, other case") << QStringLiteral("pLANS") << false;
    QTest::newRow("salespeople folder") << QStringLiteral("Operaters") << false;
    QTest::newRow("salespeople folder, upper case") << QStringLiteral("OPERATERS") << false;
    // Only a whole-name match is renamed, so Plans2 stays as it is.
    QTest::newRow("longer than a folder name") << QStringLiteral("Plans2") << true;
}

void TestFileArea::codesBecomeSafeFolders()
{
    QFETCH(QString, code);
    QFETCH(bool, kept);
    FreshHome home;

    const QString name = FileArea::folderName(code);
    QVERIFY(!name.isEmpty());
    QCOMPARE(name == code, kept);
    // Asking again gives the same name, so a code always finds the folder it got before.
    QCOMPARE(FileArea::folderName(code), name); // stable
    QVERIFY2(!name.startsWith(QLatin1Char('.')), qPrintable(name));
    for (QChar c : name) {
        // No character below 0x20 and none of the characters that Windows forbids in a file name.
        QVERIFY2(c.unicode() >= 0x20 && !QStringView(u"/\\:*?\"<>|").contains(c), qPrintable(name));
    }
    // The bound is in UTF-8 bytes, not characters: 210 bytes hold 70 Chinese characters at 3 bytes
    // each.
    QVERIFY(name.toUtf8().size() <= 210);
    // Only the part before the first dot counts toward a device name, as con.txt shows;
    // upper-casing catches nul as well.
    const QString base = name.section(QLatin1Char('.'), 0, 0).toUpper();
    QVERIFY2(base != QLatin1String("CON") && base != QLatin1String("NUL") && base != QLatin1String("COM1"), qPrintable(name));

    // ensureCustomerFolder creates the folder and returns the same path that customerFolder
    // computes.
    const QString folder = FileArea::ensureCustomerFolder(code);
    QCOMPARE(folder, FileArea::customerFolder(code));
    QVERIFY(QFileInfo(folder).isDir());
    // The parent must be the Files root itself, so no code reaches a deeper or an outer level.
    QCOMPARE(QFileInfo(folder).absolutePath(), FileArea::root()); // directly inside FilesDir
    // Hidden is listed too, so a folder whose name began with a dot would still be seen here.
    QCOMPARE(QDir(FileArea::root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
    // The program folder gains only Files; nothing is made beside it.
    QVERIFY(QDir(home.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) == QStringList{QStringLiteral("Files")});

    // Salespeople live one level deeper, under the same rules.
    const QString sp = FileArea::ensureSalespersonFolder(code);
    // Salesperson folders use the same name as the customer's, one level down under Operaters.
    QCOMPARE(QFileInfo(sp).absolutePath(), FileArea::operatersFolder());
    QCOMPARE(QFileInfo(sp).fileName(), name);
}

void TestFileArea::distinctCodesNeverShareAFolder()
{
    FreshHome home;
    QSet<QString> names;
    for (const QString &code : trickyCodes) {
        names.insert(FileArea::folderName(code));
        QVERIFY(!FileArea::ensureCustomerFolder(code).isEmpty());
    }
    // The count on disk is checked apart from the set, because names that differ only in case
    // would be two set entries but one folder on a case-insensitive file system.
    QCOMPARE(names.size(), trickyCodes.size());
    QCOMPARE(QDir(FileArea::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(),
             trickyCodes.size());
}

void TestFileArea::codeThatLooksMappedIsMappedToo()
{
    // Someone types the folder name another code was mapped to: they must not share the folder.
    const QString mapped = FileArea::folderName(QStringLiteral("a/b"));
    QVERIFY(mapped != QLatin1String("a/b"));
    // A mapped name typed as a code must be mapped again; kept as is, it would land in the folder
    // of the code a/b.
    QVERIFY(FileArea::folderName(mapped) != mapped);
    QVERIFY(FileArea::folderName(mapped) != FileArea::folderName(QStringLiteral("a/b")));
}

// The schedule's and the salespeople's folders live beside the customers': a customer whose code
// names one of them (in any case, as a Windows share compares) gets a folder of its own.
void TestFileArea::customerNeverSharesTheProgramsFolders()
{
    FreshHome home;
    QVERIFY(!FileArea::ensurePlansFolder().isEmpty());
    QVERIFY(!FileArea::ensureOperatersFolder().isEmpty());
    // Lower-cased, so a customer folder that differs from Plans or Operaters only in case still
    // counts as a clash.
    const QStringList own = {FileArea::plansFolder().toLower(), FileArea::operatersFolder().toLower()};
    const QStringList codes = {QStringLiteral("Plans"), QStringLiteral("plans"), QStringLiteral("Operaters"),
                               QStringLiteral("oPeRaTeRs")};
    for (const QString &code : codes) {
        const QString folder = FileArea::ensureCustomerFolder(code);
        QVERIFY2(!folder.isEmpty() && !own.contains(folder.toLower()), qPrintable(folder));
        QCOMPARE(QFileInfo(folder).absolutePath(), FileArea::root());
    }
    // Six folders in all: the program's two and one for each of the four codes, even for codes
    // that differ only in case.
    QCOMPARE(QDir(FileArea::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2 + codes.size());
}

void TestFileArea::foldersAreCreatedOneLevelAtATime()
{
    FreshHome home;
    // Files does not exist yet, so the salesperson folder below must create Files, then Operaters,
    // then the code's folder.
    QVERIFY(!QFileInfo::exists(FileArea::root()));
    const QString sp = FileArea::ensureSalespersonFolder(QStringLiteral("S01"));
    QCOMPARE(sp, FileArea::root() + QStringLiteral("/Operaters/S01"));
    QVERIFY(QFileInfo(sp).isDir());

    QCOMPARE(FileArea::ensurePlansFolder(), FileArea::root() + QStringLiteral("/Plans"));
    QVERIFY(QFileInfo(FileArea::plansFolder()).isDir());
    QCOMPARE(FileArea::ensureCustomerFolder(QStringLiteral("C001")), FileArea::root() + QStringLiteral("/C001"));
    // An empty code creates nothing and gives an empty path.
    QCOMPARE(FileArea::ensureCustomerFolder(QString()), QString());
    QCOMPARE(FileArea::ensureSalespersonFolder(QString()), QString());
    // Existing folders and their files are left alone.
    writeFile(FileArea::root() + QStringLiteral("/C001/a.txt"), "keep");
    QVERIFY(!FileArea::ensureCustomerFolder(QStringLiteral("C001")).isEmpty());
    QCOMPARE(readAll(FileArea::root() + QStringLiteral("/C001/a.txt")), QByteArray("keep"));
}

void TestFileArea::nothingIsMadeWithoutAProgramFolder()
{
    QTemporaryDir dir;
    Session::reset();
    // The program folder itself is missing, and FileArea must not create it or any parent on its
    // way to Files.
    Session::setAppDir(dir.path() + QStringLiteral("/missing/prog"));
    QCOMPARE(FileArea::ensureCustomerFolder(QStringLiteral("C1")), QString());
    QVERIFY(!FileArea::ensureRoot());
    // Not even the first missing level appears under the temporary directory.
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/missing")));
}

void TestFileArea::pointingEmitsTheFolder()
{
    FreshHome home;
    QSignalSpy spy(&FileArea::instance(), &FileArea::folderRequested);
    // An empty code emits nothing.
    FileArea::instance().pointAtCustomer(QString());
    QCOMPARE(spy.size(), 0);

    // A code that has to be renamed still points at its mapped folder, which exists by the time
    // the signal arrives.
    FileArea::instance().pointAtCustomer(QStringLiteral("../x"));
    QCOMPARE(spy.size(), 1);
    const QString folder = spy.takeFirst().at(0).toString();
    QCOMPARE(QFileInfo(folder).absolutePath(), FileArea::root());
    QVERIFY(QFileInfo(folder).isDir());
    // lastFolder holds the path most recently emitted.
    QCOMPARE(FileArea::instance().lastFolder(), folder);

    FileArea::instance().pointAtSalesperson(QStringLiteral("张三"));
    QCOMPARE(spy.takeFirst().at(0).toString(), FileArea::root() + QStringLiteral("/Operaters/张三"));
    FileArea::instance().pointAtPlans();
    QCOMPARE(spy.takeFirst().at(0).toString(), FileArea::plansFolder());
    // A trailing slash is dropped from the emitted path.
    FileArea::instance().pointAt(FileArea::root() + QStringLiteral("/"));
    QCOMPARE(spy.takeFirst().at(0).toString(), FileArea::root());
}

void TestFileArea::isWithinComparesWholeNames()
{
    // The path comes first and the folder second; a trailing slash on the folder and an identical
    // path both count as within.
    QVERIFY(FileArea::isWithin(QStringLiteral("/a/b"), QStringLiteral("/a/b/")));
    QVERIFY(FileArea::isWithin(QStringLiteral("/a/b/c"), QStringLiteral("/a/b")));
    // Whole names are compared: /a/bc shares the text prefix /a/b but is not inside it.
    QVERIFY(!FileArea::isWithin(QStringLiteral("/a/bc"), QStringLiteral("/a/b")));
    // A .. step is not resolved into a match.
    QVERIFY(!FileArea::isWithin(QStringLiteral("/a/b/../c"), QStringLiteral("/a/b")));
    QVERIFY(!FileArea::isWithin(QStringLiteral("/a"), QStringLiteral("/a/b")));
}

void TestFileArea::newNameRules_data()
{
    QTest::addColumn<QString>("name");
    // Stored as an int, and the enum is cast to int on both sides of the comparison.
    QTest::addColumn<int>("check");
    QTest::newRow("empty") << QString() << int(FileArea::NameCheck::Empty);
    QTest::newRow("plain") << QStringLiteral("报价") << int(FileArea::NameCheck::Ok);
    QTest::newRow("inner dot") << QStringLiteral("v1.2") << int(FileArea::NameCheck::Ok);
    QTest::newRow("dot") << QStringLiteral(".") << int(FileArea::NameCheck::Invalid);
    QTest::newRow("dot dot") << QStringLiteral("..") << int(FileArea::NameCheck::Invalid);
    QTest::newRow("slash") << QStringLiteral("../x") << int(FileArea::NameCheck::Invalid);
    QTest::newRow("backslash") << QStringLiteral("a\\b") << int(FileArea::NameCheck::Invalid);
    QTest::newRow("control") << QStringLiteral("a\nb") << int(FileArea::NameCheck::Invalid);
}

void TestFileArea::newNameRules()
{
    QFETCH(QString, name);
    QFETCH(int, check);
    QCOMPARE(int(FileArea::checkNewName(name)), check);
}

void TestFileArea::createEmptyFileNeverTouchesAnExistingFile()
{
    QTemporaryDir dir;
    // A Chinese file name checks that non-ASCII paths are created as given.
    const QString path = dir.filePath(QStringLiteral("报价.doc"));
    QCOMPARE(FileArea::createEmptyFile(path), FileArea::CreateResult::Created);
    QCOMPARE(QFileInfo(path).size(), 0);

    writeFile(path, "contract text");
    // An existing file is reported as Exists and its content is left unchanged.
    QCOMPARE(FileArea::createEmptyFile(path), FileArea::CreateResult::Exists);
    QCOMPARE(readAll(path), QByteArray("contract text"));

    QString error;
    // A missing parent folder gives Failed and fills the optional error text.
    QCOMPARE(FileArea::createEmptyFile(dir.filePath(QStringLiteral("no/such/x.txt")), &error),
             FileArea::CreateResult::Failed);
    QVERIFY(!error.isEmpty());
}

void TestFileArea::pasteCopiesAndCuts_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("copy") << false;
    QTest::newRow("cut") << true;
}

void TestFileArea::pasteCopiesAndCuts()
{
    QFETCH(bool, cut);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("from")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("to")));
    const QString source = dir.filePath(QStringLiteral("from/合同.txt"));
    writeFile(source, "abc");
    QString target;
    // The fourth argument would receive an error message and is left null here; the fifth receives
    // the path written.
    QCOMPARE(FileArea::paste(source, dir.filePath(QStringLiteral("to")), cut, nullptr, &target),
             FileArea::PasteResult::Done);
    QCOMPARE(target, dir.filePath(QStringLiteral("to/合同.txt")));
    QCOMPARE(readAll(target), QByteArray("abc"));
    // A cut removes the source; a copy leaves it in place.
    QCOMPARE(QFileInfo::exists(source), !cut);
}

void TestFileArea::pasteNeverOverwrites_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("sameFolder");
    QTest::newRow("copy onto other") << false << false;
    QTest::newRow("cut onto other") << true << false;
    QTest::newRow("copy into own folder") << false << true;
    QTest::newRow("cut into own folder") << true << true;
}

void TestFileArea::pasteNeverOverwrites()
{
    QFETCH(bool, cut);
    QFETCH(bool, sameFolder);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("from")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("to")));
    const QString source = dir.filePath(QStringLiteral("from/a.txt"));
    writeFile(source, "new");
    // Pasting into the source's own folder targets the source file itself.
    const QString folder = dir.filePath(sameFolder ? QStringLiteral("from") : QStringLiteral("to"));
    if (!sameFolder)
        writeFile(folder + QStringLiteral("/a.txt"), "old");

    // TargetExists in both cases, so neither the file already holding the name nor the source
    // changes.
    QCOMPARE(FileArea::paste(source, folder, cut), FileArea::PasteResult::TargetExists);
    QCOMPARE(readAll(source), QByteArray("new"));
    QCOMPARE(readAll(folder + QStringLiteral("/a.txt")), sameFolder ? QByteArray("new") : QByteArray("old"));
}

void TestFileArea::cutKeepsSourceWhenCopyFails()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a.txt"));
    writeFile(source, "data");
    QString error;
    // The destination folder does not exist, so the copy fails and the cut must keep its source.
    QCOMPARE(FileArea::paste(source, dir.filePath(QStringLiteral("gone")), true, &error),
             FileArea::PasteResult::CopyFailed);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(source), QByteArray("data"));
}

// Builds main() with a QCoreApplication, as no window is needed.
QTEST_GUILESS_MAIN(TestFileArea)
#include "tst_filearea.moc"
