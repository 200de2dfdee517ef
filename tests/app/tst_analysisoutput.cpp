// The commands that take an analysis out of its window: chart pictures, table files, the
// clipboard and the print, and the number formats of tables, legends and prints.
#include "TestEnv.h"
#include "Prompter.h"
#include "analysis/AnalysisChart.h"
#include "analysis/AnalysisOutput.h"
#include "analysis/AnalysisTable.h"
#include "analysis/DistributionWindow.h"
#include "analysis/RankingModel.h"
#include "analysis/RankingWindow.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "report/TfrmReport.h"
#include "session/Session.h"
#include "timeanalysis/MoneyAnalysisWindow.h"
#include "timeanalysis/TimeAnalysisWindow.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Runs the external unzip tool with -p so the named member of the archive is written to standard
// output, waits up to thirty seconds and returns whatever output was gathered. If the tool or the
// member is absent the result is empty, and the XML readers below then find no elements.
QByteArray unzip(const QString &file, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// Converts the PDF to text with the external pdftotext tool, using "-" as the output name so the
// text comes back on standard output instead of a file.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Spaces are removed so that checks need not depend on spacing. For example, the page caption
    // "第 1 页 共 1 页" is compared as "第1页共1页".
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char(' '));
}

// RFC 4180 lines as GridExport writes them (BOM, CRLF, quotes doubled).
QList<QStringList> readCsv(const QString &path)
{
    // A file that cannot be opened yields no rows, so the size comparisons in the callers fail
    // rather than crash.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // The byte-order mark is dropped so that the first header cell compares equal to its plain
    // caption.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // A two-state scanner, inside or outside quotes, that builds one field at a time. Commas and
    // newlines split fields only when outside quotes.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one literal quote and both characters are
            // consumed. For example, "a""b" reads as a"b.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                // A closing quote only leaves the quoted state. The field continues until the next
                // comma or newline.
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            // An unquoted comma ends the field. A name such as "客户00, 分号" is written quoted, so
            // its comma stays inside the field.
            row << field;
            field.clear();
        } else if (c == u'\r') {
        } else if (c == u'\n') {
            // A newline ends both the field and the row. The carriage return of each CRLF was
            // skipped by the branch above. Only rows closed by a newline are added to the result.
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

// The first sheet of a workbook: row -> cells, strings resolved, numbers as numbers.
QList<QVariantList> readXlsx(const QString &path)
{
    // Shared strings are read first, in document order. The position of each <t> text in this list
    // is the index that string cells refer to.
    QStringList strings;
    QXmlStreamReader s(unzip(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!s.atEnd())
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == QLatin1String("t"))
            strings << s.readElementText();
    QList<QVariantList> rows;
    // Each <row> starts a new list. Each <c> remembers its t attribute, and each <v> appends one
    // value to the latest row.
    QXmlStreamReader x(unzip(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString type;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            rows << QVariantList();
        } else if (x.name() == QLatin1String("c")) {
            // The type stays set until the next cell. Cells without a t attribute give an empty
            // type and so are read as numbers.
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            // For a cell of type "s", the value is an index into the shared strings, and an
            // out-of-range index gives an empty string. Every other value is converted to a
            // double, so headers come back as strings and ranks, amounts and shares as numbers.
            rows.last() << (type == QLatin1String("s") ? QVariant(strings.value(v.toInt())) : QVariant(v.toDouble()));
        }
    }
    return rows;
}

// Texts of one prepared page.
QStringList pageTexts(const PreparedReport &r, int page)
{
    // Collects the text items of the given page in item order, skipping pictures and other kinds.
    // The page index must be valid for r.pages.
    QStringList out;
    for (const PreparedItem &it : r.pages.at(page).items)
        if (it.kind == PreparedItem::Text)
            out << it.text;
    return out;
}

int logCount(const QString &text)
{
    // Counts the log rows whose Operate column equals the text exactly. The tests use this to see
    // how many times each command was logged.
    return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblLog WHERE Operate = :o"), {{QStringLiteral("o"), text}}).toInt();
}

// A ranking as its windows show it: bars for the first ones, the table of all with the rest summed.
struct Ranking {
    // The host is declared first because members are built in declaration order and the model's
    // initializer takes &host. The layout reparents bar and chart to the host.
    QWidget host;
    CommandBar *bar = new CommandBar;
    AnalysisChart *chart = new AnalysisChart;
    RankingModel *model = new RankingModel(&host);
    QTreeView *view = nullptr;
    AnalysisOutput *output = nullptr;
    QList<AnalysisChart::Item> items;

    // count is the number of items. shown is how many of them get their own bar and table row; the
    // rest are summed into one row.
    explicit Ranking(int count, int shown = 20)
    {
        auto *layout = new QVBoxLayout(&host);
        layout->addWidget(bar);
        layout->addWidget(chart, 1);
        view = newRankingView(model, chart);
        // The chart is given the ranking view as its table, so table output uses the view's rows
        // and order.
        chart->useTable(view);
        // The window is shown and its exposure awaited so the chart has a real on-screen size. The
        // export tests compare that size before and after painting at another size.
        host.resize(1000, 700);
        host.show();
        QTest::qWaitForWindowExposed(&host);
        chart->setMeasure(QStringLiteral("金额"), QStringLiteral("元"), QStringLiteral("客户"));
        // Amounts with halves, thousands and commas in names: what the files must keep apart.
        for (int i = 0; i < count; ++i)
            items.append({QStringLiteral("客户%1, 分号").arg(i, 2, 10, QLatin1Char('0')), 123456.785 - i * 1000.5, {}});
        // The items come in descending order. For example, i = 3 gives "客户03, 分号" with 123456.785
        // − 3 × 1000.5 = 120455.285, so amounts alternate between halves and whole-and-quarter
        // values.
        chart->showBars(QStringLiteral("2026-01-01至2026-12-31期间客户收入排行榜"), items, shown);
        // The model gets the same items and the same shown count. For 26 items and 20 shown this
        // gives 20 rows plus one rest row holding 6 children.
        model->setRows(items, shown);
        // The output is installed on the host and its command bar. The chart source carries the
        // heading and a function that returns the period line used on printed pages.
        output = AnalysisOutput::install(&host, bar, AnalysisOutput::chartSource(QStringLiteral("客户排行榜"), chart, [] {
                                             return QStringLiteral("统计期间：2026-01-01 至 2026-12-31");
                                         }));
        QCoreApplication::processEvents();
    }
};

// The texts of the table's leaf rows (a summed rest as the rows it sums), in view order.
QList<QStringList> shownLeaves(const QAbstractItemModel &m, const QModelIndex &parent = {})
{
    // The search is depth-first in view order. A row with children, the summed rest, is replaced
    // by its children. For example, 26 items with 20 shown give 20 rows plus 6 children, which is
    // 26 leaves.
    QList<QStringList> out;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        if (m.hasChildren(i)) {
            out << shownLeaves(m, i);
            continue;
        }
        QStringList row;
        for (int c = 0; c < m.columnCount(); ++c)
            row << i.siblingAtColumn(c).data().toString();
        out << row;
    }
    return out;
}

} // namespace

class TestAnalysisOutput : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void numberFormats_data();
    void numberFormats();
    void moneyInTablesAndLegend();
    void chartPicture_data();
    void chartPicture();
    void tableFile_data();
    void tableFile();
    void printedPages();
    void chartPdfOnReportPage();
    void commandsLogAndAct();
    void everyAnalysisWindowHasTheCommands();
};

// The file chooser, size chooser and show hook are static. Their lambdas capture locals of a test
// function by reference, so they are reset after each test function and each data row.
void TestAnalysisOutput::cleanup()
{
    AnalysisOutput::setFileChooser({});
    AnalysisOutput::setSizeChooser({});
    TfrmReport::setShowHook({});
}

void TestAnalysisOutput::numberFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // Money: separators, two decimals, halves of the stored four decimals away from zero.
    QTest::newRow("money thousands") << "money" << 1234.5 << "1,234.50";
    QTest::newRow("money millions negative") << "money" << -1234567.891 << "-1,234,567.89";
    QTest::newRow("money zero") << "money" << 0.0 << "0.00";
    // The double nearest 2.005 lies slightly below it, so plain rounding to two decimals could
    // give 2.00. The expected 2.01 requires the half to be decided on the four stored decimals.
    QTest::newRow("money half up") << "money" << 2.005 << "2.01";
    QTest::newRow("money half negative") << "money" << -2.005 << "-2.01";
    // A negative value that rounds to zero prints as 0.00, with no minus sign.
    QTest::newRow("money tiny negative") << "money" << -0.004 << "0.00";
    QTest::newRow("money billions") << "money" << 9876543210.0 << "9,876,543,210.00";
    // Shares: percentages with two decimals.
    QTest::newRow("share eighth") << "percent" << 0.125 << "12.50%";
    QTest::newRow("share third") << "percent" << 1.0 / 3 << "33.33%";
    QTest::newRow("share whole") << "percent" << 1.0 << "100.00%";
    QTest::newRow("share none") << "percent" << 0.0 << "0.00%";
    // Bar captions keep "#,##0.###".
    QTest::newRow("caption grouped") << "caption" << 10250.0 << "10,250";
    QTest::newRow("caption three decimals") << "caption" << 1234.5678 << "1,234.568";
    QTest::newRow("caption negative") << "caption" << -1500.25 << "-1,500.25";
}

void TestAnalysisOutput::numberFormats()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    // Any tag other than money or percent is checked against the bar-caption format.
    const QString text = format == QLatin1String("money")     ? AnalysisChart::moneyText(value)
                         : format == QLatin1String("percent") ? AnalysisChart::percentText(value)
                                                              : AnalysisChart::valueText(value);
    QCOMPARE(text, expected);
}

// Amount tables and legends write money; count tables keep whole numbers; the stored figure
// (what the table sorts on) is the value unchanged.
void TestAnalysisOutput::moneyInTablesAndLegend()
{
    // The two values sum to 1999.9321. 甲's share is 1234.5 / 1999.9321 ≈ 0.61727, printed as
    // 61.73% in the legend.
    const QList<AnalysisChart::Item> items{{QStringLiteral("甲"), 1234.5, {}}, {QStringLiteral("乙"), 765.4321, {}}};
    AnalysisChart chart;
    chart.resize(800, 600);
    chart.setMeasure(QStringLiteral("合同金额"), QStringLiteral("元"), QStringLiteral("客户"));
    chart.showPie(QStringLiteral("饼"), items);
    // The model pointer is taken once and read again after the second showPie, so the same model
    // object must serve the new pie.
    AnalysisTableModel *t = chart.tableModel();
    QCOMPARE(t->index(0, t->valueColumn()).data().toString(), QStringLiteral("1,234.50"));
    QCOMPARE(t->index(1, t->valueColumn()).data().toString(), QStringLiteral("765.43"));
    // UserRole keeps the raw 765.4321 that the table sorts on, while the display role is rounded
    // to money text.
    QCOMPARE(t->index(1, t->valueColumn()).data(Qt::UserRole).toDouble(), 765.4321);
    QCOMPARE(chart.legendEntries().first(), QStringLiteral("甲  1,234.50（61.73%）"));

    // With the count measure, 1500 of 2000 gives 75.00% and the value prints as 1,500 without
    // decimals.
    chart.setMeasure(QStringLiteral("客户数量"), QStringLiteral("个"), QStringLiteral("客户级别"));
    chart.showPie(QStringLiteral("饼"), {{QStringLiteral("甲"), 1500, {}}, {QStringLiteral("乙"), 500, {}}});
    QCOMPARE(t->index(0, t->valueColumn()).data().toString(), QStringLiteral("1,500"));
    QCOMPARE(chart.legendEntries().first(), QStringLiteral("甲  1,500（75.00%）"));

    RankingModel ranking;
    // With shown = 1, row 0 is 甲 and row 1 is the rest holding only 乙, so the rest row's amount,
    // column 2, is 765.43.
    ranking.setRows(items, 1);
    QCOMPARE(ranking.index(0, 2).data().toString(), QStringLiteral("1,234.50"));
    QCOMPARE(ranking.index(1, 2).data().toString(), QStringLiteral("765.43")); // the summed rest
}

void TestAnalysisOutput::chartPicture_data()
{
    QTest::addColumn<bool>("pie");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QSize>("size");
    // The requested sizes differ from the window's size in both directions, wide and tall, so the
    // export must paint at its own size.
    QTest::newRow("bars png wide") << false << "png" << QSize(1200, 500);
    QTest::newRow("bars png tall") << false << "png" << QSize(480, 900);
    QTest::newRow("pie png with legend") << true << "png" << QSize(900, 600);
    QTest::newRow("bars svg") << false << "svg" << QSize(1000, 640);
    QTest::newRow("pie svg with legend") << true << "svg" << QSize(700, 700);
}

void TestAnalysisOutput::chartPicture()
{
    QFETCH(bool, pie);
    QFETCH(QString, suffix);
    QFETCH(QSize, size);
    // Twelve items with the default shown count of 20 give twelve bars and no rest.
    Ranking r(12);
    if (pie) {
        r.chart->showPie(QStringLiteral("客户收入占比"), r.items);
        // Deferred deletions are flushed so the axes left from the bar chart are gone before the
        // pie is checked and painted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the bars' axes go
        QVERIFY(!r.chart->legendEntries().isEmpty());
    }
    QCoreApplication::processEvents();
    // The view and chart sizes are recorded so the comparisons after the export can show the
    // window was given back its own geometry.
    const QSize shown = r.chart->view()->size();
    const QSizeF chartSize = r.chart->chart()->size();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.") + suffix);
    QString error;
    // writeChart picks the format from the suffix and fills error when it fails.
    QVERIFY2(r.output->writeChart(path, size, &error), qPrintable(error));
    // Painting at another size gives the window its own picture back.
    QCOMPARE(r.chart->view()->size(), shown);
    QCOMPARE(r.chart->chart()->size(), chartSize);

    // QXR_CHART_SNAPSHOTS=<folder> keeps the files for a look by eye.
    if (const QString keep = qEnvironmentVariable("QXR_CHART_SNAPSHOTS"); !keep.isEmpty())
        QFile::copy(path, QDir(keep).filePath(QStringLiteral("export-%1.%2").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'), suffix)));
    QImage image;
    if (suffix == QLatin1String("svg")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        // Reading the whole SVG through the stream reader checks that it is well-formed XML.
        QXmlStreamReader reader(xml);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        // The chart title must appear as text in the SVG.
        QVERIFY(QString::fromUtf8(xml).contains(r.chart->title()));
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        // The picture's own units are the pixels asked for (its width and height attributes
        // give the same in centimetres at the screen's resolution).
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));
        // The SVG is rasterised on white at the requested size so the colour count below works the
        // same as for PNG.
        image = QImage(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        renderer.render(&p);
    } else {
        QVERIFY(image.load(path));
        QCOMPARE(image.size(), size);
    }
    // The bars' or slices' first colour is drawn; a pie's legend (its swatches) stands at the right.
    const QRgb first = r.chart->colors().first().rgb();
    int left = 0, right = 0;
    // Every second pixel on both axes is sampled. Hits left of 60% of the width count as the
    // chart, the others as the legend side.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) == first)
                (x < image.width() * 0.6 ? left : right) += 1;
    QVERIFY2(left > 50, qPrintable(QString::number(left)));
    // Only a pie has a legend, so only a pie must show its swatch colour on the right.
    if (pie)
        QVERIFY2(right > 4, qPrintable(QString::number(right)));
}

void TestAnalysisOutput::tableFile_data()
{
    QTest::addColumn<QString>("suffix");
    // -1 keeps the model's rank order. Column 1 is the name column, sorted in descending order.
    QTest::addColumn<int>("sortColumn"); // -1: rank order
    QTest::newRow("csv rank order") << "csv" << -1;
    QTest::newRow("csv sorted by name") << "csv" << 1;
    QTest::newRow("xlsx rank order") << "xlsx" << -1;
    QTest::newRow("xlsx sorted by name") << "xlsx" << 1;
}

// The file holds every row of the table in its order, the summed rest as the rows it sums.
void TestAnalysisOutput::tableFile()
{
    QFETCH(QString, suffix);
    QFETCH(int, sortColumn);
    // Twenty shown rows plus a rest of six give 26 leaf rows.
    Ranking r(26, 20);
    if (sortColumn >= 0)
        r.view->sortByColumn(sortColumn, Qt::DescendingOrder);
    // The view's model gives the rows as displayed, after any sorting, and is the order the file
    // must follow.
    const QAbstractItemModel &shown = *r.view->model();
    const QList<QStringList> expected = shownLeaves(shown);
    QCOMPARE(expected.size(), 26);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.") + suffix);
    QString error;
    int rows = 0;
    // rows receives the number of data rows written, without the header.
    QVERIFY2(r.output->writeTable(path, &error, &rows), qPrintable(error));
    QCOMPARE(rows, 26);
    const QStringList header{QStringLiteral("名次"), QStringLiteral("名称"), QStringLiteral("金额"), QStringLiteral("占比")};
    if (suffix == QLatin1String("csv")) {
        const QList<QStringList> csv = readCsv(path);
        QCOMPARE(csv.size(), 27);
        QCOMPARE(csv.first(), header);
        // The CSV cells must equal the displayed texts, including money and percentage formatting.
        QCOMPARE(csv.mid(1), expected);
        return;
    }
    const QList<QVariantList> sheet = readXlsx(path);
    QCOMPARE(sheet.size(), 27);
    QCOMPARE(sheet.first().size(), 4);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(sheet.first().at(c).toString(), header.at(c));
    for (int i = 0; i < 26; ++i) {
        const QVariantList &cells = sheet.at(i + 1);
        const QStringList &want = expected.at(i);
        QCOMPARE(cells.size(), 4);
        QCOMPARE(cells.at(0).toDouble(), want.at(0).toDouble());
        QCOMPARE(cells.at(1).toString(), want.at(1));
        // Ranks start at 1 in item order, so rank text "1" maps to items[0]. This lets the raw
        // amount be checked even after sorting by name.
        const int item = want.at(0).toInt() - 1;
        QCOMPARE(cells.at(2).toDouble(), r.items.at(item).value); // the figure unchanged
        QCOMPARE(AnalysisChart::moneyText(cells.at(2).toDouble()), want.at(2));
        // The tolerance is far below a rounding step, so the stored fraction must equal the
        // displayed two-decimal percentage divided by 100, not the unrounded share.
        QVERIFY(qAbs(cells.at(3).toDouble() * 100 - want.at(3).chopped(1).toDouble()) < 1e-9);
    }
    // The workbook must define a 0.00% number format so the stored fractions show as percentages.
    QVERIFY(QString::fromUtf8(unzip(path, QStringLiteral("xl/styles.xml"))).contains(QStringLiteral("formatCode=\"0.00%\"")));
}

// Heading, period, print date, the chart, the rows as shown with their total, page numbers.
void TestAnalysisOutput::printedPages()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The source tree comes from QXR_SOURCE_DIR, or else from the directory above the test
    // sources.
    const QString source = qEnvironmentVariable("QXR_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")) +
                           QStringLiteral("/data/Data/Report/");
    QDir().mkpath(env.appDir() + QStringLiteral("Data/Report"));
    // The report template is copied from the source tree into the app directory's Data/Report
    // before the report is prepared.
    QVERIFY(QFile::copy(source + AnalysisOutput::templateFile(), env.appDir() + QStringLiteral("Data/Report/") + AnalysisOutput::templateFile()));

    // Eighty items with seventy shown give seventy rows plus one rest row of ten items.
    Ranking r(80, 70);
    // true asks for the table as well as the chart. The chart-only form is checked in
    // chartPdfOnReportPage.
    const PreparedReport report = r.output->prepareReport(true);
    QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(u'\n')));
    QVERIFY(report.pageCount() >= 2);
    QCOMPARE(report.pictures.size(), 1);
    // The picture is rendered wider than the on-screen chart, at least 2000 pixels.
    QVERIFY(report.pictures.first().width() >= 2000); // finer than the screen
    int pictures = 0;
    // Only the first page carries the chart picture.
    for (const PreparedItem &it : report.pages.first().items)
        pictures += it.kind == PreparedItem::Picture;
    QCOMPARE(pictures, 1);
    QStringList all;
    // Each page repeats the heading, chart title, period, print date and a caption giving its page
    // number and the page count.
    for (int p = 0; p < report.pageCount(); ++p) {
        const QStringList texts = pageTexts(report, p);
        QVERIFY(texts.contains(QStringLiteral("客户排行榜")));
        QVERIFY(texts.contains(r.chart->title()));
        QVERIFY(texts.contains(QStringLiteral("统计期间：2026-01-01 至 2026-12-31")));
        QVERIFY(texts.contains(QStringLiteral("打印日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QVERIFY(texts.contains(QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(report.pageCount())));
        all << texts;
    }
    for (const QString &caption : {QStringLiteral("名次"), QStringLiteral("名称"), QStringLiteral("金额"), QStringLiteral("占比")})
        QVERIFY2(pageTexts(report, 0).contains(caption), qPrintable(caption));
    double total = 0;
    for (int i = 0; i < 70; ++i) {
        QVERIFY2(all.contains(r.items.at(i).label), qPrintable(r.items.at(i).label));
        QVERIFY(all.contains(AnalysisChart::moneyText(r.items.at(i).value)));
    }
    // The total covers all eighty items: 80 × 123456.785 − 1000.5 × (0 + … + 79) = 9876542.8 −
    // 3161580 = 6714962.8, printed as 6,714,962.80.
    for (const AnalysisChart::Item &item : r.items)
        total += item.value;
    // The rest stays one row, as the table shows it; the total holds it.
    QVERIFY(!all.contains(r.items.at(75).label));
    QVERIFY(all.contains(RankingModel::restLabel(10)));
    QVERIFY(all.contains(QStringLiteral("合计")));
    QVERIFY(all.contains(AnalysisChart::moneyText(total)));
    QVERIFY(all.contains(QStringLiteral("100.00%")));
    if (const QString keep = qEnvironmentVariable("QXR_CHART_SNAPSHOTS"); !keep.isEmpty()) {
        TfrmReport preview;
        preview.setReport(report);
        preview.resize(1100, 1000);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.setFit(TfrmReport::Fit::Page);
        QVERIFY(preview.grab().save(QDir(keep).filePath(QStringLiteral("print-preview.png"))));
    }
}

void TestAnalysisOutput::chartPdfOnReportPage()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    const QString source = qEnvironmentVariable("QXR_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")) +
                           QStringLiteral("/data/Data/Report/");
    QDir().mkpath(env.appDir() + QStringLiteral("Data/Report"));
    QVERIFY(QFile::copy(source + AnalysisOutput::templateFile(), env.appDir() + QStringLiteral("Data/Report/") + AnalysisOutput::templateFile()));
    Ranking r(30, 20);
    // false leaves out the table. The result must fit on one page and have no total row.
    const PreparedReport chartOnly = r.output->prepareReport(false);
    QCOMPARE(chartOnly.pageCount(), 1);
    QVERIFY(!pageTexts(chartOnly, 0).contains(QStringLiteral("合计"))); // no table
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    QString error;
    // An empty size is passed, and the PDF is checked by its extracted text.
    QVERIFY2(r.output->writeChart(pdf, {}, &error), qPrintable(error));
    const QString text = pdfText(pdf);
    // The heading and the page caption in the text show that the chart was placed on a report
    // page.
    QVERIFY2(text.contains(QStringLiteral("客户排行榜")) && text.contains(QStringLiteral("第1页共1页")), qPrintable(text));
}

// Each command writes its log line first, also when it stops for want of a chart; a cancelled
// file choice writes nothing.
void TestAnalysisOutput::commandsLogAndAct()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Session::setCurrentUserId(QStringLiteral("Admin"));
    // Each log line is this prefix followed by the command's caption.
    const QString log = QStringLiteral("图表分析-客户排行榜-");
    ScriptedPrompter prompter;
    {
        QWidget host;
        auto *bar = new CommandBar(&host);
        auto *chart = new AnalysisChart(&host);
        AnalysisOutput::install(&host, bar, AnalysisOutput::chartSource(QStringLiteral("客户排行榜"), chart, [] { return QString(); }));
        // run returns true even when the command stops for want of a chart.
        QVERIFY(bar->run(QStringLiteral("导出图表")));
        QCOMPARE(prompter.lastText(), QStringLiteral("还没有分析结果，请先生成图表。"));
        // The log line is written even though nothing was exported.
        QCOMPARE(logCount(log + QStringLiteral("导出图表")), 1);
    }
    prompter.clear();
    // Twenty-five items with the default 20 shown give 20 rows plus a rest of five.
    Ranking r(25);
    QTemporaryDir dir;
    QString chosen;
    QStringList filters;
    // The chooser records the filters it was offered and returns chosen. An empty string stands
    // for a cancelled choice.
    AnalysisOutput::setFileChooser([&](QWidget *, const QString &, const QString &, const QStringList &offered) {
        filters = offered;
        return chosen;
    });
    QSize askedWith;
    // The chooser records the size it was offered and replaces it with 640×400, returning true to
    // accept.
    AnalysisOutput::setSizeChooser([&](QWidget *, QSize *size) {
        askedWith = *size;
        *size = QSize(640, 400);
        return true;
    });

    chosen = dir.filePath(QStringLiteral("图")); // no suffix: the first filter's
    QVERIFY(r.bar->run(QStringLiteral("导出图表")));
    QCOMPARE(filters.size(), 3);
    QCOMPARE(askedWith, r.output->defaultSize());
    QCOMPARE(QImage(chosen + QStringLiteral(".png")).size(), QSize(640, 400));
    QVERIFY(prompter.lastText().startsWith(QStringLiteral("已导出图表：")));

    chosen = dir.filePath(QStringLiteral("表.csv"));
    QVERIFY(r.bar->run(QStringLiteral("导出数据")));
    QCOMPARE(readCsv(chosen).size(), 26);
    QCOMPARE(prompter.lastText(), QStringLiteral("已导出 25 条记录。"));

    chosen.clear(); // cancelled
    prompter.clear();
    QVERIFY(r.bar->run(QStringLiteral("导出数据")));
    // A cancelled choice shows no message.
    QVERIFY(prompter.messages().isEmpty());

    QApplication::clipboard()->clear();
    QVERIFY(r.bar->run(QStringLiteral("复制图表")));
    // The clipboard image has the default size, so copying does not consult the size chooser,
    // which would have given 640×400.
    QCOMPARE(QApplication::clipboard()->image().size(), r.output->defaultSize());

    int previews = 0;
    // The hook counts previews and checks that each has at least one page.
    TfrmReport::setShowHook([&](TfrmReport *preview) {
        ++previews;
        QVERIFY(preview->report().pageCount() >= 1);
    });
    QVERIFY(r.bar->run(QStringLiteral("打印预览")));
    QCOMPARE(previews, 1);

    // The export command was logged twice: once for the empty chart and once here. Export data was
    // also logged twice, because the cancelled run still writes its log line.
    QCOMPARE(logCount(log + QStringLiteral("导出图表")), 2);
    QCOMPARE(logCount(log + QStringLiteral("导出数据")), 2);
    QCOMPARE(logCount(log + QStringLiteral("复制图表")), 1);
    QCOMPARE(logCount(log + QStringLiteral("打印预览")), 1);
}

// One shared set of commands on every analysis window, beside the window's own; the hidden
// "打印" stays hidden.
void TestAnalysisOutput::everyAnalysisWindowHasTheCommands()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    QList<std::pair<QWidget *, CommandBar *>> windows;
    QList<QWidget *> owned;
    using D = Distribution::Member;
    // Seven distribution windows, three ranking windows and four other windows give fourteen
    // windows to check.
    for (D m : {D::Region, D::CustLevel, D::CustOrigin, D::CustState, D::CustVocation, D::OperateOrigin, D::OperateType}) {
        auto *w = new DistributionWindow(m);
        owned << w;
        windows.append({w, w->commands()});
    }
    using R = Rankings::Member;
    for (R m : {R::Operations, R::Customers, R::Operaters}) {
        auto *w = new RankingWindow(m);
        owned << w;
        windows.append({w, w->commands()});
    }
    auto *time = new TfrmTimeAnalyse;
    auto *trend = new TfrmInOutAnalyse;
    auto *finance = new TfrmFinanceAnalyse;
    auto *style = new CustStyleWindow;
    owned << time << trend << finance << style;
    windows.append({time, time->commands()});
    windows.append({trend, trend->commands()});
    windows.append({finance, finance->commands()});
    windows.append({style, style->commands()});
    for (const auto &[window, bar] : windows) {
        for (const QString &caption : AnalysisOutput::commandCaptions())
            QVERIFY2(bar->button(caption), qPrintable(window->objectName() + caption));
        QVERIFY2(bar->button(QStringLiteral("打印")) && bar->button(QStringLiteral("打印"))->isHidden(),
                 qPrintable(window->objectName()));
        // Exactly one AnalysisOutput child per window shows the commands were installed once.
        QCOMPARE(window->findChildren<AnalysisOutput *>().size(), 1);
    }
    // The windows have no parent, so they are deleted here after all checks.
    qDeleteAll(owned);
}

// QTEST_MAIN builds the application object and runs the private slots in order, calling cleanup
// after each test function.
QTEST_MAIN(TestAnalysisOutput)
#include "tst_analysisoutput.moc"
