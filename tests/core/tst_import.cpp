// QXR_BOTH_ENGINES
#include "TestEnv.h"

#include "db/Database.h"
#include "db/Sql.h"
#include "duplicates/DuplicateIndex.h"
#include "importing/CsvReader.h"
#include "importing/ImportMapping.h"
#include "importing/Importer.h"
#include "importing/RowChecker.h"
#include "importing/TableReader.h"
#include "maintenance/FileArea.h"
#include "search/SearchIndex.h"
#include "session/Session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <xlsxwriter.h>

using Rows = QList<QStringList>;
// Registers the list of rows as a metatype so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Rows)

namespace {

// The customer header in the order row() fills it: code, name, industry, source, level, state,
// creation date, salesperson and address.
const QStringList kHeader = {QStringLiteral("客户代码"), QStringLiteral("客户名称"), QStringLiteral("行业类别"),
                             QStringLiteral("客户来源"), QStringLiteral("客户级别"), QStringLiteral("客户状态"),
                             QStringLiteral("建档日期"), QStringLiteral("业务员"), QStringLiteral("地址")};

// One customer row whose defaults match the seeded lists (V1, O1, L1, S1), so a row is valid
// unless a test overrides a cell; the salesperson is empty by default.
QStringList row(const QString &code, const QString &name, const QString &vocation = QStringLiteral("V1"),
                const QString &date = QStringLiteral("2024-03-05"), const QString &operater = QString())
{
    return {code, name, vocation, QStringLiteral("O1"), QStringLiteral("L1"), QStringLiteral("S1"), date, operater,
            QStringLiteral("北京市海淀区")};
}

// Quotes a cell only when it holds the separator, a quote or a line break, doubling inner quotes:
// he said "hi" becomes "he said ""hi""". Each line ends with CRLF.
QByteArray csvLine(const QStringList &cells, QChar sep = QLatin1Char(','))
{
    QStringList out;
    for (const QString &c : cells)
        out << (c.contains(sep) || c.contains(QLatin1Char('"')) || c.contains(QLatin1Char('\n'))
                    ? QLatin1Char('"') + QString(c).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"')
                    : c);
    return out.join(sep).toUtf8() + "\r\n";
}

// The table as a CSV file in the encoding given ("UTF-8", "UTF-8-BOM", "GB18030").
QString writeCsv(const QString &path, const QStringList &header, const Rows &rows, const QString &encoding)
{
    QString text;
    // Built as text first so the same table can be encoded either as GB18030 or as UTF-8.
    for (const QStringList &r : QList<QStringList>{header} + rows)
        text += QString::fromUtf8(csvLine(r));
    QByteArray bytes;
    if (encoding == QLatin1String("GB18030")) {
        QStringEncoder e("GB18030");
        bytes = e(text);
    } else {
        // EF BB BF is the UTF-8 byte order mark.
        bytes = (encoding == QLatin1String("UTF-8-BOM") ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The table as a workbook; its data go to the second sheet when `secondSheet`. Cells of the
// "建档日期" column that hold an ISO date become real date cells, as Excel keeps them.
QString writeXlsx(const QString &path, const QStringList &header, const Rows &rows, bool secondSheet = false)
{
    // encodeName gives the path in the file system's encoding, as the C library expects.
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    // With secondSheet a notes sheet comes first, so the data sheet is index 1.
    if (secondSheet) {
        lxw_worksheet *notes = workbook_add_worksheet(wb, "说明");
        worksheet_write_string(notes, 0, 0, "这一页不是数据", nullptr);
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, "客户");
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    // -1 when the header lacks the date column, so no cell is written as a date then.
    const int dateCol = int(header.indexOf(QStringLiteral("建档日期")));
    for (int c = 0; c < header.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), header.at(c).toUtf8().constData(), nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString &v = rows.at(r).at(c);
            const QDate d = QDate::fromString(v, Qt::ISODate);
            // Only valid ISO dates in the date column become date cells; 2024-13-45 fails QDate
            // and stays a string, so the importer's own date check sees it.
            if (c == dateCol && d.isValid()) {
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                // Row 0 holds the header, so data row r goes to sheet row r + 1.
                worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c), &dt, dateFormat);
            } else if (!v.isEmpty()) {
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toUtf8().constData(), nullptr);
            }
        }
    }
    workbook_close(wb);
    return path;
}

// Reads rows until next() returns false; serves CSV readers and workbook readers alike.
Rows readAll(TableReader &reader)
{
    Rows out;
    QStringList cells;
    while (reader.next(&cells))
        out << cells;
    return out;
}

void seedLists()
{
    // Each list pairs a code with a name; rows refer to entries by either one, as G2's industry
    // 服务业 resolving to V2 shows.
    const QList<QPair<QString, QStringList>> lists = {
        {QStringLiteral("INSERT INTO tblVocation (VocationId, VocationName) VALUES (:c, :n)"), {"V1", "制造业", "V2", "服务业"}},
        {QStringLiteral("INSERT INTO tblCustOrigin (OriginID, OriginName) VALUES (:c, :n)"), {"O1", "展会", "O2", "介绍"}},
        {QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName) VALUES (:c, :n)"), {"L1", "重要", "L2", "一般"}},
        {QStringLiteral("INSERT INTO tblCustState (StateID, StateName) VALUES (:c, :n)"), {"S1", "正常", "S2", "暂停"}},
        // Two salespeople of one name: only their codes tell them apart.
        {QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES (:c, :n)"), {"P1", "张三", "P2", "李四", "P3", "李四"}},
    };
    for (const auto &[sql, pairs] : lists)
        for (int i = 0; i < pairs.size(); i += 2)
            Sql::exec(sql, {{QStringLiteral("c"), pairs.at(i)}, {QStringLiteral("n"), pairs.at(i + 1)}});
    // The stored customers belong to user u9, so the tests count the import's own rows by SUser =
    // 'u1'. C-OLD gives a taken code and a contact's customer; the two twins share a name so a
    // lookup by that name is ambiguous.
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('C-OLD', '老客户', 'u9')"));
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('C-TWIN1', '同名公司', 'u9')"));
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('C-TWIN2', '同名公司', 'u9')"));
}

// First column of every result row, as strings.
QStringList column(const QString &sql)
{
    QStringList out;
    QSqlQuery q = Sql::exec(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Runs one import the way the dialog does: open the sheet, take its first row as the header, let
// the mapping propose fields from it, then run. An open failure comes back as a Result that
// carries only the error.
Importer::Result import(const QString &path, ImportFields::Kind kind, Importer::Policy policy,
                        const Importer::Progress &progress = {}, int sheet = 0, bool dryRun = false)
{
    QString error;
    std::unique_ptr<TableReader> reader = TableReader::open(path, sheet, &error);
    if (!reader) {
        Importer::Result r;
        r.error = error;
        return r;
    }
    QStringList header;
    // The header row is consumed here, so Importer::run starts at the first data row.
    reader->next(&header);
    ImportMapping mapping(kind, header);
    mapping.propose();
    Importer::Options options;
    options.policy = policy;
    options.dryRun = dryRun;
    // The same user that init sets as the session's current user.
    options.userId = QStringLiteral("u1");
    return Importer::run(*reader, mapping, options, progress);
}

QStringList logLines()
{
    // Log entries in the order they were written.
    return column(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void csvReading_data();
    void csvReading();
    void xlsxReading();
    void mappingFromHeader();
    void mappingRememberedAndFromFile();

    void customerRows_data();
    void customerRows();
    void allOrNothingStoresNothing();
    void cancelRollsBack_data();
    void cancelRollsBack();
    void likelyDuplicatesListed_data();
    void likelyDuplicatesListed();
    void contactRows();
    void bulkMatchesRowByRow_data();
    void bulkMatchesRowByRow();
    void commandLine();
    void olderDatabaseGivesAdministratorsTheRight();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<QTemporaryDir> m_files;
};

void TestImport::init()
{
    // Each test gets a new database environment and a new folder for its files.
    m_env = std::make_unique<TestEnv>();
    m_files = std::make_unique<QTemporaryDir>();
    QXR_REQUIRE_ENV(*m_env);
    Session::setCurrentUserId(QStringLiteral("u1"));
    // Today is fixed so date handling does not depend on the day the test runs.
    Session::setTodayOverride(QDate(2026, 6, 1));
    seedLists();
}

void TestImport::cleanup()
{
    m_env.reset();
    // Clears the override so later tests see the real day again.
    Session::setTodayOverride(QDate());
}

void TestImport::csvReading_data()
{
    // Each case gives raw bytes, the encoding and delimiter the reader must detect from them, and
    // the rows it must yield.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<Rows>("rows");

    const Rows plain = {{"代码", "名称"}, {"A1", "北京测试"}};
    QStringEncoder gbk("GB18030");
    QTest::newRow("UTF-8") << QByteArray("代码,名称\nA1,北京测试\n") << "UTF-8" << "," << plain;
    QTest::newRow("UTF-8 with BOM, CRLF") << QByteArray("\xEF\xBB\xBF代码,名称\r\nA1,北京测试\r\n") << "UTF-8" << "," << plain;
    QTest::newRow("GBK") << QByteArray(gbk(QStringLiteral("代码,名称\r\nA1,北京测试\r\n"))) << "GB18030" << "," << plain;
    // The string's UTF-16 code units copied raw after the BOM FF FE; size() counts units, so the
    // byte length is twice it.
    QTest::newRow("UTF-16 with BOM, tab")
        << (QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(QStringLiteral("代码\t名称\nA1\t北京测试").utf16()),
                                                 2 * QStringLiteral("代码\t名称\nA1\t北京测试").size()))
        << "UTF-16" << "\t" << plain;
    // Semicolons appear between cells and commas only inside them, so the reader must choose the
    // semicolon.
    QTest::newRow("semicolon, commas inside") << QByteArray("a;b\n1,5;x,y\n") << "UTF-8" << ";" << Rows{{"a", "b"}, {"1,5", "x,y"}};
    // An empty line and a line of only separators are both skipped as blank, while a row with one
    // value keeps its empty cells.
    QTest::newRow("quoted delimiter, quote, line break, blank line skipped")
        << QByteArray("a,b,c\n\"x,1\",\"he said \"\"hi\"\"\",\"two\nlines\"\n\n,,\nlast,,\n") << "UTF-8" << ","
        << Rows{{"a", "b", "c"}, {"x,1", "he said \"hi\"", "two\nlines"}, {"last", "", ""}};
    // The last line is read even though no line end follows it.
    QTest::newRow("no line end at the end") << QByteArray("a,b\n1,2") << "UTF-8" << "," << Rows{{"a", "b"}, {"1", "2"}};
}

void TestImport::csvReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, delimiter);
    QFETCH(Rows, rows);
    CsvReader reader;
    reader.setData(bytes);
    QCOMPARE(reader.encoding(), encoding);
    QCOMPARE(QString(reader.delimiter()), delimiter);
    QCOMPARE(readAll(reader), rows);
}

void TestImport::xlsxReading()
{
    // The second row leaves every cell but the first two and the date empty, so the writer skips
    // those cells.
    const Rows data = {row("X1", "甲公司"), {"X2", "乙公司", "", "", "", "", "2024-12-31", "", ""}};
    const QString path = writeXlsx(m_files->filePath("two.xlsx"), kHeader, data, true);
    QStringList names;
    QString error;
    QVERIFY2(TableReader::sheetNames(path, &names, &error), qPrintable(error));
    // Sheets are listed in workbook order, the notes sheet first.
    QCOMPARE(names, (QStringList{"说明", "客户"}));

    std::unique_ptr<TableReader> first = TableReader::open(path, 0, &error);
    QVERIFY2(first, qPrintable(error));
    // Sheet 0 is the notes sheet with its single cell.
    QCOMPARE(readAll(*first), (Rows{{"这一页不是数据"}}));

    std::unique_ptr<TableReader> second = TableReader::open(path, 1, &error);
    QVERIFY2(second, qPrintable(error));
    const Rows got = readAll(*second);
    // The header plus the two data rows.
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.at(0), kHeader);
    QCOMPARE(got.at(1), data.at(0));
    // Empty cells between filled ones keep their places; a date cell reads as its day.
    QCOMPARE(got.at(2).mid(0, 7), data.at(1).mid(0, 7));
    // lineNumber counts the header too, so after three rows it is 3.
    QCOMPARE(second->lineNumber(), 3);

    // Index 2 is past the two sheets; the message names the sheet by its 1-based number, 3.
    QVERIFY(!TableReader::open(path, 2, &error));
    QVERIFY(error.contains(QStringLiteral("第 3 个工作表")));
    QFile junk(m_files->filePath("junk.xlsx"));
    junk.open(QIODevice::WriteOnly);
    // Starts with the zip signature but is no zip, so opening must fail with a message.
    junk.write("PK\x03\x04 not really a zip");
    junk.close();
    QVERIFY(!TableReader::open(junk.fileName(), 0, &error));
    QVERIFY(!error.isEmpty());
}

void TestImport::mappingFromHeader()
{
    // Headers match loosely: a trailing full-width colon and surrounding spaces are ignored, 行业类型
    // and the English CreateDate find their fields, and an unknown header maps to nothing.
    ImportMapping m(ImportFields::Kind::Customers,
                    {"客户代码：", " 客户名称 ", "行业类型", "CreateDate", "不认识", "主要联系人", "Email", "客户编号"});
    m.propose();
    const QList<ImportFields::Field> &f = ImportFields::fields(ImportFields::Kind::Customers);
    QStringList mapped;
    for (int c = 0; c < m.columnCount(); ++c)
        mapped << (m.fieldOf(c) >= 0 ? f.at(m.fieldOf(c)).column : QString());
    // A second column naming the code field does not take it from the first.
    QCOMPARE(mapped, (QStringList{"CustId", "CustName", "VocationID", "CreateDate", "", "MainLinkman", "Email", ""}));
    // The required fields that no column supplies.
    QCOMPARE(m.missingRequired(), (QStringList{"客户来源", "客户级别", "客户状态"}));

    // Giving a field to another column takes it from the column that had it.
    m.setField(7, m.fieldOf(0)); // the user moves the code to the other column
    QCOMPARE(m.fieldOf(0), -1);
    QCOMPARE(f.at(m.fieldOf(7)).column, QStringLiteral("CustId"));
}

void TestImport::mappingRememberedAndFromFile()
{
    const QStringList header = {"编号", "公司", "行业"};
    ImportMapping m(ImportFields::Kind::Customers, header);
    m.propose();
    // Nothing is remembered yet for this header, so restore fails and the proposal stays.
    QVERIFY(!m.restore());
    m.setField(0, ImportFields::indexOf(ImportFields::Kind::Customers, "CustId"));
    // indexOf accepts either a column name or a header label.
    m.setField(1, ImportFields::indexOf(ImportFields::Kind::Customers, "客户名称"));
    m.setField(2, -1); // the header proposed the industry; the user left it out
    m.remember();

    // The header differs by a trailing space yet counts as the same layout.
    ImportMapping again(ImportFields::Kind::Customers, {"编号 ", "公司", "行业"}); // the same layout
    QVERIFY(again.restore());
    QCOMPARE(again.fieldOf(0), ImportFields::indexOf(ImportFields::Kind::Customers, "CustId"));
    QCOMPARE(again.fieldOf(2), -1); // remembered, not proposed again
    ImportMapping contacts(ImportFields::Kind::Contacts, header);
    // What is remembered is kept per kind, so contacts with the same header restore nothing.
    QVERIFY(!contacts.restore());

    QFile file(m_files->filePath("map.txt"));
    file.open(QIODevice::WriteOnly);
    // A mapping file: # starts a comment, each line is header=field, and an empty field unmaps
    // that column; columns not listed keep their field.
    file.write("# mine\n行业=行业类别\n公司=\n");
    file.close();
    QString error;
    QVERIFY2(again.readFile(file.fileName(), &error), qPrintable(error));
    QCOMPARE(again.fieldOf(0), ImportFields::indexOf(ImportFields::Kind::Customers, "CustId")); // unlisted: kept
    QCOMPARE(again.fieldOf(1), -1);
    QCOMPARE(again.fieldOf(2), ImportFields::indexOf(ImportFields::Kind::Customers, "VocationID"));

    file.open(QIODevice::WriteOnly);
    // An unknown field fails the whole file, and the message names the offending line.
    file.write("行业=没有这个字段\n");
    file.close();
    QVERIFY(!again.readFile(file.fileName(), &error));
    QVERIFY2(error.contains(QStringLiteral("第 1 行")), qPrintable(error));
}

void TestImport::customerRows_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("CSV UTF-8") << "UTF-8";
    QTest::newRow("CSV UTF-8 with BOM") << "UTF-8-BOM";
    QTest::newRow("CSV GBK") << "GB18030";
    QTest::newRow("XLSX") << "xlsx";
}

// Good rows by code and by name, and one bad row per rule, each refused with its reason.
void TestImport::customerRows()
{
    QFETCH(QString, format);
    struct Bad {
        QStringList cells;
        QString reason;
    };
    // Fifty CJK characters: the limit counts characters, so this fits and one more is refused with
    // the count 51.
    const QString fifty = QString(50, QChar(0x4E2D));
    const QList<Bad> bad = {
        {row("B1", ""), QStringLiteral("客户名称：请输入客户名称！")},
        {row("", "无代码"), QStringLiteral("客户代码：请输入客户简称！")},
        {row("B3", "日期空", "V1", ""), QStringLiteral("建档日期：请输入客户建档日期！")},
        {row("B4", "坏行业", "不存在"), QStringLiteral("行业类别：没有代码或名称为“不存在”的行业类别")},
        {row("B5", fifty + QStringLiteral("长")), QStringLiteral("客户名称：超过 50 个字符（共 51 个）")},
        {row("B6", "坏日期", "V1", "2024-13-45"), QStringLiteral("建档日期：“2024-13-45”不是有效的日期")},
        {row("C-OLD", "已有"), QStringLiteral("客户代码：对不起，该客户代码已存在！")},
        {row("G1", "重复"), QStringLiteral("客户代码：与第 2 行重复")},
        {row("B9", "同名业务员", "V1", "2024-03-05", "李四"), QStringLiteral("业务员：名称为“李四”的业务员不止一个，请填写代码")},
    };
    // The two good rows: G1 names its salesperson by code P2, G2 by the unique name 张三, which
    // resolves to P1, and G2 gives its industry by name, which resolves to V2.
    Rows rows = {row("G1", "北京测试有限公司", "V1", "2024-03-05", "P2"),
                 row("G2", fifty, "服务业", "2024-03-06", "张三")};
    for (const Bad &b : bad)
        rows << b.cells;
    const QString path = format == QLatin1String("xlsx") ? writeXlsx(m_files->filePath("c.xlsx"), kHeader, rows)
                                                         : writeCsv(m_files->filePath("c.csv"), kHeader, rows, format);

    const Importer::Result r = import(path, ImportFields::Kind::Customers, Importer::Policy::SkipBad);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    // rows counts every data row read, good and bad.
    QCOMPARE(r.rows, rows.size());
    QStringList reasons;
    QList<qint64> lines;
    for (const Importer::Refusal &f : r.refusals) {
        reasons << f.reason;
        lines << f.line;
    }
    QStringList expected;
    QList<qint64> expectedLines;
    for (int i = 0; i < bad.size(); ++i) {
        expected << bad.at(i).reason;
        expectedLines << 4 + i; // header, two good rows
    }
    QCOMPARE(reasons, expected);
    QCOMPARE(lines, expectedLines);
    // A refusal keeps the row's cells as read from the file.
    QCOMPARE(r.refusals.first().cells.mid(0, 2), (QStringList{"B1", ""}));
    QCOMPARE(r.imported, 2);

    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustId, CustName, VocationID, OriginID, LevelID, StateId, CreateDate, "
                                           "OperaterID, Address, SUser FROM tblCustomers WHERE SUser = 'u1' ORDER BY CustId"));
    QStringList stored;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < 10; ++i)
            cells << (i == 6 ? q.value(i).toDate().toString(Qt::ISODate) : q.value(i).toString());
        stored << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(stored, (QStringList{"G1|北京测试有限公司|V1|O1|L1|S1|2024-03-05|P2|北京市海淀区|u1",
                                  "G2|" + fifty + "|V2|O1|L1|S1|2024-03-06|P1|北京市海淀区|u1"}));
    // The record folders, as the editor makes them on saving; none for refused rows.
    QVERIFY(QDir(FileArea::customerFolder("G1")).exists());
    QVERIFY(QDir(FileArea::customerFolder("G2")).exists());
    QVERIFY(!QDir(FileArea::customerFolder("B1")).exists());
    // 11 rows read are the 2 good rows and the 9 bad ones.
    QCOMPARE(logLines(), QStringList{"系统设置-数据导入-导入客户：读入 11 行，导入 2 行，拒绝 9 行"});

    // The report keeps the file's own cells beside the reason, readable as CSV again.
    const QString report = m_files->filePath("refused.csv");
    QString error;
    QVERIFY2(Importer::saveRefusals(report, kHeader, r.refusals, &error), qPrintable(error));
    CsvReader back;
    QVERIFY(back.load(report, &error));
    const Rows saved = readAll(back);
    // A header row plus one row per refusal.
    QCOMPARE(saved.size(), bad.size() + 1);
    // The report's columns are the line number and the reason, then the file's own header.
    QCOMPARE(saved.at(0), QStringList({"行号", "原因"}) + kHeader);
    QCOMPARE(saved.at(4), QStringList({"7", bad.at(3).reason}) + bad.at(3).cells);
}

void TestImport::allOrNothingStoresNothing()
{
    const Rows rows = {row("A1", "好一"), row("A2", ""), row("A3", "好三")};
    const QString path = writeCsv(m_files->filePath("a.csv"), kHeader, rows, "UTF-8");
    const Importer::Result r = import(path, ImportFields::Kind::Customers, Importer::Policy::AllOrNothing);
    QVERIFY(r.error.isEmpty());
    QVERIFY(r.rolledBack);
    QCOMPARE(r.imported, 0);
    // passed counts rows that passed the checks, though none was stored.
    QCOMPARE(r.passed, 2);
    QCOMPARE(r.refusals.size(), 1);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE SUser = 'u1'")).toInt(), 0);
    // No folder is made for a row whose insert was undone.
    QVERIFY(!QDir(FileArea::customerFolder("A1")).exists());
    QCOMPARE(logLines(), QStringList{"系统设置-数据导入-导入客户：读入 3 行，导入 0 行，拒绝 1 行（有被拒绝的行，全部撤销）"});

    // The same file with the bad row mended goes in whole.
    const Importer::Result ok = import(writeCsv(m_files->filePath("b.csv"), kHeader, {row("A1", "好一"), row("A3", "好三")}, "UTF-8"),
                                       ImportFields::Kind::Customers, Importer::Policy::AllOrNothing);
    QCOMPARE(ok.imported, 2);
    QVERIFY(!ok.rolledBack);
    QCOMPARE(column(QStringLiteral("SELECT CustId FROM tblCustomers WHERE SUser = 'u1' ORDER BY CustId")), (QStringList{"A1", "A3"}));
}

void TestImport::cancelRollsBack_data()
{
    QTest::addColumn<bool>("atTheEnd");
    QTest::addColumn<int>("cancelAt");
    // expectStored -1 skips checking the count inside the transaction, which is only compared at
    // the end.
    QTest::addColumn<int>("expectStored");
    // While reading, the rows read so far wait outside the table; at the end every row is in it.
    QTest::newRow("while reading") << false << 400 << -1;
    QTest::newRow("after the rows are stored") << true << 700 << 700;
}

// Cancel rolls everything back, and the next import of the same file stores it whole.
void TestImport::cancelRollsBack()
{
    QFETCH(bool, atTheEnd);
    QFETCH(int, cancelAt);
    QFETCH(int, expectStored);
    Rows rows;
    for (int i = 0; i < 700; ++i)
        rows << row(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i));
    const QString path = writeCsv(m_files->filePath("many.csv"), kHeader, rows, "UTF-8");
    int stored = -1;
    qint64 seenRows = 0;
    // The callback gets progress in thousandths and the rows read so far, and returning false
    // cancels. It keeps going until n reaches cancelAt and, for the end case, also until progress
    // reaches 1000.
    const Importer::Result r = import(path, ImportFields::Kind::Customers, Importer::Policy::SkipBad, [&](int permille, qint64 n) {
        if (n < cancelAt || (atTheEnd && permille < 1000))
            return true;
        // Read through the importing connection: what is there is inside the transaction.
        stored = Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE SUser = 'u1'")).toInt();
        seenRows = n;
        return false;
    });
    QVERIFY(r.cancelled);
    QVERIFY(r.rolledBack);
    // The importer reports every 200 rows, so a cancel at 400 lands on exactly 400 rows read.
    QCOMPARE(seenRows, cancelAt);
    if (expectStored >= 0)
        QCOMPARE(stored, expectStored);
    QCOMPARE(r.imported, 0);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE SUser = 'u1'")).toInt(), 0);
    // No duplicate keys survive the undo either.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM qxrDupKey WHERE CustID LIKE 'K%'")).toInt(), 0);
    QVERIFY(!QDir(FileArea::customerFolder("K0001")).exists());
    QCOMPARE(logLines(), QStringList{QStringLiteral("系统设置-数据导入-导入客户：读入 %1 行，导入 0 行，拒绝 0 行（已取消，全部撤销）")
                                         .arg(cancelAt)});

    // A cancelled run leaves no code taken, so the same file then stores all 700 rows.
    const Importer::Result again = import(path, ImportFields::Kind::Customers, Importer::Policy::SkipBad);
    QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
    QCOMPARE(again.imported, 700);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE SUser = 'u1'")).toInt(), 700);
}

QStringList dupKeys()
{
    // One line per duplicate key: code, kind and value joined with spaces.
    return column(QStringLiteral("SELECT CustID || ' ' || KeyKind || ' ' || KeyValue FROM qxrDupKey ORDER BY CustID, KeyKind, KeyValue"));
}

void TestImport::likelyDuplicatesListed_data()
{
    QTest::addColumn<bool>("dryRun");
    QTest::newRow("check only (the preview)") << true;
    QTest::newRow("import") << false;
}

// New customers that look like stored ones or like earlier rows of the file are listed with the
// customer they may duplicate, and imported all the same. The keys the import writes in bulk
// are the ones a catch-up makes.
void TestImport::likelyDuplicatesListed()
{
    QFETCH(bool, dryRun);
    // A stored customer with a phone, for D2's differently written number to match.
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, Telephone, SUser) VALUES ('C-TEL', '上海某某', '010-66660000', 'u9')"));
    // A contact stored under a code the file brings: its number counts for that customer.
    Sql::exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, Name, CustID, Mobile, SUser) VALUES ('LX', '早到', 'D3', '13900001111', 'u9')"));
    const QStringList header = kHeader + QStringList{QStringLiteral("公司电话")};
    const auto withPhone = [](const QString &code, const QString &name, const QString &phone) { return row(code, name) << phone; };
    const Rows rows = {withPhone("D1", "北京老客户有限公司", ""),        // 老客户 by name
                       withPhone("D2", "全新公司甲", "+86 10 6666 0000"), // C-TEL by number
                       withPhone("D3", "新星科技", "021-55550000"),
                       withPhone("D4", "新星科技有限公司", ""),          // the row before by name
                       withPhone("D5", "", "021-55550000"),              // refused: no duplicate notice
                       withPhone("D6", "同名公司", "(021) 5555-0000")};  // two stored ones, and D3 by number
    const QString path = writeCsv(m_files->filePath("dup.csv"), header, rows, "UTF-8");
    const Importer::Result r = import(path, ImportFields::Kind::Customers, Importer::Policy::SkipBad, {}, 0, dryRun);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QStringList notices;
    for (const Importer::Refusal &n : r.duplicates)
        notices << QStringLiteral("%1 %2").arg(n.line).arg(n.reason);
    // Phone numbers compare by their digits: +86 10 6666 0000 and 010-66660000 both come out as
    // 1066660000. Names match though one carries extra words around the other, as D1 and D4 show.
    // D5 is refused and so gets no notice, though its number matches D3's.
    QCOMPARE(notices, (QStringList{"2 可能重复：C-OLD 老客户（名称相同）",
                                   "3 可能重复：C-TEL 上海某某（电话相同：1066660000）",
                                   "5 可能重复：D3 新星科技（第 4 行，名称相同）",
                                   "7 可能重复：C-TWIN1 同名公司（名称相同）；C-TWIN2 同名公司（名称相同）；"
                                   "D3 新星科技（第 4 行，电话相同：2155550000）"}));
    // A notice keeps the row's cells as read, like a refusal.
    QCOMPARE(r.duplicates.first().cells.mid(0, 2), (QStringList{"D1", "北京老客户有限公司"}));
    QCOMPARE(r.refusals.size(), 1);
    // A dry run reports 0 imported yet lists the same refusal and notices as the import.
    QCOMPARE(r.summary(), QStringLiteral("读入 6 行，导入 %1 行，拒绝 1 行，可能重复 4 行").arg(dryRun ? 0 : 5));
    const QStringList imported = column(QStringLiteral("SELECT CustId FROM tblCustomers WHERE SUser = 'u1' ORDER BY CustId"));
    if (dryRun) {
        QVERIFY(imported.isEmpty());
        return;
    }
    QCOMPARE(imported, (QStringList{"D1", "D2", "D3", "D4", "D6"}));
    // Written in bulk: no imported customer left to the catch-up but the one with a contact.
    QCOMPARE(column(QStringLiteral("SELECT CustID FROM qxrDupDirty ORDER BY CustID")), QStringList{"D3"});
    // The index as the catch-up makes it from nothing, for every customer.
    const QStringList bulk = dupKeys();
    QVERIFY(bulk.contains(QStringLiteral("D2 P 1066660000")));
    // Rebuild from nothing: mark every customer, drop all keys and let the catch-up compute them.
    Sql::exec(QStringLiteral("DELETE FROM qxrDupDirty"));
    Sql::exec(QStringLiteral("INSERT INTO qxrDupDirty (CustID) SELECT CustId FROM tblCustomers"));
    Sql::exec(QStringLiteral("DELETE FROM qxrDupKey"));
    DuplicateIndex::catchUp(Database::connection());
    QStringList rebuilt = dupKeys();
    // The one left marked gets its contact's number only from the catch-up.
    QVERIFY(rebuilt.removeOne(QStringLiteral("D3 P 13900001111")));
    QCOMPARE(bulk, rebuilt);
    // The search index's triggers ran for the rows moved in from the staging table.
    QCOMPARE(column(QStringLiteral("SELECT code || ' ' || phone FROM qxrSearch WHERE kind = 'C' AND code LIKE 'D%' AND phone IS NOT NULL ORDER BY code")),
             (QStringList{"D2 +86 10 6666 0000", "D3 021-55550000", "D6 (021) 5555-0000"}));
}

void TestImport::contactRows()
{
    const QStringList header = {"联系人代码", "姓名", "客户", "是否主要联系人", "手机", "特殊纪念日"};
    // 2024年5月1日 is a written-out date the importer stores as 2024-05-01.
    const Rows rows = {
        {"L1", "王五", "C-OLD", "是", "13800138000", "2024年5月1日"},
        {"L2", "赵六", "老客户", "否", "", ""},
        {"L3", "钱七", "同名公司", "", "", ""},
        {"L4", "孙八", "没有的客户", "", "", ""},
        {"L5", "", "C-OLD", "", "", ""},
        {"L6", "周九", "C-OLD", "也许", "", ""},
        {"L7", "吴十", "", "", "", ""},
        {"L1", "再来", "C-OLD", "", "", ""},
    };
    const QString path = writeXlsx(m_files->filePath("contacts.xlsx"), header, rows);
    const Importer::Result r = import(path, ImportFields::Kind::Contacts, Importer::Policy::SkipBad);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QStringList reasons;
    for (const Importer::Refusal &f : r.refusals)
        reasons << QStringLiteral("%1 %2").arg(f.line).arg(f.reason);
    QCOMPARE(reasons, (QStringList{"4 客户名称：名称为“同名公司”的客户不止一个，请填写代码",
                                   "5 客户名称：没有代码或名称为“没有的客户”的客户",
                                   "6 联系人姓名：请输入联系人姓名！",
                                   "7 是否主要联系人：“也许”应为“是”或“否”",
                                   "8 客户名称：请选择输入客户名称！",
                                   "9 联系人代码：与第 2 行重复"}));
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT LinkmanID, CustID, Main, Mobile, SpecialDate, SUser FROM tblLinkmans ORDER BY LinkmanID"));
    QStringList stored;
    while (q.next())
        stored << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(q.value(0).toString(), q.value(1).toString())
                      .arg(SqlDialect::fromDb(q.value(2), ColType::Bool).toBool() ? "true" : "false")
                      .arg(q.value(3).toString(), q.value(4).toDate().toString(Qt::ISODate), q.value(5).toString());
    // L2 found its customer by the name 老客户, stored as C-OLD, and 否 stored false.
    QCOMPARE(stored, (QStringList{"L1|C-OLD|true|13800138000|2024-05-01|u1", "L2|C-OLD|false|||u1"}));
    // A contact import makes its customer's folder as well.
    QVERIFY(QDir(FileArea::customerFolder("C-OLD")).exists());
    QCOMPARE(logLines(), QStringList{"系统设置-数据导入-导入联系人：读入 8 行，导入 2 行，拒绝 6 行"});
}

void TestImport::bulkMatchesRowByRow_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("cancelAt"); // rows read when cancel is pressed; 0 never
    QTest::addColumn<bool>("xlsx");
    // Passed to the importer as it is; the files here hold 8 or 4 rows, so 1 and 5000 lie on
    // either side of their size.
    QTest::addColumn<int>("rebuildIndexesFrom");
    const int customers = int(ImportFields::Kind::Customers), contacts = int(ImportFields::Kind::Contacts);
    const int skip = int(Importer::Policy::SkipBad), all = int(Importer::Policy::AllOrNothing);
    QTest::newRow("customers, skip bad rows") << customers << skip << 0 << false << 5000;
    QTest::newRow("customers, indexes made again") << customers << skip << 0 << false << 1;
    QTest::newRow("customers from a workbook") << customers << skip << 0 << true << 5000;
    QTest::newRow("customers, all or nothing with a bad row") << customers << all << 0 << false << 1;
    // The callback keeps going while permille is below 1000, so the cancel comes at the final
    // report: with 8 rows read, 8 is not below 6.
    QTest::newRow("customers, cancelled") << customers << skip << 6 << false << 1;
    QTest::newRow("contacts, skip bad rows") << contacts << skip << 0 << false << 1;
}

// The bulk way (rows straight into the table, the search and duplicate-mark triggers
// suspended and their rows written once) leaves what the row-by-row way leaves: the rows,
// the search rows with their ids and full-text terms, the duplicate keys and marks, the
// triggers, refusals, notices, folders and log line; and the same again after the catch-ups.
void TestImport::bulkMatchesRowByRow()
{
    QFETCH(int, kind);
    QFETCH(int, policy);
    QFETCH(int, cancelAt);
    QFETCH(bool, xlsx);
    QFETCH(int, rebuildIndexesFrom);
    const bool customers = ImportFields::Kind(kind) == ImportFields::Kind::Customers;
    QStringList header;
    Rows rows;
    QStringList codes;
    if (customers) {
        header = kHeader + QStringList{QStringLiteral("公司电话"), QStringLiteral("Email邮箱")};
        // A customer row with a phone and an email cell after the standard nine.
        const auto r = [](const QString &code, const QString &name, const QString &phone, const QString &mail = QString()) {
            return row(code, name) << phone << mail;
        };
        rows = {r("N1", "北京测试有限公司", "010-12345678", "a@example.com"),
                r("N2", "老客户", "", ""),                      // a stored customer's name
                r("N3", "上海新星", "+86 21 5555 0000"),
                r("N4", "", "021-55550000"),                    // refused
                r("N5", "上海新星有限公司", "(021) 5555-0000"), // an earlier row by name and number
                r("C-OLD", "已有", ""),                         // refused: stored code
                r("N7", "广州某某", "13800138000"),              // a contact was stored under this code
                r("N8", "深圳某某", "0755-8888 0000; 13900001111")};
        for (const QStringList &cells : rows)
            codes << cells.first();
    } else {
        header = {"联系人代码", "姓名", "客户", "手机", "电子邮件"};
        rows = {{"M1", "王五", "C-OLD", "13800138000", "w@example.com"},
                {"M2", "赵六", "老客户", "", ""},
                {"M3", "钱七", "同名公司", "", ""}, // refused
                {"M4", "孙八", "C-TWIN1", "021-55550000", ""}};
        // The customers these contacts refer to, whose folders are checked.
        codes = {"C-OLD", "C-TWIN1", "C-TWIN2"};
    }
    const bool pg = Database::dialect().isPostgres();
    struct State {
        QStringList result, data, search, fullText, keys, marks, schema, folders, log, afterCatchUp;
    };
    // NULL shows as <null> so it stays distinct from an empty string.
    const auto rowsOf = [](const QString &sql) {
        QStringList out;
        QSqlQuery q = Sql::exec(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    };
    const auto searchRows = [&] {
        // On PostgreSQL the id and chars columns are left out and rows are ordered by kind and
        // code instead.
        return rowsOf(pg ? QStringLiteral("SELECT kind, code, owner, name, phone, email, address, pinyin FROM qxrSearch ORDER BY kind, code")
                         : QStringLiteral("SELECT id, kind, code, owner, name, phone, email, address, pinyin, chars FROM qxrSearch ORDER BY id"));
    };
    // Builds a fresh environment, seeds the same data, runs the import in bulk or row by row, and
    // captures everything the import can touch.
    const auto importWith = [&](bool bulk) {
        State st;
        m_env.reset(); // the one connection closes before the next environment opens it
        m_env = std::make_unique<TestEnv>();
        // A failed environment gives an empty State; QXR_REQUIRE_ENV after the call stops the
        // test.
        if (!m_env->ok())
            return st;
        Session::setCurrentUserId(QStringLiteral("u1"));
        seedLists();
        // A contact stored under N7 before the import, so N7 has a number from outside the file.
        Sql::exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, Name, CustID, Mobile, SUser) VALUES ('LX', '早到', 'N7', '13700001111', 'u9')"));
        // Catch up first so any marks found afterwards come from the import.
        DuplicateIndex::catchUp(Database::connection());
        const QString path = xlsx ? writeXlsx(m_files->filePath(bulk ? "bulk.xlsx" : "rows.xlsx"), header, rows)
                                  : writeCsv(m_files->filePath(bulk ? "bulk.csv" : "rows.csv"), header, rows, "UTF-8");
        QString error;
        std::unique_ptr<TableReader> reader = TableReader::open(path, 0, &error);
        QStringList fileHeader;
        reader->next(&fileHeader);
        ImportMapping mapping(ImportFields::Kind(kind), fileHeader);
        mapping.propose();
        Importer::Options options;
        options.policy = Importer::Policy(policy);
        options.userId = QStringLiteral("u1");
        options.bulk = bulk;
        options.rebuildIndexesFrom = rebuildIndexesFrom;
        // The importer asks every 200 rows and at the end; the end is where cancel is tested.
        const Importer::Result r = Importer::run(*reader, mapping, options, [&](int permille, qint64 n) {
            return cancelAt == 0 || permille < 1000 || n < cancelAt;
        });
        // summary, error, imported count and folders, then each refusal and notice with its line.
        st.result << r.summary() << r.error << QString::number(r.imported) << r.folders;
        for (const Importer::Refusal &f : r.refusals)
            st.result << QStringLiteral("refused %1 %2").arg(f.line).arg(f.reason);
        for (const Importer::Refusal &f : r.duplicates)
            st.result << QStringLiteral("duplicate %1 %2").arg(f.line).arg(f.reason);
        st.data = rowsOf(QStringLiteral("SELECT * FROM tblCustomers ORDER BY CustId"))
            + rowsOf(QStringLiteral("SELECT * FROM tblLinkmans ORDER BY LinkmanID"));
        st.search = searchRows();
        if (!pg) {
            // Every term of both full-text indexes at every place, and their own consistency check.
            for (const char *fts : {"qxrSearchFts", "qxrSearchWords"}) {
                // fts5vocab in instance mode lists every term with the row, column and offset
                // where it occurs, so matching output means both indexes hold the same terms at
                // the same places.
                Sql::exec(QStringLiteral("CREATE VIRTUAL TABLE temp.v_%1 USING fts5vocab(main, %1, 'instance')").arg(QLatin1String(fts)));
                // The integrity-check command makes SQLite verify the index against its content
                // and fail the statement if they disagree.
                Sql::exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(QLatin1String(fts)));
                st.fullText += rowsOf(QStringLiteral("SELECT * FROM temp.v_%1 ORDER BY 1, 2, 3, 4").arg(QLatin1String(fts)));
            }
            // Both indexes' config tables are compared as well.
            st.fullText += rowsOf(QStringLiteral("SELECT 'fts', k, v FROM qxrSearchFts_config UNION ALL "
                                                 "SELECT 'words', k, v FROM qxrSearchWords_config ORDER BY 1, 2"));
        }
        st.keys = rowsOf(QStringLiteral("SELECT CustID, KeyKind, KeyValue FROM qxrDupKey ORDER BY 1, 2, 3"));
        st.marks = rowsOf(QStringLiteral("SELECT CustID FROM qxrDupDirty ORDER BY 1"));
        // Indexes and triggers, with each trigger's enabled state on PostgreSQL, so a trigger
        // still suspended after the bulk import would show up in the comparison.
        st.schema = rowsOf(pg ? QStringLiteral("SELECT tablename, indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                               "UNION ALL SELECT c.relname, t.tgname, t.tgenabled::text || ' ' || pg_get_triggerdef(t.oid) "
                                               "FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid WHERE NOT t.tgisinternal ORDER BY 1, 2")
                              : QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"));
        if (!pg) // the connection's own settings again
            st.schema << Sql::scalar(QStringLiteral("PRAGMA journal_mode")).toString() << Sql::scalar(QStringLiteral("PRAGMA cache_size")).toString();
        for (const QString &c : std::as_const(codes))
            if (QDir(FileArea::customerFolder(c)).exists())
                st.folders << c;
        st.log = logLines();
        // What the first search and duplicate look-ups do afterwards.
        SearchIndex::catchUp();
        DuplicateIndex::catchUp(Database::connection());
        // The search rows, keys and marks once the catch-ups have run.
        st.afterCatchUp = searchRows() + rowsOf(QStringLiteral("SELECT CustID, KeyKind, KeyValue FROM qxrDupKey ORDER BY 1, 2, 3"))
            + rowsOf(QStringLiteral("SELECT CustID FROM qxrDupDirty ORDER BY 1"));
        return st;
    };
    // Row by row first; importWith replaces m_env, so the bulk run starts from a fresh database.
    const State rowByRow = importWith(false);
    QXR_REQUIRE_ENV(*m_env);
    const State bulk = importWith(true);
    QXR_REQUIRE_ENV(*m_env);

    QCOMPARE(bulk.result, rowByRow.result);
    QCOMPARE(bulk.data, rowByRow.data);
    QCOMPARE(bulk.search, rowByRow.search);
    QCOMPARE(bulk.fullText, rowByRow.fullText);
    QCOMPARE(bulk.keys, rowByRow.keys);
    QCOMPARE(bulk.marks, rowByRow.marks);
    QCOMPARE(bulk.schema, rowByRow.schema);
    QCOMPARE(bulk.folders, rowByRow.folders);
    QCOMPARE(bulk.log, rowByRow.log);
    QCOMPARE(bulk.afterCatchUp, rowByRow.afterCatchUp);
    // The fixture reaches what it is there for.
    const bool stored = policy == int(Importer::Policy::SkipBad) && cancelAt == 0;
    // 4 seeded rows: the three stored customers and the contact LX.
    QCOMPARE(bulk.data.size(), 4 + (stored ? (customers ? 6 : 3) : 0));
    if (!stored)
        return;
    QVERIFY(bulk.search.size() > 5);
    if (customers) {
        // The second of N8's two numbers, separated by a semicolon in one cell, gets its own key.
        QVERIFY(bulk.keys.contains(QStringLiteral("N8|P|13900001111")));
        QCOMPARE(bulk.marks, QStringList{"N7"}); // its contact's number waits for the catch-up
        // Six stored customers, six folders.
        QCOMPARE(bulk.folders.size(), 6);
        QVERIFY(bulk.result.filter(QStringLiteral("duplicate")).size() >= 2);
        if (!pg)
            QVERIFY(!bulk.fullText.filter(QStringLiteral("北京测")).isEmpty());
    } else {
        // Contacts mark the customers they were added to: C-OLD from M1 and M2, found by name, and
        // C-TWIN1 from M4.
        QCOMPARE(bulk.marks, (QStringList{"C-OLD", "C-TWIN1"}));
    }
}

// The command line once, as a script would run it: a dry run stores nothing, then the import.
void TestImport::commandLine()
{
    // QXR_BIN_DIR says where qxr-cli is; by default it is looked for beside the test binary.
    const QString cli = qEnvironmentVariable("QXR_BIN_DIR", QCoreApplication::applicationDirPath()) + QStringLiteral("/qxr-cli");
    if (!QFileInfo(cli).isExecutable())
        QFAIL(qPrintable(QStringLiteral("qxr-cli not built: ") + cli));
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName) VALUES ('u1', '导入员')"));
    const QString path = writeCsv(m_files->filePath("cli.csv"), kHeader, {row("CL1", "命令行一"), row("CL2", ""), row("CL3", "命令行三")},
                                  "GB18030");
    const auto run = [&](const QStringList &args) {
        QProcess p;
        // --home points the tool at this test's program folder, so it works on the same database.
        p.start(cli, QStringList{"--home", m_env->appDir(), "import", "customers", path, "--user", "u1"} + args);
        p.waitForFinished(60000);
        // Both output streams are read together, so a message is found on either.
        return qMakePair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    const auto dry = run({"--dry-run", "--skip-bad"});
    // A dry run that refused rows exits with 1.
    QCOMPARE(dry.first, 1);
    QVERIFY2(dry.second.contains(QStringLiteral("第 3 行：客户名称：请输入客户名称！")), qPrintable(dry.second));
    QVERIFY2(dry.second.contains(QStringLiteral("检查完毕（未导入）：读入 3 行，通过 2 行，拒绝 1 行")), qPrintable(dry.second));
    // The dry run stored nothing.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE SUser = 'u1'")).toInt(), 0);

    const QString report = m_files->filePath("cli-refused.csv");
    const auto done = run({"--skip-bad", "--report", report});
    // The real import exits 0 though one row was refused, since --skip-bad is given.
    QVERIFY2(done.first == 0, qPrintable(done.second));
    QVERIFY2(done.second.contains(QStringLiteral("读入 3 行，导入 2 行，拒绝 1 行")), qPrintable(done.second));
    QCOMPARE(column(QStringLiteral("SELECT CustId FROM tblCustomers WHERE SUser = 'u1' ORDER BY CustId")), (QStringList{"CL1", "CL3"}));
    QVERIFY(QFileInfo::exists(report));
    QCOMPARE(logLines(), QStringList{"系统设置-数据导入-导入客户：读入 3 行，导入 2 行，拒绝 1 行"});

    const auto usage = run({"--skip-bad", "--all-or-nothing"});
    // The two policies given together are a usage error, exit code 2.
    QCOMPARE(usage.first, 2);
}

// A database made before the import right existed: its administrators get 108 when it is opened,
// ordinary users do not.
void TestImport::olderDatabaseGivesAdministratorsTheRight()
{
    const SqlDialect &d = Database::dialect();
    // Takes right 108 from everyone, as a database from before it would lack it.
    Sql::exec(QStringLiteral("DELETE FROM tblUserRight WHERE RightID = '108'"));
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES ('boss', '经理', %1), ('op', '操作员', %2)")
                  .arg(d.boolLiteral(true), d.boolLiteral(false)));
    // Sets the schema version back to 2 so reopening takes the database for an older one.
    Sql::exec(QStringLiteral("UPDATE qxr_schema SET version = 2"));
    // Closed and opened again, the open is what grants the right.
    Database::close();
    QString error;
    QVERIFY2(Database::open(m_env->location(), &error), qPrintable(error));
    // The administrators boss and Admin get the right; op, an ordinary user, does not.
    QCOMPARE(column(QStringLiteral("SELECT UserID FROM tblUserRight WHERE RightID = '108' ORDER BY UserID")),
             (QStringList{"Admin", "boss"}));
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
