// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/Sql.h"
#include "reports/PageRanges.h"
#include "reports/PrintCatalogue.h"
#include "reports/ReportData.h"
#include "reports/ReportSources.h"
#include "reports/ReportTemplate.h"
#include "reports/ReportText.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QtTest>

namespace {

// A model that names its columns through the report role and captions them for people.
class TinyModel : public QAbstractTableModel
{
public:
    // The model has a fixed 3 rows by 2 columns.
    int rowCount(const QModelIndex & = {}) const override { return 3; }
    int columnCount(const QModelIndex & = {}) const override { return 2; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // In column 0 the codes fall as the rows rise (rows 0..2 give "C3", "C2", "C1"), so a
        // report sorted by code would not match model order; column 1 holds 2024-01-(row+1).
        if (role == Qt::EditRole)
            return i.column() == 0 ? QVariant(QStringLiteral("C%1").arg(3 - i.row())) : QVariant(QDate(2024, 1, i.row() + 1));
        // Every cell has the same display text, so any report value taken from DisplayRole instead
        // of EditRole would come out as "display".
        if (role == Qt::DisplayRole)
            return QStringLiteral("display");
        return QVariant();
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        // Vertical headers return nothing, so only column headers carry names.
        if (o != Qt::Horizontal)
            return QVariant();
        // The report role gives the field name used for lookups, and DisplayRole gives the caption
        // shown to people.
        if (role == ReportData::FieldNameRole)
            return s == 0 ? QStringLiteral("CustId") : QStringLiteral("CreateDate");
        if (role == Qt::DisplayRole)
            return s == 0 ? QStringLiteral("客户代码") : QStringLiteral("建档日期");
        return QVariant();
    }
};

QString sourceDir()
{
    // QXR_SOURCE_DIR takes precedence; otherwise the path is two directories above this source
    // file, as __FILE__ recorded it at compile time.
    const QString dir = qEnvironmentVariable("QXR_SOURCE_DIR");
    return dir.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..") : dir;
}

} // namespace

class TestReportTemplate : public QObject
{
    Q_OBJECT
private slots:
    void formatValues_data();
    void formatValues();
    void expandInsertsDataLiterally();
    void expandReportsMissingFields();
    void pageRanges_data();
    void pageRanges();
    void parseListTemplate();
    void parseLabelTemplate();
    void parseErrors_data();
    void parseErrors();
    void dataFromModelKeepsOrderAndNames();
    void dataFilteredAndCaseInsensitive();
    void shippedTemplatesParse();
    void catalogueStatementsRunOnEngine();
};

void TestReportTemplate::formatValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // The money format uses two decimals and comma grouping: 1234567.8 becomes "1,234,567.80".
    QTest::newRow("money grouping") << QVariant(1234567.8) << "money" << "1,234,567.80";
    QTest::newRow("money negative") << QVariant(-5.0) << "money" << "-5.00";
    // A sum lying on the half cent, 2.005, must come out as 2.01.
    QTest::newRow("money rounds") << QVariant(0.005 + 2.0) << "money" << "2.01";
    QTest::newRow("money from text") << QVariant(QStringLiteral("12.5")) << "money" << "12.50";
    // Text that does not parse as a number passes through unchanged, even under a numeric format.
    QTest::newRow("money not a number") << QVariant(QStringLiteral("n/a")) << "money" << "n/a";
    // The number format drops fraction digits that are zero but keeps any that are not, as the
    // next row shows.
    QTest::newRow("number trims zeros") << QVariant(1500.0) << "number" << "1,500";
    QTest::newRow("number keeps decimals") << QVariant(1500.25) << "number" << "1,500.25";
    // The int format rounds to the nearest whole number, so 1234.6 becomes "1,235".
    QTest::newRow("int") << QVariant(1234.6) << "int" << "1,235";
    // "fixed:N" takes its count of decimals from the part after the colon, so 3.14159 with fixed:3
    // becomes "3.142".
    QTest::newRow("fixed") << QVariant(3.14159) << "fixed:3" << "3.142";
    QTest::newRow("date from QDate") << QVariant(QDate(2024, 3, 5)) << "date" << "2024-03-05";
    // The date format also accepts text stored as yyyy-MM-dd, and a datetime, which loses its
    // time.
    QTest::newRow("date from stored text") << QVariant(QStringLiteral("2024-03-05")) << "date" << "2024-03-05";
    QTest::newRow("date from datetime") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30))) << "date" << "2024-03-05";
    QTest::newRow("datetime") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 30))) << "datetime" << "2024-03-05 14:30";
    // An empty format chooses by type: a date, or a datetime at midnight, prints as the date
    // alone, and a bool prints as a word.
    QTest::newRow("auto date") << QVariant(QDate(2024, 12, 31)) << "" << "2024-12-31";
    QTest::newRow("auto midnight datetime") << QVariant(QDateTime(QDate(2024, 12, 31), QTime(0, 0))) << "" << "2024-12-31";
    QTest::newRow("auto bool") << QVariant(true) << "" << "是";
    // Under the bool format, the text "0" counts as false.
    QTest::newRow("bool text false") << QVariant(QStringLiteral("0")) << "bool" << "否";
    // With no format, a double with no fraction prints without decimals, while 0.125 keeps all its
    // digits.
    QTest::newRow("auto double integral") << QVariant(42.0) << "" << "42";
    QTest::newRow("auto double") << QVariant(0.125) << "" << "0.125";
    // A null value yields empty text even under the money format.
    QTest::newRow("null money") << QVariant() << "money" << "";
    // Markup in a value is neither escaped nor removed.
    QTest::newRow("text stays") << QVariant(QStringLiteral("<b>x</b>")) << "" << "<b>x</b>";
}

void TestReportTemplate::formatValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(ReportText::format(value, format), expected);
}

void TestReportTemplate::expandInsertsDataLiterally()
{
    // The value of CustName itself contains a reference, {{Secret}}, so the expected output shows
    // that inserted values are never expanded again.
    const QVariantMap row{{QStringLiteral("CustName"), QStringLiteral("{{Secret}} & <i>y</i>")},
                          {QStringLiteral("Secret"), QStringLiteral("LEAK")},
                          {QStringLiteral("Amount"), 1234.5}};
    // The resolver matches names case-insensitively and clears *found on a miss; on a hit it
    // leaves *found as the caller set it.
    auto resolve = [&](const QString &name, bool *found) {
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        *found = false;
        return QVariant();
    };
    // In this one call, {{custname}} matches CustName, spaces around the name and the format are
    // trimmed, and "money" turns 1234.5 into "1,234.50".
    QCOMPARE(ReportText::expand(QStringLiteral("客户：{{custname}}，金额 {{ Amount : money }}。"), resolve),
             QStringLiteral("客户：{{Secret}} & <i>y</i>，金额 1,234.50。"));
    // An unclosed reference is template text, kept as written.
    QCOMPARE(ReportText::expand(QStringLiteral("a {{CustName"), resolve), QStringLiteral("a {{CustName"));
}

void TestReportTemplate::expandReportsMissingFields()
{
    QStringList missing;
    // The third argument is called once for each unresolved reference, so two copies of the same
    // name report twice, and each reference becomes empty text.
    const QString out = ReportText::expand(
        QStringLiteral("[{{Nope}}|{{Nope}}]"), [](const QString &, bool *found) { *found = false; return QVariant(); },
        [&](const QString &n) { missing << n; });
    QCOMPARE(out, QStringLiteral("[|]"));
    QCOMPARE(missing, (QStringList{QStringLiteral("Nope"), QStringLiteral("Nope")}));
}

void TestReportTemplate::pageRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<bool>("ok");
    // Empty text selects every page from 1 to count.
    QTest::newRow("empty = all") << "" << 3 << QList<int>{1, 2, 3} << true;
    QTest::newRow("list and range") << "1,3,5-12" << 20 << QList<int>{1, 3, 5, 6, 7, 8, 9, 10, 11, 12} << true;
    // Spaces are ignored, and the result is sorted and without duplicates: the 3 from "2-3" and
    // the single 3 appear once.
    QTest::newRow("spaces, unsorted, repeats") << " 7 , 2-3, 3 " << 9 << QList<int>{2, 3, 7} << true;
    // A range is cut at the last page, so 5-12 over 6 pages gives 5 and 6.
    QTest::newRow("range cut at last page") << "5-12" << 6 << QList<int>{5, 6} << true;
    QTest::newRow("full-width comma") << "1，3" << 5 << QList<int>{1, 3} << true;
    // When nothing remains after cutting, parsing fails rather than returning an empty list.
    QTest::newRow("only beyond the end") << "8" << 6 << QList<int>{} << false;
    QTest::newRow("reversed") << "5-3" << 9 << QList<int>{} << false;
    // Pages count from 1, so 0 is an error.
    QTest::newRow("zero") << "0" << 9 << QList<int>{} << false;
    QTest::newRow("words") << "first" << 9 << QList<int>{} << false;
    QTest::newRow("open range") << "3-" << 9 << QList<int>{} << false;
}

void TestReportTemplate::pageRanges()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QList<int>, pages);
    QFETCH(bool, ok);
    QList<int> got;
    QString error;
    QCOMPARE(PageRanges::parse(text, count, &got, &error), ok);
    // On failure only a non-empty error is required; the contents of got are not compared.
    if (ok)
        QCOMPARE(got, pages);
    else
        QVERIFY(!error.isEmpty());
}

void TestReportTemplate::parseListTemplate()
{
    // Sections are in brackets, settings are "key = value" lines, cells are split at '|', and
    // "\\|" in this C++ literal is an escaped bar in the template text.
    const QString text = QStringLiteral(
        "# comment\n[page]\nsize = A5\norientation = landscape\nmargins = 10 8 6 4\nfont = 11 WenQuanYi Micro Hei\n"
        "title = 标题\n[header]\nrow = 14 bold rule | {{@Company}} | {{@Title}} | 打印日期：{{@Date}}\n"
        "[list]\ncolumn = 金额 | Amount | 20% | | money\ncolumn = 说明\\|备注 | Memo | 30 | center\n"
        "totals = Amount\n[group]\nfield = CustID\nrow = bold | {{CustName}}\ntotals = Amount\n"
        "[footer]\nrow = 8 | | 第 {{@Page}} 页 共 {{@Pages}} 页\n");
    ReportTemplate t;
    QString error;
    QVERIFY2(ReportTemplate::parse(text, &t, &error), qPrintable(error));
    QCOMPARE(t.body, ReportTemplate::Body::List);
    // A5 landscape must give the 148 x 210 mm sheet turned to 210 wide by 148 high.
    QCOMPARE(t.effectivePageSize(), QSizeF(210, 148));
    // "margins = 10 8 6 4" is read as top, right, bottom, left, while QMarginsF takes left, top,
    // right, bottom; that gives (4, 10, 8, 6).
    QCOMPARE(t.margins, QMarginsF(4, 10, 8, 6));
    QCOMPARE(t.fontSize, 11.0);
    QCOMPARE(t.fontFamily, QStringLiteral("WenQuanYi Micro Hei"));
    QCOMPARE(t.header.size(), 1);
    // "14 bold rule" sets size, bold and a rule, and the three texts after the style fill left,
    // center and right.
    QCOMPARE(t.header[0].style.size, 14.0);
    QVERIFY(t.header[0].style.bold && t.header[0].style.rule);
    QCOMPARE(t.header[0].right, QStringLiteral("打印日期：{{@Date}}"));
    QCOMPARE(t.columns.size(), 2);
    // A width of "20%" marks the column as a percentage, while a plain "30" is an absolute width.
    QVERIFY(t.columns[0].percent);
    QCOMPARE(t.columns[0].format, QStringLiteral("money"));
    QCOMPARE(t.columns[1].caption, QStringLiteral("说明|备注"));
    QCOMPARE(t.columns[1].width, 30.0);
    // "center" becomes horizontal centering alone, with no vertical flag.
    QCOMPARE(t.columns[1].align, Qt::Alignment(Qt::AlignHCenter));
    QCOMPARE(t.groupField, QStringLiteral("CustID"));
    QCOMPARE(t.groupTotals, QStringList{QStringLiteral("Amount")});
    // The footer's left cell is empty, so its text fills the center.
    QCOMPARE(t.footer[0].center, QStringLiteral("第 {{@Page}} 页 共 {{@Pages}} 页"));
}

void TestReportTemplate::parseLabelTemplate()
{
    ReportTemplate t;
    QString error;
    // The label size and grid are read from "a x b" forms, and origin and gap from comma pairs.
    QVERIFY2(ReportTemplate::parse(QStringLiteral("[page]\nsize = 210x297\nmargins = 0\n[label]\nsize = 99.1 x 38.1\n"
                                                  "grid = 2 x 7\norigin = 4.65, 15.15\ngap = 2.5, 0\n"
                                                  "item = 5 3 40 6 | 12 boxes=6 | {{PostCode}}\n"
                                                  "item = 5 9 89 12 | right top | a | b\n"),
                                   &t, &error),
             qPrintable(error));
    QCOMPARE(t.body, ReportTemplate::Body::Label);
    QCOMPARE(t.labelSize, QSizeF(99.1, 38.1));
    QCOMPARE(t.labelColumns, 2);
    QCOMPARE(t.labelRows, 7);
    QCOMPARE(t.labelOrigin, QPointF(4.65, 15.15));
    QCOMPARE(t.labelGap, QSizeF(2.5, 0));
    QCOMPARE(t.labelItems.size(), 2);
    QCOMPARE(t.labelItems[0].rect, QRectF(5, 3, 40, 6));
    // The style "12 boxes=6" is a font size followed by a count of boxes.
    QCOMPARE(t.labelItems[0].style.boxes, 6);
    QCOMPARE(t.labelItems[1].style.align, Qt::AlignRight | Qt::AlignTop);
    // Cells after the style are joined back with '|' and lose their outer spaces, so " a | b"
    // becomes "a|b".
    QCOMPARE(t.labelItems[1].text, QStringLiteral("a|b")); // a text may contain the separator
}

void TestReportTemplate::parseErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Error messages begin with the 1-based line number, and only a leading part of each message
    // is given because the test matches with contains.
    QTest::newRow("unknown section") << "[pagee]\n" << "第 1 行：未知的段";
    QTest::newRow("unknown key") << "[page]\ncolour = red\n" << "第 2 行：[page] 中未知的设置";
    QTest::newRow("bad size") << "[page]\nsize = huge\n" << "第 2 行：纸张应为";
    QTest::newRow("bad format") << "[list]\ncolumn = a | A | 10 | | currency\n" << "第 2 行：未知的格式";
    QTest::newRow("bad align") << "[list]\ncolumn = a | A | 10 | middle\n" << "第 2 行：对齐应为";
    // A template with no body section is still checked as a list, so it fails for lack of a
    // column.
    QTest::newRow("no columns") << "[page]\nsize = A4\n" << "[list] 至少要有一个 column";
    QTest::newRow("two bodies") << "[list]\ncolumn = a | A\n[record]\nfield = a | A\n" << "只能有其中一个";
    QTest::newRow("key outside section") << "size = A4\n" << "第 1 行：设置之前应有段名";
    QTest::newRow("bad style") << "[header]\nrow = huge | x\n[list]\ncolumn = a | A\n" << "第 2 行：无法识别的样式";
    QTest::newRow("label without size") << "[label]\ngrid = 2 x 2\n" << "[label] 缺少 size";
    // A margin of 100 on every side leaves no printable area on the page.
    QTest::newRow("margins too wide") << "[page]\nmargins = 100\n[list]\ncolumn = a | A\n" << "页边距过大";
}

void TestReportTemplate::parseErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    ReportTemplate t;
    QString error;
    QVERIFY(!ReportTemplate::parse(text, &t, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestReportTemplate::dataFromModelKeepsOrderAndNames()
{
    TinyModel model;
    // fromModel takes names from the report header role, captions from the display header and
    // values from EditRole, keeping model row order.
    const ReportData d = ReportData::fromModel(model);
    QCOMPARE(d.columns(), (QStringList{QStringLiteral("CustId"), QStringLiteral("CreateDate")}));
    QCOMPARE(d.caption(0), QStringLiteral("客户代码"));
    QCOMPARE(d.rowCount(), 3);
    // Column names match case-insensitively here and in the next line.
    QCOMPARE(d.value(0, QStringLiteral("custid")).toString(), QStringLiteral("C3")); // model order, edit values
    QCOMPARE(d.value(2, QStringLiteral("CUSTID")).toString(), QStringLiteral("C1"));
    QCOMPARE(d.value(1, QStringLiteral("CreateDate")).toDate(), QDate(2024, 1, 2));
}

void TestReportTemplate::dataFilteredAndCaseInsensitive()
{
    ReportData d({QStringLiteral("CustID"), QStringLiteral("Name")});
    d.appendRow({QStringLiteral("A "), QStringLiteral("x")});
    d.appendRow({QStringLiteral("B"), QStringLiteral("y")});
    // Values beyond the declared columns are dropped.
    d.appendRow({QStringLiteral("A"), QStringLiteral("z"), QStringLiteral("extra dropped")});
    // The filter matches both "A " and "A", so a stored value's trailing space is not significant;
    // the column name also matches regardless of case.
    const ReportData a = d.filtered(QStringLiteral("custid"), QStringLiteral("A"));
    QCOMPARE(a.rowCount(), 2);
    QCOMPARE(a.value(1, QStringLiteral("NAME")).toString(), QStringLiteral("z"));
    // A filter on an unknown column gives zero rows, not an error.
    QCOMPARE(d.filtered(QStringLiteral("Missing"), QStringLiteral("A")).rowCount(), 0);
    // A row index out of range yields a null QVariant.
    QCOMPARE(d.value(5, 0), QVariant());
}

void TestReportTemplate::shippedTemplatesParse()
{
    const QDir dir(sourceDir() + QStringLiteral("/data/Data/Report"));
    QVERIFY2(dir.exists(), qPrintable(dir.path()));
    // Every template named by the print catalogue must load from the report directory.
    for (const PrintEntry &e : PrintCatalogue::entries()) {
        ReportTemplate t;
        QString error;
        QVERIFY2(ReportTemplate::load(dir.filePath(e.templateFile), &t, &error), qPrintable(e.templateFile + ": " + error));
        // A detail print keeps only the master's rows, and its template says how.
        if (e.isDetail() && t.body != ReportTemplate::Body::Label)
            QVERIFY2(!t.linkDetail.isEmpty(), qPrintable(e.templateFile));
    }
    // Every .frf file in the directory must parse too, including files no catalogue entry names.
    for (const QString &f : dir.entryList({QStringLiteral("*.frf")})) {
        ReportTemplate t;
        QString error;
        QVERIFY2(ReportTemplate::load(dir.filePath(f), &t, &error), qPrintable(f + ": " + error));
    }
    QVERIFY(PrintCatalogue::find(QStringLiteral("frcustomers")));
    QCOMPARE(PrintCatalogue::find(QStringLiteral("PlanDetail"))->templateFile, QStringLiteral("frPlanDetail.frf"));
    QCOMPARE(PrintCatalogue::find(QStringLiteral("CustomerList"))->logText, QStringLiteral("客户业务管理-客户资料-打印"));
    // find returns null for an unknown name.
    QVERIFY(!PrintCatalogue::find(QStringLiteral("frNothing")));
}

// Every dataset a print command names can be read on this engine, with the fields its
// template refers to, and dates arrive as dates.
void TestReportTemplate::catalogueStatementsRunOnEngine()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // The date goes in as text, so the later check shows that the source turns it into a QDate.
    Sql::exec(QStringLiteral("insert into tblCustomers (CustId, CustName, CreateDate) values (:id, :n, :d)"),
              {{QStringLiteral(":id"), QStringLiteral("C1")}, {QStringLiteral(":n"), QStringLiteral("甲公司")},
               {QStringLiteral(":d"), QStringLiteral("2024-03-05")}});
    // These rows set up one record with an amount of 100 and one detail row of 30; qryGathering
    // must later report 70, which is 100 - 30.
    Sql::exec(QStringLiteral("insert into tblOperates (OperateID, CustID, InOrOut, RMB, CompactAmount) values ('OP1', 'C1', :dir, 100, 100)"),
              {{QStringLiteral(":dir"), QStringLiteral("收款")}});
    Sql::exec(QStringLiteral("insert into tblOperateDetail (OperateID, DetailNo, RMB) values ('OP1', '1', 30)"));
    const QDir dir(sourceDir() + QStringLiteral("/data/Data/Report"));
    QStringList seen;
    for (const PrintEntry &e : PrintCatalogue::entries()) {
        // Both the dataset and the master dataset are loaded, each name only once, and empty names
        // are skipped.
        for (const QString &ds : {e.dataset, e.masterDataset}) {
            if (ds.isEmpty() || seen.contains(ds))
                continue;
            seen << ds;
            ReportData data;
            QString error;
            QVERIFY2(ReportSources::load(ds, &data, &error), qPrintable(ds + ": " + error));
            QVERIFY2(data.columnCount() > 0, qPrintable(ds));
        }
        ReportTemplate t;
        QString error;
        QVERIFY(ReportTemplate::load(dir.filePath(e.templateFile), &t, &error));
        ReportData data;
        QVERIFY(ReportSources::load(e.dataset, &data, &error));
        // A field holding a {{}} reference is computed text; only plain field names must exist as
        // dataset columns.
        for (const ReportColumn &c : t.columns)
            if (!ReportText::hasReference(c.field))
                QVERIFY2(data.hasColumn(c.field), qPrintable(e.templateFile + ": " + c.field));
        for (const ReportField &f : t.recordFields)
            if (!ReportText::hasReference(f.field))
                QVERIFY2(data.hasColumn(f.field), qPrintable(e.templateFile + ": " + f.field));
    }
    ReportData customers, gathering;
    QString error;
    QVERIFY(ReportSources::load(QStringLiteral("tblCustomers"), &customers, &error));
    // CreateDate must arrive as a QDate, even though it was written as text.
    QCOMPARE(customers.value(0, QStringLiteral("CreateDate")).metaType().id(), QMetaType::QDate);
    QVERIFY(ReportSources::load(QStringLiteral("qryGathering"), &gathering, &error));
    QCOMPARE(gathering.rowCount(), 1);
    QCOMPARE(gathering.value(0, QStringLiteral("gathering")).toDouble(), 70.0);
    // On this database the company profile's UserName is empty.
    QCOMPARE(ReportSources::companyProfile().value(QStringLiteral("UserName")).toString(), QString());
}

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
