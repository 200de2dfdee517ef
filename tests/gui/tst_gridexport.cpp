/*
 * Tests how grid data is exported to CSV and to xlsx workbooks. GridExport::csvField turns one
 * cell into a CSV field. GridExport::write streams rows to a file and can be cancelled or fail
 * without damaging an existing file. DataGrid::exportTo applies the grid's filter, grouping and
 * sort order before writing. The export action hands the target path to a replaceable file-chooser
 * hook and reports the result through the prompter.
 */
#include "Prompter.h"
#include "TestEnv.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "grid/DataGrid.h"
#include "grid/GridExport.h"
#include "security/CurrentRights.h"

#include <QAction>
#include <QAbstractItemView>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using GridExport::Cell;

namespace {

// Dates and money go through the active dialect's toDb, so the same named-parameter insert fits
// each engine's column types.
void addOperation(const QString &id, const QString &title, const QString &cust, const QDate &date, double rmb,
                  const QString &direction)
{
    const SqlDialect &d = Database::dialect();
    Sql::exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, WriteDate, RMB, InOrOut) "
                             "VALUES (:i, :t, :c, :w, :r, :o)"),
              {{QStringLiteral("i"), id}, {QStringLiteral("t"), title}, {QStringLiteral("c"), cust},
               {QStringLiteral("w"), d.toDb(date, ColType::Date)}, {QStringLiteral("r"), d.toDb(rmb, ColType::Money)},
               {QStringLiteral("o"), direction}});
}

// Returns the raw bytes of one member of a zip archive. It is empty if neither tool ran or the
// member is absent, so callers check the result for emptiness.
QByteArray unzip(const QString &file, const QString &member)
{
    QProcess p;
    // `unzip -p` prints the member to stdout. Without it, python3's zipfile module does the same.
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    else
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                            QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                                            file, member});
    // A hung extractor is abandoned after 30 seconds, and whatever stdout holds by then is
    // returned.
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT
private slots:
    void csvField_data();
    void csvField();
    void cancelLeavesNoFileAndKeepsTheOldOne_data();
    void cancelLeavesNoFileAndKeepsTheOldOne();
    void groupedFilteredGridToCsv();
    void groupedFilteredGridToXlsx();
    void exportCommandAsksForTheFile();
};

// Each row pairs a cell's value and its display text with the CSV field expected from them.
void TestGridExport::csvField_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QVariant(QStringLiteral("北京")) << QStringLiteral("北京") << QStringLiteral("北京");
    // A field containing a comma, quote or newline is wrapped in quotes, and inner quotes are
    // doubled.
    QTest::newRow("comma") << QVariant(QStringLiteral("a,b")) << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
    QTest::newRow("quote") << QVariant(QStringLiteral("5\" disk")) << QStringLiteral("5\" disk")
                           << QStringLiteral("\"5\"\" disk\"");
    QTest::newRow("newline") << QVariant(QStringLiteral("l1\nl2")) << QStringLiteral("l1\nl2")
                             << QStringLiteral("\"l1\nl2\"");
    // Text starting with =, +, - or @ gets a leading apostrophe, so a spreadsheet reads it as
    // text, not a formula.
    QTest::newRow("formula") << QVariant(QStringLiteral("=SUM(A1)")) << QStringLiteral("=SUM(A1)")
                             << QStringLiteral("'=SUM(A1)");
    // The prefix and the quoting combine: "=A1,B1" becomes '=A1,B1, which still holds a comma and
    // is therefore quoted.
    QTest::newRow("formula with comma") << QVariant(QStringLiteral("=A1,B1")) << QStringLiteral("=A1,B1")
                                        << QStringLiteral("\"'=A1,B1\"");
    QTest::newRow("plus") << QVariant(QStringLiteral("+86 10")) << QStringLiteral("+86 10") << QStringLiteral("'+86 10");
    QTest::newRow("minus text") << QVariant(QStringLiteral("-1+2")) << QStringLiteral("-1+2") << QStringLiteral("'-1+2");
    QTest::newRow("at") << QVariant(QStringLiteral("@cmd")) << QStringLiteral("@cmd") << QStringLiteral("'@cmd");
    // A numeric value is written as its display text without the apostrophe, even though the text
    // starts with a minus.
    QTest::newRow("negative number") << QVariant(-12.5) << QStringLiteral("-12.50") << QStringLiteral("-12.50");
    QTest::newRow("date") << QVariant(QDate(2024, 1, 5)) << QStringLiteral("2024-01-05") << QStringLiteral("2024-01-05");
    QTest::newRow("empty") << QVariant(QString()) << QString() << QString();
}

void TestGridExport::csvField()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(GridExport::csvField({value, text}), field);
}

void TestGridExport::cancelLeavesNoFileAndKeepsTheOldOne_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << QStringLiteral("out.csv");
    QTest::newRow("xlsx") << QStringLiteral("out.xlsx");
}

// The lambdas stand in for a grid: each of the 5000 rows is one numeric cell whose text is its
// index.
void TestGridExport::cancelLeavesNoFileAndKeepsTheOldOne()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    auto rows = [](int r) { return QList<Cell>{{double(r), QString::number(r)}}; };
    int calls = 0;
    // The first call gives calls=1 and returns true. The second gives 2 and returns false, which
    // write reports as Cancelled after it has already produced some output.
    auto cancelLater = [&calls](int) { return ++calls < 2; };
    QCOMPARE(GridExport::write(path, {QStringLiteral("n")}, 5000, rows, cancelLater), GridExport::Result::Cancelled);
    QVERIFY(!QFile::exists(path));
    // Hidden files are listed too, so a leftover partial or temporary file would also fail this
    // check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The counter is reset so the second run again cancels partway, this time over an existing
    // file.
    calls = 0;
    QCOMPARE(GridExport::write(path, {QStringLiteral("n")}, 5000, rows, cancelLater), GridExport::Result::Cancelled);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    // The target directory does not exist, so write reports Failed rather than creating the
    // directory.
    QCOMPARE(GridExport::write(dir.filePath(QStringLiteral("missing/x.csv")), {QStringLiteral("n")}, 1, rows),
             GridExport::Result::Failed);
}

namespace {

// Receivables only (filter), grouped by customer, newest first within a customer.
struct OperationsGrid {
    RecordSet rs{QStringLiteral("tblOperates")};
    DataGrid grid;
    // Four operations are inserted. Three are receivables: C2's Y001, and C1's Y002 and Y004. Y003
    // is the other direction, so the filter drops it. The titles hold a comma, a formula and a
    // newline to exercise CSV quoting.
    OperationsGrid()
    {
        addOperation(QStringLiteral("Y001"), QStringLiteral("设备, 第一批"), QStringLiteral("C2"), QDate(2024, 1, 5), 1234.5,
                     QStringLiteral("收款"));
        addOperation(QStringLiteral("Y002"), QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("C1"), QDate(2024, 3, 1),
                     -20, QStringLiteral("收款"));
        addOperation(QStringLiteral("Y003"), QStringLiteral("付款单"), QStringLiteral("C1"), QDate(2024, 2, 1), 99,
                     QStringLiteral("付款"));
        addOperation(QStringLiteral("Y004"), QStringLiteral("两行\n说明"), QStringLiteral("C1"), QDate(2023, 12, 31), 0.1,
                     QStringLiteral("收款"));
        rs.setFilter(QStringLiteral("InOrOut = :d"), {{QStringLiteral("d"), QStringLiteral("收款")}});
        grid.setRecordSet(&rs, {{QStringLiteral("OperateID"), QStringLiteral("业务编号")},
                                {QStringLiteral("OperateTitle"), QStringLiteral("业务名称")},
                                {QStringLiteral("CustID"), QStringLiteral("客户")},
                                {QStringLiteral("WriteDate"), QStringLiteral("签订日期")},
                                {QStringLiteral("RMB"), QStringLiteral("金额")}});
        // Grouping by customer puts C1's rows before C2's. Within C1 the descending date sort
        // gives Y002 (2024-03-01) before Y004 (2023-12-31).
        grid.groupBy({QStringLiteral("CustID")});
        grid.sortBy(QStringLiteral("WriteDate"), Qt::DescendingOrder);
    }
};

} // namespace

void TestGridExport::groupedFilteredGridToCsv()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    OperationsGrid g;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QString error;
    // The error text fills the failure message if the export is refused.
    QVERIFY2(g.grid.exportTo(path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file begins with the three UTF-8 byte-order-mark bytes, which are skipped before
    // comparing the text.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Rows end in CRLF, but the newline inside Y004's quoted title stays a bare LF. Money has two
    // decimals: -20 becomes -20.00 and 0.1 becomes 0.10.
    const QString expected = QStringLiteral(
        "业务编号,业务名称,客户,签订日期,金额\r\n"
        "Y002,\"'=HYPERLINK(\"\"x\"\")\",C1,2024-03-01,-20.00\r\n"
        "Y004,\"两行\n说明\",C1,2023-12-31,0.10\r\n"
        "Y001,\"设备, 第一批\",C2,2024-01-05,1234.50\r\n");
    QCOMPARE(QString::fromUtf8(bytes.mid(3)), expected);

    // An empty list still gets its header.
    g.rs.setFilter(QStringLiteral("1 = 0"));
    // The filter now matches no rows, so the rewritten file holds only the BOM and the header
    // line.
    QVERIFY(g.grid.exportTo(path, &error));
    QVERIFY(f.seek(0));
    f.close();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll().mid(3)), QStringLiteral("业务编号,业务名称,客户,签订日期,金额\r\n"));
}

void TestGridExport::groupedFilteredGridToXlsx()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    OperationsGrid g;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    QString error;
    QVERIFY2(g.grid.exportTo(path, &error), qPrintable(error));
    // Text cells are stored in sharedStrings.xml, so headers and titles are looked for there
    // rather than in the sheet.
    const QString strings = QString::fromUtf8(unzip(path, QStringLiteral("xl/sharedStrings.xml")));
    const QString sheet = QString::fromUtf8(unzip(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY2(!sheet.isEmpty(), "sheet1.xml not readable");
    for (const QString &s : {QStringLiteral("业务编号"), QStringLiteral("金额"), QStringLiteral("设备, 第一批"),
                             QStringLiteral("=HYPERLINK("), QStringLiteral("C2")})
        QVERIFY2(strings.contains(s), qPrintable(s));
    // The filtered-out payment's title must not reach the workbook at all.
    QVERIFY(!strings.contains(QStringLiteral("付款单"))); // filtered out
    QVERIFY(!sheet.contains(QStringLiteral("<f>")));     // text stays text, never a formula
    // Rows in shown order: Y002 (row 2) with -20 as a number and 2024-03-01 as a date serial.
    QRegularExpression row2(QStringLiteral("<row r=\"2\".*?</row>"));
    const QString r2 = row2.match(sheet).captured(0);
    // Row 1 is the header, so row 2 is Y002. Its date cell D2 carries a style and the serial
    // number for 2024-03-01.
    QVERIFY2(r2.contains(QStringLiteral("<c r=\"D2\" s=\"")) && r2.contains(QStringLiteral("<v>45352</v>")), qPrintable(r2));
    QVERIFY2(r2.contains(QStringLiteral("<v>-20</v>")), qPrintable(r2));
    const QString r4 = QRegularExpression(QStringLiteral("<row r=\"4\".*?</row>")).match(sheet).captured(0);
    // Row 4 is Y001, the only C2 row. Its amount is a plain number and its date is a serial.
    QVERIFY2(r4.contains(QStringLiteral("<v>1234.5</v>")) && r4.contains(QStringLiteral("<v>45296</v>")), qPrintable(r4));
    const QString styles = QString::fromUtf8(unzip(path, QStringLiteral("xl/styles.xml")));
    // The date style uses a yyyy-mm-dd format, and amounts use a two-decimal number format.
    QVERIFY(styles.contains(QStringLiteral("yyyy-mm-dd")));
    QVERIFY(styles.contains(QStringLiteral("formatCode=\"0.00\"")));
}

void TestGridExport::exportCommandAsksForTheFile()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    OperationsGrid g;
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    QString suggested;
    // The hook replaces the save dialog. It receives the suggested name and returns the path to
    // write to.
    DataGrid::setExportFileChooser([&](QWidget *, const QString &name) {
        suggested = name;
        return dir.filePath(QStringLiteral("chosen")); // no suffix: a workbook
    });
    CurrentRights::instance().refresh(); // the administrator holds every flag
    g.grid.setExportRight(QStringLiteral("304"), QStringLiteral("客户业务管理-业务资料-导出"));
    QCOMPARE(g.grid.exportAction()->text(), QStringLiteral("导出..."));
    // The action is attached to the grid's view, which is how it appears in the context menu.
    QVERIFY(g.grid.view()->actions().contains(g.grid.exportAction()));
    g.grid.exportAction()->trigger();
    // A chosen path with no suffix is exported as a workbook, with .xlsx appended.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("chosen.xlsx"))));
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Information);

    DataGrid::setExportFileChooser([](QWidget *, const QString &) { return QString(); }); // cancelled
    // An empty path from the chooser means nothing is written and no message is shown.
    g.grid.exportAction()->trigger();
    QCOMPARE(prompter.messages().size(), 1);
    // An unwritable path produces a second message, this time a Critical one.
    DataGrid::setExportFileChooser([&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("no/such/dir/x.csv")); });
    g.grid.exportAction()->trigger();
    QCOMPARE(prompter.messages().size(), 2);
    QCOMPARE(prompter.messages().last().icon, QMessageBox::Critical);
    // The hook is static, so it is cleared here so it does not carry over into later tests.
    DataGrid::setExportFileChooser({});
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
