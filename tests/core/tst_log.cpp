// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "log/ActionLog.h"
#include "log/IniFile.h"
#include "log/LogModel.h"
#include "log/LogService.h"
#include "session/Session.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened reads as an empty array, so a missing file fails the byte
// comparison instead of aborting.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY here returns only from this helper on failure; the calling test goes on after the
// failure is recorded.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// What a plain line-by-line reader sees: every separator that any common reader splits lines on.
QStringList physicalLines(const QByteArray &data)
{
    // CR LF is tried first so the pair counts as one break rather than two with an empty line
    // between. VT, FF, FS/GS/RS, NEL, LS and PS are included because some readers break on them
    // too.
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\v\f\x1c\x1d\x1e\u0085\u2028\u2029]"));
    QStringList lines = QString::fromUtf8(data).split(breaks);
    // A final break leaves one empty piece, which is dropped, so "a\r\nb\r\n" gives two lines, not
    // three.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// How many lines of the file define this key (in any section).
int keyLines(const QByteArray &data, qint64 key)
{
    int n = 0;
    // The test is a plain prefix match on the number followed by '=', so key 1 does not match a
    // line "15=…". An indented or spaced key such as "  1 = x" is not counted.
    for (const QString &line : physicalLines(data))
        if (line.startsWith(QString::number(key) + QLatin1Char('=')))
            ++n;
    return n;
}

qint64 logCount()
{
    // Rows are counted straight from the table, independent of LogService.
    return Sql::scalar(QStringLiteral("SELECT count(*) FROM tblLog")).toLongLong();
}

} // namespace

// Each test builds its own TestEnv and relies on the log starting empty there, as the exact counts
// and first-entry lookups assume.
class TestLog : public QObject
{
    Q_OBJECT
private slots:
    void timeText_data();
    void timeText();
    void writeAppendsWithCurrentUser();
    void writeRefusedRowThrows();
    void clearLeavesLogEmpty_data();
    void clearLeavesLogEmpty();
    void modelShowsLogInOrder();

    void exportIntoFreshFile();
    void exportKeepsExistingContent_data();
    void exportKeepsExistingContent();
    void exportEscapesLineBreakingText_data();
    void exportEscapesLineBreakingText();
    void exportFailureLeavesNoFile_data();
    void exportFailureLeavesNoFile();

    void iniMatchesNamesWithoutCaseAndDropsDuplicates();
    void iniRefusesNamesThatBreakLines_data();
    void iniRefusesNamesThatBreakLines();
    void iniUnescapeKeepsForeignBackslashes();
};

void TestLog::timeText_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("text");
    // timeText() pads minutes and seconds to two digits but leaves year-month-day and hour
    // unpadded, so 09:05:03 on 5 March 2004 becomes "2004-3-5 9:05:03".
    QTest::newRow("single digits") << QDateTime(QDate(2004, 3, 5), QTime(9, 5, 3)) << "2004-3-5 9:05:03";
    QTest::newRow("double digits") << QDateTime(QDate(2004, 12, 31), QTime(23, 59, 59)) << "2004-12-31 23:59:59";
    QTest::newRow("midnight") << QDateTime(QDate(2010, 1, 1), QTime(0, 0, 0)) << "2010-1-1 0:00:00";
}

void TestLog::timeText()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(ActionLog::timeText(moment), text);
}

void TestLog::writeAppendsWithCurrentUser()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Session::setCurrentUserId(QStringLiteral("张三"));
    // The window is widened by one second on each side because the stored text has whole-second
    // precision.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ActionLog::write(QStringLiteral("客户业务管理-客户资料"));
    Session::setCurrentUserId(QStringLiteral("Admin"));
    ActionLog::write(QStringLiteral("客户业务管理-客户资料-删除"));
    // The two-argument write stores the given time text as is, so only the first two entries are
    // checked against the clock window below.
    ActionLog::write(QStringLiteral("2001-1-1 8:00:00"), QStringLiteral("系统设置-系统日志"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QList<LogEntry> log = LogService::entries();
    QCOMPARE(log.size(), 3);
    // LogIDs rise in write order, and entries() returns them ascending.
    QVERIFY(log[0].logId < log[1].logId && log[1].logId < log[2].logId);
    QCOMPARE(log[0].userId, QStringLiteral("张三"));
    QCOMPARE(log[0].operate, QStringLiteral("客户业务管理-客户资料"));
    QCOMPARE(log[1].userId, QStringLiteral("Admin"));
    QCOMPARE(log[1].operate, QStringLiteral("客户业务管理-客户资料-删除"));
    QCOMPARE(log[2].dateTime, QStringLiteral("2001-1-1 8:00:00"));
    for (int i = 0; i < 2; ++i) {
        // This format matches timeText(), with unpadded month, day and hour.
        const QDateTime at = QDateTime::fromString(log[i].dateTime, QStringLiteral("yyyy-M-d H:mm:ss"));
        QVERIFY2(at.isValid() && at >= before && at <= after, qPrintable(log[i].dateTime));
    }
}

void TestLog::writeRefusedRowThrows()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Operate holds 200 characters; the row with one more is refused, not cut short.
    QVERIFY_THROWS_EXCEPTION(DbError, ActionLog::write(QString(201, QChar(0x65E5))));
    // A refused write leaves no row behind.
    QCOMPARE(logCount(), 0);
    // A value of exactly 200 characters is stored whole.
    ActionLog::write(QString(200, QChar(0x65E5)));
    QCOMPARE(LogService::entries().constFirst().operate, QString(200, QChar(0x65E5)));
}

void TestLog::clearLeavesLogEmpty_data()
{
    QTest::addColumn<int>("entriesBefore");
    QTest::newRow("already empty") << 0;
    QTest::newRow("with entries") << 5;
}

void TestLog::clearLeavesLogEmpty()
{
    QFETCH(int, entriesBefore);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    for (int i = 0; i < entriesBefore; ++i)
        ActionLog::write(QStringLiteral("工具-公告板"));
    QCOMPARE(logCount(), entriesBefore);
    // The clear command's own line comes first and goes with the rest.
    ActionLog::write(QStringLiteral("系统设置-系统日志-清空日志"));
    // clear() removes every row, including the entry written just before it.
    LogService::clear();
    QCOMPARE(logCount(), 0);
    QVERIFY(LogService::entries().isEmpty());
    // The log goes on working afterwards.
    ActionLog::write(QStringLiteral("系统设置-系统日志"));
    QCOMPARE(LogService::entries().size(), 1);
}

void TestLog::modelShowsLogInOrder()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    LogModel model;
    // The tester checks the model's consistency on each change and reports problems as QtTest
    // failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Row counts are checked only after reload(), which picks up the rows written since.
    model.reload();
    QCOMPARE(model.rowCount(), 0);
    ActionLog::write(QStringLiteral("2004-3-5 9:05:03"), QStringLiteral("工具-日历"));
    ActionLog::write(QStringLiteral("2004-3-5 9:06:00"), QStringLiteral("工具-计算器"));
    model.reload();
    QCOMPARE(model.rowCount(), 2);
    // The four columns hold logId, dateTime, userId and operate, as the index checks below show.
    QCOMPARE(model.columnCount(), 4);
    const QStringList headers{"日志编号", "操作时间", "操作员", "操作内容"};
    for (int c = 0; c < 4; ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers[c]);
    const QList<LogEntry> log = LogService::entries();
    QCOMPARE(model.index(1, 0).data().toLongLong(), log[1].logId);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("2004-3-5 9:05:03"));
    // Without a setCurrentUserId() call, the environment's current user is Admin.
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("Admin"));
    QCOMPARE(model.index(1, 3).data().toString(), QStringLiteral("工具-计算器"));
    // No cell is editable.
    QVERIFY(!(model.flags(model.index(0, 3)) & Qt::ItemIsEditable));
}

void TestLog::exportIntoFreshFile()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    ActionLog::write(QStringLiteral("2004-3-5 9:05:03"), QStringLiteral("系统设置-系统日志"));
    ActionLog::write(QStringLiteral("2004-3-5 9:05:10"), QStringLiteral("系统设置-系统日志-保存日志"));
    const QList<LogEntry> log = LogService::entries();
    const QString path = env.appDir() + QStringLiteral("Log/log.ini");

    // exportIni() returns an empty string on success and an error text on failure.
    QCOMPARE(LogService::exportIni(path), QString());

    // A new file gets a [LogFile] header and one LogID=time user action line per entry, separated
    // by single spaces, with CRLF endings and no BOM.
    const QByteArray expected = "[LogFile]\r\n"
                                + QByteArray::number(log[0].logId) + "=2004-3-5 9:05:03 Admin 系统设置-系统日志\r\n"
                                + QByteArray::number(log[1].logId) + "=2004-3-5 9:05:10 Admin 系统设置-系统日志-保存日志\r\n";
    QCOMPARE(readAll(path), expected);
}

void TestLog::exportKeepsExistingContent_data()
{
    // %1 stands for the first entry's LogID, which the file already holds with an old value.
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("CRLF, section in the middle")
        << QByteArray("; kept by hand\r\n[Other]\r\nname=张三\r\n\r\n[LogFile]\r\n%1=old value\r\nzz=keep me\r\n\r\n[Tail]\r\nx=1\r\n");
    QTest::newRow("LF, no final line break")
        << QByteArray("[LogFile]\n# note\n%1=old value\n[Tail]\nx=1");
    QTest::newRow("UTF-8 BOM, no LogFile section")
        << QByteArray("\xEF\xBB\xBF[Other]\r\nname=张三");
    QTest::newRow("section named in other case, spaces around the key")
        << QByteArray("[logfile]\r\n  %1 = old value\r\n");
    // These bytes are not valid UTF-8 and must still come through unchanged.
    QTest::newRow("bytes in another encoding")
        << QByteArray("[Other]\r\nname=\xD5\xC5\xC8\xFD\r\n[LogFile]\r\n%1=old value\r\n");
}

void TestLog::exportKeepsExistingContent()
{
    QFETCH(QByteArray, before);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    ActionLog::write(QStringLiteral("系统设置-系统日志"));
    ActionLog::write(QStringLiteral("系统设置-系统日志-保存日志"));
    const qint64 first = LogService::entries().first().logId;
    const QString path = env.appDir() + QStringLiteral("Log/log.ini");
    // replace() changes before in place; original keeps the result with the real LogID.
    const QByteArray original = before.replace("%1", QByteArray::number(first));
    writeAll(path, original);

    // Exporting twice, with a new entry in between, checks that a rewrite replaces existing keys
    // instead of adding copies and appends the new key.
    QCOMPARE(LogService::exportIni(path), QString());
    ActionLog::write(QStringLiteral("系统设置-系统日志-保存日志"));
    QCOMPARE(LogService::exportIni(path), QString());

    const QByteArray after = readAll(path);
    const QList<LogEntry> log = LogService::entries();
    QCOMPARE(log.size(), 3);
    IniFile ini;
    ini.parse(after);
    for (const LogEntry &e : log) {
        // A key must appear exactly once, even where the old file spelled it with padding.
        QCOMPARE(keyLines(after, e.logId), 1);
        QCOMPARE(ini.value(QStringLiteral("LogFile"), QString::number(e.logId)), LogService::exportValue(e));
    }
    QVERIFY(!after.contains("old value"));

    // Every other line of the old file is still there, byte for byte and in its order.
    QList<QByteArray> oldLines = original.split('\n');
    QList<QByteArray> newLines = after.split('\n');
    // A leading BOM must survive the rewrite.
    if (original.startsWith("\xEF\xBB\xBF"))
        QVERIFY(after.startsWith("\xEF\xBB\xBF"));
    qsizetype at = 0;
    for (QByteArray line : oldLines) {
        if (line.contains("old value"))
            continue;
        // The CR is stripped so an old CRLF line matches a new line with or without it.
        if (line.endsWith('\r'))
            line.chop(1);
        // The search only moves forward, so each old line must be found after the previous one;
        // this proves the order is kept.
        while (at < newLines.size() && newLines[at] != line && newLines[at] != line + '\r')
            ++at;
        QVERIFY2(at < newLines.size(), line.constData());
        ++at;
    }
    // The exported keys are in the LogFile section, not in whatever section happens to be last.
    if (original.contains("[Tail]"))
        QVERIFY(after.indexOf(QByteArray::number(log.last().logId) + '=') < after.indexOf("[Tail]"));
    // With a "gone" default, [Tail] and its value must still exist wherever the old file had them.
    QCOMPARE(ini.value(QStringLiteral("Tail"), QStringLiteral("x"), QStringLiteral("gone")),
             original.contains("[Tail]") ? QStringLiteral("1") : QStringLiteral("gone"));
    // The file's line ending style is kept.
    const bool crlf = original.contains("\r\n");
    // CRLF files must have a CR before every LF; LF-only files must have none.
    QCOMPARE(after.count("\r\n"), crlf ? after.count('\n') : 0);
}

void TestLog::exportEscapesLineBreakingText_data()
{
    QTest::addColumn<QString>("operate");
    QTest::newRow("CR LF") << QStringLiteral("第一行\r\n第二行");
    QTest::newRow("lone LF and CR") << QStringLiteral("a\nb\rc");
    // Existing backslashes and text that looks like escapes must round-trip unchanged, so the
    // writer has to escape the backslash itself.
    QTest::newRow("backslashes") << QStringLiteral("C:\\new\\table\\\\n\\");
    QTest::newRow("escape look-alikes") << QStringLiteral("\\u0020 \\n \\r");
    QTest::newRow("tab, vertical tab, form feed") << QStringLiteral("a\tb\vc\fd");
    QTest::newRow("unicode line separators") << QStringLiteral("a\u2028b\u2029c\u0085d");
    QTest::newRow("trailing spaces") << QStringLiteral("结束  ");
    QTest::newRow("empty action") << QString();
    QTest::newRow("INI punctuation") << QStringLiteral("[LogFile]; # a=b ]");
}

void TestLog::exportEscapesLineBreakingText()
{
    QFETCH(QString, operate);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    ActionLog::write(QStringLiteral("2004-3-5 9:05:03"), QStringLiteral("工具-日历"));
    // The tricky action sits between two plain entries, so any break that leaked through would
    // push the next key off its line.
    ActionLog::write(QStringLiteral("2004-3-5 9:05:04"), operate);
    ActionLog::write(QStringLiteral("2004-3-5 9:05:05"), QStringLiteral("工具-计算器"));
    const QList<LogEntry> log = LogService::entries();
    QCOMPARE(log[1].operate, operate);
    const QString path = env.appDir() + QStringLiteral("Log/log.ini");

    QCOMPARE(LogService::exportIni(path), QString());

    const QByteArray data = readAll(path);
    const QStringList lines = physicalLines(data);
    // The file must have exactly the header plus one line per entry under every break that
    // physicalLines() knows, so each such character in an action must be written escaped.
    QCOMPARE(lines.size(), 1 + log.size());
    QCOMPARE(lines[0], QStringLiteral("[LogFile]"));
    for (int i = 0; i < log.size(); ++i) {
        QVERIFY2(lines[i + 1].startsWith(QString::number(log[i].logId) + QLatin1Char('=')), qPrintable(lines[i + 1]));
        // A line equal to its trimmed form has no outer whitespace, so trailing spaces in an
        // action must be escaped as well.
        QCOMPARE(lines[i + 1], lines[i + 1].trimmed()); // nothing a reader would trim away
    }
    IniFile ini;
    ini.parse(data);
    for (const LogEntry &e : log)
        QCOMPARE(ini.value(QStringLiteral("LogFile"), QString::number(e.logId)), LogService::exportValue(e));
}

void TestLog::exportFailureLeavesNoFile_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("folder missing") << QStringLiteral("Log/missing/log.ini");
    // Here the target path names an existing folder, so no file can be written there.
    QTest::newRow("path is a folder") << QStringLiteral("Log");
}

void TestLog::exportFailureLeavesNoFile()
{
    QFETCH(QString, relativePath);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    ActionLog::write(QStringLiteral("系统设置-系统日志-保存日志"));
    const QString path = env.appDir() + relativePath;
    const bool wasDir = QFileInfo(path).isDir();

    const QString error = LogService::exportIni(path);

    QVERIFY(!error.isEmpty());
    // The error text must name the path that failed.
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(QFileInfo(path).isDir(), wasDir);
    // After the failure, the path is still a folder if it was one; otherwise nothing was created.
    QVERIFY(QFileInfo(path).isDir() || !QFileInfo::exists(path));
}

void TestLog::iniMatchesNamesWithoutCaseAndDropsDuplicates()
{
    IniFile ini;
    // Section and key names match regardless of case, so [Log] and [LOG] count as one section and
    // Key and key as one key.
    ini.parse("[Log]\r\nKey=1\r\n[LOG]\r\nkey=2\r\nother=3\r\n");
    QVERIFY(ini.setValue(QStringLiteral("log"), QStringLiteral("KEY"), QStringLiteral("new")));
    // One key, where it first stood; the later copy (which a reader would never see) is gone.
    QCOMPARE(ini.toBytes(), QByteArray("[Log]\r\nKEY=new\r\n[LOG]\r\nother=3\r\n"));
    QCOMPARE(ini.value(QStringLiteral("LOG"), QStringLiteral("key")), QStringLiteral("new"));
    // keys() keeps each key's stored spelling: KEY as set, other as it stood in [LOG].
    QCOMPARE(ini.keys(QStringLiteral("Log")), QStringList({"KEY", "other"}));
}

void TestLog::iniRefusesNamesThatBreakLines_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty key") << "S" << "";
    QTest::newRow("key with =") << "S" << "a=b";
    QTest::newRow("key with line feed") << "S" << "a\nb";
    QTest::newRow("key starting like a section") << "S" << "[a";
    QTest::newRow("key starting like a comment") << "S" << ";a";
    QTest::newRow("key with outer space") << "S" << " a";
    QTest::newRow("section with ]") << "a]b" << "k";
    // Each name here would break the line-based format if it were written.
    QTest::newRow("section with CR") << "a\rb" << "k";
}

void TestLog::iniRefusesNamesThatBreakLines()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    IniFile ini;
    const QByteArray before("[S]\r\nk=1\r\n");
    ini.parse(before);
    // setValues() is all-or-nothing: the valid "ok" pair is refused along with the bad one, and
    // the bytes stay as parsed.
    QVERIFY(!ini.setValues(section, {{QStringLiteral("ok"), QStringLiteral("v")}, {key, QStringLiteral("v")}}));
    QCOMPARE(ini.toBytes(), before);
}

void TestLog::iniUnescapeKeepsForeignBackslashes()
{
    // Text written by tools that do not escape: only our own escapes are undone.
    QCOMPARE(IniFile::unescape(QStringLiteral("C:\\Data\\x \\u12 \\uZZZZ end\\")),
             QStringLiteral("C:\\Data\\x \\u12 \\uZZZZ end\\"));
    QCOMPARE(IniFile::unescape(QStringLiteral("\\u4e2d\\\\n")), QStringLiteral("中\\n"));
}

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
