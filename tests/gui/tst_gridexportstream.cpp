// QXR_BOTH_ENGINES
// Exports of a list held in windows are streamed through one statement (chunks on the server):
// the file must be the one the cell-by-cell path through the grid writes, whatever the list's
// filter, order, grouping and pending edit, with windows of 3 rows and chunks of 75 so that
// every path crosses their borders, within runs of equal dates and amounts as well.
#include "TestEnv.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "grid/DataGrid.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"
#include "security/OwnerFilter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Sets the threshold and window size for RecordSet while the object lives. The destructor puts
// back 5000 and 200, so later test functions start from those values even when a QVERIFY returns
// early.
struct Windows {
    Windows(int threshold, int rows) { RecordSet::setWindowing(threshold, rows); }
    ~Windows() { RecordSet::setWindowing(5000, 200); }
};

// Sets the sink's large-row count for the scope. The destructor puts it back to -1, even when a
// check returns early.
struct LargeRows {
    explicit LargeRows(int rows) { GridExport::Sink::setLargeRows(rows); }
    ~LargeRows() { GridExport::Sink::setLargeRows(-1); }
};

// Twelve titles that seed() cycles through with i % 12. They cover commas, leading '=', '-', '@'
// and tab, embedded LF and CR, and quotes. The null QString is stored as SQL NULL by seed().
const QStringList kTitles = {
    QStringLiteral("设备, 第一批"), QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("两行\n说明"),
    QStringLiteral("5\" 盘"),       QString(),                            QStringLiteral("-负号"),
    QStringLiteral("@at"),          QStringLiteral("\t制表"),             QStringLiteral("回车\r在内"),
    QStringLiteral(""),             QStringLiteral("普通"),               QStringLiteral("\"全引号\""),
};

// Customers: more than the threshold, so their names come with the rows (a subselect); types:
// fewer, so they come from the map of the list. Operations: codes of no customer or type, NULLs
// in every shown column, ties in the date.
void seed(int operations)
{
    const SqlDialect &d = Database::dialect();
    TransactionGuard tx;
    // Types are emptied first so that only T1 and T2 exist. T9 used below then matches no type.
    Sql::exec(QStringLiteral("DELETE FROM tblOperateType"));
    Sql::exec(QStringLiteral("INSERT INTO tblOperateType (TypeID, TypeName) VALUES ('T1', '安装'), ('T2', '维修,保养')"));
    // Eight customers C1 to C8. C3's name holds quotes and the others hold a comma, so CSV
    // escaping shows in the name column.
    for (int i = 1; i <= 8; ++i)
        Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES (:i, :n)"),
                  {{QStringLiteral("i"), QStringLiteral("C%1").arg(i)},
                   {QStringLiteral("n"), i == 3 ? QStringLiteral("\"引号\"公司") : QStringLiteral("客户%1, 北京").arg(i)}});
    // Each column cycles on its own modulus, so NULLs and unmatched codes fall on different rows.
    // For i = 7: i % 9 == 7 gives C99, which names no customer; i % 5 == 2 gives T2; the date is
    // 2024-02-04; and the amount is -(1234.5 + 7 * 0.105) = -1235.235.
    for (int i = 0; i < operations; ++i) {
        const QVariant cust = i % 9 == 8 ? QVariant() : QVariant(i % 9 == 7 ? QStringLiteral("C99") : QStringLiteral("C%1").arg(i % 8 + 1));
        const QVariant type = i % 5 == 4 ? QVariant() : QVariant(i % 5 == 3 ? QStringLiteral("T9") : QStringLiteral("T%1").arg(i % 2 + 1));
        // Three months times four days give only twelve distinct dates across all rows, so sorting
        // by date meets long runs of ties. The expected orders in the data table break these ties
        // by OperateID.
        const QVariant day = i % 7 == 6 ? QVariant() : d.toDb(QDate(2024, 1 + i % 3, 1 + i % 4), ColType::Date);
        // Odd rows are negative, and the 0.105 step gives amounts with three decimals. The pattern
        // checked later expects them with two.
        const QVariant rmb = i % 6 == 5 ? QVariant() : d.toDb((i % 2 ? -1 : 1) * (1234.5 + i * 0.105), ColType::Money);
        const QVariant title = kTitles.at(i % kTitles.size());
        // The code is Y followed by i padded to four digits (i = 7 gives Y0007). Text order
        // therefore equals insertion order, and codesOf can find the start of each record.
        Sql::exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, TypeID, WriteDate, RMB, Link, "
                                 "Rate, InOrOut, SUser) VALUES (:i, :t, :c, :y, :w, :r, :l, :rate, :o, :u)"),
                  {{QStringLiteral("i"), QStringLiteral("Y%1").arg(i, 4, 10, QLatin1Char('0'))},
                   {QStringLiteral("t"), title.toString().isNull() ? QVariant() : title},
                   {QStringLiteral("c"), cust},
                   {QStringLiteral("y"), type},
                   {QStringLiteral("w"), day},
                   {QStringLiteral("r"), rmb},
                   {QStringLiteral("l"), i % 3 == 2 ? QVariant() : d.toDb(i % 3 == 0, ColType::Bool)},
                   {QStringLiteral("rate"), i % 4 == 1 ? QVariant() : QVariant(i * 0.125)},
                   {QStringLiteral("o"), i % 4 == 3 ? QStringLiteral("付款") : QStringLiteral("收款")},
                   {QStringLiteral("u"), i % 5 == 2 ? QStringLiteral("u2") : QStringLiteral("u1")}});
    }
    tx.commit();
}

// CustName and TypeName come from the lookups that OperationsGrid adds. NoSuchColumn names no
// field or lookup, yet its caption 备注 still ends the header checked below.
const QList<GridColumn> kColumns = {
    {QStringLiteral("OperateID"), QStringLiteral("业务编号")}, {QStringLiteral("OperateTitle"), QStringLiteral("业务名称")},
    {QStringLiteral("CustID"), QStringLiteral("客户代码")},    {QStringLiteral("CustName"), QStringLiteral("客户名称")},
    {QStringLiteral("TypeName"), QStringLiteral("业务类型")},  {QStringLiteral("WriteDate"), QStringLiteral("签订日期")},
    {QStringLiteral("RMB"), QStringLiteral("金额")},           {QStringLiteral("Link"), QStringLiteral("关联")},
    {QStringLiteral("Rate"), QStringLiteral("比率")},          {QStringLiteral("NoSuchColumn"), QStringLiteral("备注")},
};

// The set must be configured (statement, filter) before show() opens it and binds the grid.
// Grouping and sorting are applied to the grid afterwards.
struct OperationsGrid {
    RecordSet rs{QStringLiteral("tblOperates")};
    DataGrid grid;
    OperationsGrid()
    {
        // CustName is fetched from tblCustomers by matching the row's CustID to CustId, and
        // TypeName likewise from tblOperateType by TypeID.
        rs.addLookup(QStringLiteral("CustName"), QStringLiteral("tblCustomers"), QStringLiteral("CustID"),
                     QStringLiteral("CustId"), QStringLiteral("CustName"));
        rs.addLookup(QStringLiteral("TypeName"), QStringLiteral("tblOperateType"), QStringLiteral("TypeID"),
                     QStringLiteral("TypeID"), QStringLiteral("TypeName"));
        // OperateID is unique, so this order is total and matches engineCodes called with the
        // order "OperateID".
        rs.setOrderBy(QStringLiteral("OperateID"));
    }
    // The owner rule of an ordinary user and a query on top of it, as a list window sets them.
    void filter()
    {
        const OwnerFilter owner = ListRowOwnerFilter(QStringLiteral("u1"), false);
        QVariantMap params = owner.params;
        params.insert(QStringLiteral("d"), QStringLiteral("收款"));
        // The owner rule is wrapped in parentheses so that an OR inside it cannot bind with the
        // added AND. Its parameters and :d travel in one map.
        rs.setFilter(QStringLiteral("(%1) AND InOrOut = :d").arg(owner.where), params);
    }
    void show()
    {
        rs.open();
        grid.setRecordSet(&rs, kColumns);
    }
};

// The file the exporter wrote before it streamed: every cell through the grid, row by row.
GridExport::Result cellByCell(const DataGrid &grid, const QString &path)
{
    const GridModel *m = grid.gridModel();
    QStringList captions;
    for (const GridColumn &c : m->columns())
        captions << c.caption;
    // Row r is a displayed row, and sourceRowAt maps it to the set's row, so grouping and sorting
    // on the grid decide the order. Each cell carries both the typed value and the shown text.
    return GridExport::write(path, captions, m->dataRowCount(), [m](int r) {
        const int src = m->sourceRowAt(r);
        QList<GridExport::Cell> cells;
        for (int c = 0; c < m->columns().size(); ++c)
            cells << GridExport::Cell{m->typedValue(src, c), m->displayText(src, c)};
        return cells;
    });
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array rather than an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray unzip(const QString &file, const QString &member)
{
    QProcess p;
    // Prints the member to stdout with unzip -p, or with Python's zipfile when no unzip is on
    // PATH. A missing member leaves stdout empty.
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    else
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                            QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                                            file, member});
    // Waits at most 30 seconds, then takes whatever reached stdout.
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The cells of a workbook's sheet as "ref style kind value", texts resolved whether they are
// shared or inline (a streamed workbook writes them inline).
QStringList sheetCells(const QString &path)
{
    QStringList shared;
    // Shared strings are kept in file order, so a cell's index selects its text. A workbook
    // without that part leaves the list empty.
    QXmlStreamReader strings(unzip(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("si"))
            shared << strings.readElementText(QXmlStreamReader::IncludeChildElements);
    QStringList cells;
    QXmlStreamReader sheet(unzip(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, style, kind, value;
    while (!sheet.atEnd()) {
        const QXmlStreamReader::TokenType t = sheet.readNext();
        // Each cell's reference, style and type are taken at its start tag. The value is reset so
        // that a cell without <v> or <t> records an empty one.
        if (t == QXmlStreamReader::StartElement && sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QLatin1String("r")).toString();
            style = sheet.attributes().value(QLatin1String("s")).toString();
            kind = sheet.attributes().value(QLatin1String("t")).toString();
            value.clear();
        } else if (t == QXmlStreamReader::StartElement && (sheet.name() == QLatin1String("v") || sheet.name() == QLatin1String("t"))) {
            value = sheet.readElementText();
        } else if (t == QXmlStreamReader::EndElement && sheet.name() == QLatin1String("c")) {
            // For example, <c r="B2" s="3" t="s"><v>5</v></c> becomes "B2 3 text " followed by
            // shared entry 5. An index past the list gives the marker text instead.
            if (kind == QLatin1String("s"))
                value = shared.value(value.toInt(), QStringLiteral("<no shared string>"));
            // Shared, inline and formula-string cells all become "text". A streamed sheet with
            // inline strings therefore compares equal to one with shared strings when the texts
            // match.
            const bool text = kind == QLatin1String("s") || kind == QLatin1String("inlineStr") || kind == QLatin1String("str");
            cells << QStringLiteral("%1 %2 %3 %4").arg(ref, style, text ? QStringLiteral("text") : kind, value);
        }
    }
    return cells;
}

// The codes of the operations in the file's rows, in order: every line that starts a record.
QStringList codesOf(const QByteArray &csv)
{
    QStringList codes;
    // A record starts after CRLF with Y, four digits and a comma. The header has no CRLF before
    // it, and line breaks inside quoted titles are never followed by a code, so each data row
    // counts once.
    static const QRegularExpression start(QStringLiteral("\r\n(Y\\d{4}),"));
    for (auto it = start.globalMatch(QString::fromUtf8(csv)); it.hasNext();)
        codes << it.next().captured(1);
    return codes;
}

QStringList engineCodes(const QString &where, const QVariantMap &params, const QString &order)
{
    // Reads the codes straight from the table with the set's own filter and bound parameters. This
    // gives the expected row order without going through the grid.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT OperateID FROM tblOperates%1 ORDER BY %2")
                                .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, order),
                            params);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

class TestGridExportStream : public QObject
{
    Q_OBJECT
private slots:
    void streamedEqualsCellByCell_data();
    void streamedEqualsCellByCell();
    void pendingRowsAsShown_data();
    void pendingRowsAsShown();
    void cancelledLeavesNoFile_data();
    void cancelledLeavesNoFile();
};

void TestGridExportStream::streamedEqualsCellByCell_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("sortField");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("groupField");
    QTest::addColumn<QString>("engineOrder"); // the rows' order, for the codes in the file
    QTest::addColumn<bool>("statement");      // the set reads a statement of its own
    // Descending sorts also reverse the OperateID tie-break. A sort on CustName is expected in
    // CustID order and grouping by TypeName in TypeID order. The xlsx rows leave the order empty
    // because only CSV codes are compared.
    QTest::newRow("csv, the set's order") << "list.csv" << false << QString() << false << QString()
                                          << QStringLiteral("OperateID") << false;
    QTest::newRow("csv, owner rule and query, newest first")
        << "list.csv" << true << QStringLiteral("WriteDate") << true << QString()
        << QStringLiteral("WriteDate DESC, OperateID DESC") << false;
    QTest::newRow("csv, by a looked-up name") << "list.csv" << false << QStringLiteral("CustName") << false << QString()
                                              << QStringLiteral("CustID, OperateID") << false;
    QTest::newRow("csv, grouped by type, amounts down")
        << "list.csv" << true << QStringLiteral("RMB") << true << QStringLiteral("TypeName")
        << QStringLiteral("TypeID, RMB DESC, OperateID DESC") << false;
    QTest::newRow("xlsx, owner rule and query, newest first")
        << "list.xlsx" << true << QStringLiteral("WriteDate") << true << QString() << QString() << false;
    QTest::newRow("xlsx, grouped by type") << "list.xlsx" << false << QString() << false << QStringLiteral("TypeName")
                                           << QString() << false;
    QTest::newRow("csv, a statement's set, owner rule and query, by a looked-up name")
        << "list.csv" << true << QStringLiteral("TypeName") << true << QString()
        << QStringLiteral("TypeID DESC, OperateID DESC") << true;
    QTest::newRow("xlsx, a statement's set, grouped by type")
        << "list.xlsx" << false << QString() << false << QStringLiteral("TypeName") << QString() << true;
}

void TestGridExportStream::streamedEqualsCellByCell()
{
    QFETCH(QString, file);
    QFETCH(bool, filtered);
    QFETCH(QString, sortField);
    QFETCH(bool, descending);
    QFETCH(QString, groupField);
    QFETCH(QString, engineOrder);
    QFETCH(bool, statement);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed(200);
    // A threshold of 6 and windows of 3 make the 200 rows windowed with many borders. The Windows
    // object is destroyed after the grid, so the setting holds for the grid's whole life.
    const Windows small(6, 3);
    OperationsGrid g;
    // The set reads its own statement instead of the table, and any filter still applies on top of
    // it.
    if (statement)
        g.rs.setSelect(QStringLiteral("select * from tblOperates"));
    if (filtered)
        g.filter();
    g.show();
    if (!groupField.isEmpty())
        g.grid.groupBy({groupField});
    if (!sortField.isEmpty())
        g.grid.sortBy(sortField, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Confirms the set is windowed and holds more rows than the threshold, so the comparison
    // covers the windowed case.
    QVERIFY(g.rs.isWindowed());
    QVERIFY(g.rs.recordCount() > 6);

    // Workbooks of a list in windows are written row by row.
    const LargeRows rowByRow(0);
    QTemporaryDir dir;
    const QString streamed = dir.filePath(file);
    const QString expected = dir.filePath(QStringLiteral("cells-") + file);
    QString error;
    // The grid's exporter writes first. cellByCell then writes the reference file from the same
    // model state.
    QVERIFY2(g.grid.exportTo(streamed, &error), qPrintable(error));
    QCOMPARE(cellByCell(g.grid, expected), GridExport::Result::Written);
    if (file.endsWith(QLatin1String(".csv"))) {
        const QByteArray bytes = readAll(streamed);
        // Byte equality covers the BOM, quoting, line ends and number formats at once.
        QCOMPARE(bytes, readAll(expected));
        QCOMPARE(codesOf(bytes), engineCodes(g.rs.filter(), g.rs.filterParams(), engineOrder));
        // What the cells hold, as the grid shows them.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF业务编号,业务名称,客户代码,客户名称,业务类型,签订日期,金额,关联,比率,备注\r\n"));
        // A formula-like value gets a leading apostrophe and, since it holds quotes, is quoted
        // with them doubled. "-负号" gets only the apostrophe. Newlines and commas force quoting.
        for (const char *shown : {"\"'=HYPERLINK(\"\"x\"\")\"", "\"两行\n说明\"", "\"\"\"引号\"\"公司\"", "\"维修,保养\"",
                                  "'-负号", "\"客户1, 北京\""})
            QVERIFY2(bytes.contains(shown), shown);
        // Dates appear as yyyy-MM-dd, followed by amounts with two decimals. Amounts range from
        // 1234.5 to 1234.5 + 199 * 0.105 = 1255.395, so each has four digits starting with 1.
        QVERIFY(QRegularExpression(QStringLiteral("\r\nY\\d{4},[^\r]*,2024-0[1-3]-0[1-4],-?1\\d{3}\\.\\d\\d,"))
                    .match(QString::fromUtf8(bytes))
                    .hasMatch());
    } else {
        const QStringList cells = sheetCells(streamed);
        // More than six rows of ten cells, so several windows of 3 are crossed.
        QVERIFY(cells.size() > 6 * kColumns.size());
        QCOMPARE(cells, sheetCells(expected));
        // Styles are compared byte for byte, because sheetCells keeps only the style indexes.
        QCOMPARE(unzip(streamed, QStringLiteral("xl/styles.xml")), unzip(expected, QStringLiteral("xl/styles.xml")));
        // Shows that the streamed workbook wrote its texts inline.
        QVERIFY(unzip(streamed, QStringLiteral("xl/worksheets/sheet1.xml")).contains("t=\"inlineStr\""));
    }
}

void TestGridExportStream::pendingRowsAsShown_data()
{
    QTest::addColumn<bool>("insert");
    QTest::newRow("a row being edited") << false;
    QTest::newRow("a row being inserted") << true;
}

void TestGridExportStream::pendingRowsAsShown()
{
    QFETCH(bool, insert);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Twenty rows, still above the threshold of 6.
    seed(20);
    const Windows small(6, 3);
    OperationsGrid g;
    g.show();
    QVERIFY(g.rs.isWindowed());
    if (insert) {
        g.rs.append();
        g.rs.setValue(QStringLiteral("OperateID"), QStringLiteral("Y9999"));
    } else {
        // In OperateID order, row 10 is Y0010. Its customer is C3 (10 % 8 + 1), the one with the
        // quoted name, which explains the expected line.
        g.rs.setCurrentRow(10);
    }
    g.rs.setValue(QStringLiteral("OperateTitle"), QStringLiteral("改过, 未存"));
    g.rs.setValue(QStringLiteral("TypeID"), QStringLiteral("T2"));
    QVERIFY(g.rs.isEditing());

    QTemporaryDir dir;
    QString error;
    QVERIFY2(g.grid.exportTo(dir.filePath(QStringLiteral("list.csv")), &error), qPrintable(error));
    QCOMPARE(cellByCell(g.grid, dir.filePath(QStringLiteral("cells.csv"))), GridExport::Result::Written);
    const QByteArray bytes = readAll(dir.filePath(QStringLiteral("list.csv")));
    QCOMPARE(bytes, readAll(dir.filePath(QStringLiteral("cells.csv"))));
    // The pending values appear although nothing is stored. TypeID T2 shows as 维修,保养 through the
    // lookup, and the inserted row has no customer, so its code and name are empty.
    const QString pendingRow = insert ? QStringLiteral("\r\nY9999,\"改过, 未存\",,,\"维修,保养\",")
                                      : QStringLiteral("\r\nY0010,\"改过, 未存\",C3,\"\"\"引号\"\"公司\",\"维修,保养\",");
    QVERIFY2(QString::fromUtf8(bytes).contains(pendingRow), qPrintable(QString::fromUtf8(bytes)));
    // An inserted row adds a 21st record, while an edited row keeps the count at 20.
    QCOMPARE(codesOf(bytes).size(), insert ? 21 : 20);
    // Drops the pending edit so that the set leaves the test function out of edit.
    g.rs.cancel();
}

void TestGridExportStream::cancelledLeavesNoFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("csv") << QStringLiteral("list.csv");
    QTest::newRow("xlsx") << QStringLiteral("list.xlsx");
}

void TestGridExportStream::cancelledLeavesNoFile()
{
    QFETCH(QString, file);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // With 1100 rows, progress reports of 500 fall at 0, 500 and 1000, plus the final 1100.
    seed(1100);
    const Windows small(6, 3);
    OperationsGrid g;
    g.show();
    QVERIFY(g.rs.isWindowed());
    const LargeRows rowByRow(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QList<int> reported;
    // Receives the number of rows done and returns false to stop, so the export cancels at the
    // report of 500.
    const auto cancelAt500 = [&reported](int done) {
        reported << done;
        return done < 500;
    };
    QCOMPARE(g.grid.gridModel()->exportTo(path, cancelAt500), GridExport::Result::Cancelled);
    QCOMPARE(reported, QList<int>({0, 500}));
    // After a cancel into an empty directory, no file remains, hidden temporary files included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QCOMPARE(g.grid.gridModel()->exportTo(path, cancelAt500), GridExport::Result::Cancelled);
    // A cancel over an existing file leaves its contents untouched and adds no file beside it.
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({file}));

    // Run to the end, the whole list is there, progress in steps up to every row.
    reported.clear();
    QCOMPARE(g.grid.gridModel()->exportTo(path, [&reported](int done) {
        reported << done;
        return true;
    }),
             GridExport::Result::Written);
    QCOMPARE(reported.constLast(), 1100);
    // 1100 / 500 + 2 = 4 reports: 0, 500, 1000 and 1100.
    QCOMPARE(reported.size(), 1100 / 500 + 2);
    if (file.endsWith(QLatin1String(".csv")))
        QCOMPARE(codesOf(readAll(path)), engineCodes(QString(), {}, QStringLiteral("OperateID")));
    else
        QVERIFY(sheetCells(path).constLast().section(QLatin1Char(' '), 0, 0).endsWith(QLatin1String("1101")));
}

QTEST_MAIN(TestGridExportStream)
#include "tst_gridexportstream.moc"
