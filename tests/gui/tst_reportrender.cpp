/*
 * Renders reports with `ReportJob::prepare` from template text and `ReportData` rows, writes them
 * with `ReportOutput::writePdf` into a temporary directory, and checks the PDFs through
 * `pdftotext`. `pdfPages` reads page text in layout order, split at form feeds. `pdfWords` reads
 * word boxes converted to millimetres, for checking where items sit on the sheet. Some tests write
 * their own templates in the INI-like section format; others use the shipped label, envelope and
 * contact templates found through `sourceDir`. Covered cases include row order and formats, model
 * filtering, page breaks, literal data, master/detail selection, group and per-currency totals,
 * error and warning pages, and label and envelope geometry.
 */
#include "report/ReportJob.h"
#include "report/ReportOutput.h"
#include "report/ReportRenderer.h"
#include "reports/ReportData.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString sourceDir()
{
    // QXR_SOURCE_DIR overrides the default, which is two levels above the directory this file was
    // compiled from. Shipped templates are therefore found even when the test runs from a build
    // directory.
    const QString dir = qEnvironmentVariable("QXR_SOURCE_DIR");
    return dir.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../..") : dir;
}

QString shipped(const QString &file)
{
    return sourceDir() + QStringLiteral("/data/Data/Report/") + file;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // On a failed start, a timeout after 60 s or a nonzero exit, returns a "<program failed:
    // stderr>" marker instead of output. That marker then shows up in the assertion messages.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page, in reading order.
QStringList pdfPages(const QString &pdf)
{
    // pdftotext ends every page with a form feed, so the split leaves a trailing empty piece. For
    // example, "a\fb\f" splits into ["a", "b", ""], and the check below drops the "".
    QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// pdftotext drops blanks between CJK characters of small type; compare without them.
QString squeezed(QString s)
{
    // Static, so the pattern is compiled only once across calls.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return s.remove(blanks);
}

struct Word {
    // The word as pdftotext wrote it in its bbox output.
    QString text;
    QRectF mm; // position on its page in millimetres
    // 0-based page index.
    int page;
};

QList<Word> pdfWords(const QString &pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Word> words;
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Starts at -1 so that the first "<page " tag makes it 0.
    int page = -1;
    int pos = 0;
    const double mm = 25.4 / 72.0;
    while (true) {
        const int nextPage = html.indexOf(QLatin1String("<page "), pos);
        auto m = re.match(html, pos);
        // Whichever comes first in the text decides the step: a page tag advances the page and
        // skips past its six characters "<page ", and a word is read otherwise. This keeps each
        // word attached to the page it follows.
        if (nextPage >= 0 && (!m.hasMatch() || nextPage < m.capturedStart())) {
            ++page;
            pos = nextPage + 6;
            continue;
        }
        if (!m.hasMatch())
            break;
        // Coordinates are in points, which are 1/72 inch, and are multiplied by 25.4/72 to get
        // millimetres. For example, 72 pt becomes 25.4 mm.
        words << Word{m.captured(5), QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                                            QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm)),
                      page};
        pos = m.capturedEnd();
    }
    return words;
}

QString writeTemplate(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    // The QFile is closed when it goes out of scope, so the content is flushed before the caller
    // hands the path to ReportJob.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

// A4 list template with a bold title row, a ruled company and date row, and a page x of y footer.
// It has four columns, with money and date formats on the last two, and a total over Amount.
const char *ListTemplate = "[page]\nsize = A4\nmargins = 15\ntitle = 测试清单\n"
                           "[header]\nrow = 16 bold | | {{@Title}} |\nrow = 9 rule | {{@Company}} | | 打印日期：{{@Date}}\n"
                           "[footer]\nrow = 8 | | 第 {{@Page}} 页 共 {{@Pages}} 页 |\n"
                           "[list]\ncolumn = 代码 | CustId | 20% |\ncolumn = 名称 | CustName | |\n"
                           "column = 金额 | Amount | 25% | | money\ncolumn = 日期 | Day | 20% | | date\n"
                           "totals = Amount\n";

ReportData customers(int n)
{
    ReportData d({QStringLiteral("CustId"), QStringLiteral("CustName"), QStringLiteral("Amount"), QStringLiteral("Day")});
    for (int i = 0; i < n; ++i)
        d.appendRow({QStringLiteral("K%1").arg(i + 1, 4, 10, QLatin1Char('0')), QStringLiteral("客户%1号").arg(i + 1),
                     1000.5 * (i + 1), QDate(2024, 1, 1).addDays(i)});
    return d;
}

} // namespace

class TestReportRender : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void listPrintsRowsInOrderWithFormats();
    void filteredModelPrintsOnlyItsRows();
    void manyRowsBreakIntoNumberedPages();
    void dataIsPrintedLiterally();
    void detailTemplatePrintsOnlyMastersRows();
    void groupsWithSubtotals();
    void amountsOfSeveralCurrenciesTotalPerCurrency();
    void numbersTooWideForTheirColumnStayOnOneLine();
    void missingTemplateShowsWhichFile();
    void brokenTemplateShowsTheError();
    void missingFieldIsReported();
    void labelsArePlacedOnTheSheet();
    void envelopeWithSender();

private:
    // Logs a write error but still returns the path, so the later read-back fails visibly instead
    // of silently.
    QString pdf(const PreparedReport &r, const QString &name)
    {
        const QString file = m_dir.filePath(name);
        QString error;
        if (!ReportOutput::writePdf(r, file, &error))
            qWarning() << error;
        return file;
    }
    QTemporaryDir m_dir;
    // The company record passed to every prepare call. Its UserName is the company text the header
    // and envelope tests look for.
    QVariantMap m_company{{QStringLiteral("UserName"), QStringLiteral("青岛海风贸易有限公司")},
                          {QStringLiteral("Address"), QStringLiteral("青岛市香港中路 8 号")},
                          {QStringLiteral("PostCode"), QStringLiteral("266071")},
                          {QStringLiteral("Telephone"), QStringLiteral("0532-1234567")},
                          {QStringLiteral("Fax"), QString()}};
};

void TestReportRender::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Setting QXR_KEEP_REPORTS keeps the PDF directory after the run.
    if (qEnvironmentVariableIsSet("QXR_KEEP_REPORTS")) { // to look at the PDFs
        m_dir.setAutoRemove(false);
        qInfo() << "reports in" << m_dir.path();
    }
    // Skipping in initTestCase skips every test in this class.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is needed to read the PDFs back");
}

void TestReportRender::listPrintsRowsInOrderWithFormats()
{
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir, QStringLiteral("t.frf"), QString::fromUtf8(ListTemplate));
    ReportData d = customers(0);
    d.appendRow({QStringLiteral("Z9"), QStringLiteral("最后一位"), 1234567.8, QDate(2024, 3, 5)});
    // Day here is a string rather than a QDate, and it must still print unchanged.
    d.appendRow({QStringLiteral("A1"), QStringLiteral("第一位"), 0.5, QStringLiteral("2023-12-31")});
    // A fixed print date makes the header date checkable.
    const PreparedReport r = ReportJob::prepare(tpl, d, nullptr, m_company, QDate(2025, 6, 7));
    QVERIFY(r.warnings.isEmpty());
    const QStringList pages = pdfPages(pdf(r, QStringLiteral("order.pdf")));
    QCOMPARE(pages.size(), 1);
    const QString t = pages.first();
    QVERIFY2(t.contains(QStringLiteral("测试清单")), qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("青岛海风贸易有限公司")));
    QVERIFY(t.contains(QStringLiteral("打印日期：2025-06-07")));
    QVERIFY(squeezed(t).contains(QStringLiteral("第1页共1页")));
    QVERIFY(t.indexOf(QStringLiteral("Z9")) < t.indexOf(QStringLiteral("A1"))); // dataset order, not sorted
    QVERIFY(t.contains(QStringLiteral("1,234,567.80")));
    QVERIFY(t.contains(QStringLiteral("2024-03-05")));
    QVERIFY(t.contains(QStringLiteral("2023-12-31")));
    // 1234567.8 + 0.5 = 1234568.3, which the money format shows as 1,234,568.30.
    QVERIFY(t.contains(QStringLiteral("1,234,568.30"))); // the total
    QVERIFY(t.indexOf(QStringLiteral("代码")) < t.indexOf(QStringLiteral("Z9")));
}

void TestReportRender::filteredModelPrintsOnlyItsRows()
{
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("CustId"), QStringLiteral("CustName")});
    for (const char *row : {"B2|北方公司", "A1|安华公司", "C3|春城公司", "B1|北辰公司"}) {
        const QStringList p = QString::fromUtf8(row).split(QLatin1Char('|'));
        model.appendRow({new QStandardItem(p[0]), new QStandardItem(p[1])});
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(0);
    // Keeps B2 and B1, and the descending sort puts B2 first. The report must follow the proxy's
    // rows and order, not the source model's.
    proxy.setFilterRegularExpression(QStringLiteral("^B"));
    proxy.sort(0, Qt::DescendingOrder);
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir, QStringLiteral("t.frf"),
                                      QStringLiteral("[list]\ncolumn = 代码 | custid\ncolumn = 名称 | CUSTNAME\n"));
    const QString t = pdfPages(pdf(ReportJob::prepare(tpl, ReportData::fromModel(proxy), nullptr, m_company),
                                   QStringLiteral("filter.pdf")))
                          .join(QString());
    QVERIFY2(t.contains(QStringLiteral("北方公司")) && t.contains(QStringLiteral("北辰公司")), qPrintable(t));
    QVERIFY(!t.contains(QStringLiteral("安华公司")));
    QVERIFY(!t.contains(QStringLiteral("春城公司")));
    QVERIFY(t.indexOf(QStringLiteral("B2")) < t.indexOf(QStringLiteral("B1")));
}

void TestReportRender::manyRowsBreakIntoNumberedPages()
{
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir, QStringLiteral("t.frf"), QString::fromUtf8(ListTemplate));
    const int rows = 300;
    const PreparedReport r = ReportJob::prepare(tpl, customers(rows), nullptr, m_company);
    // 300 rows must need at least four A4 pages.
    QVERIFY(r.pageCount() >= 4);
    const QStringList pages = pdfPages(pdf(r, QStringLiteral("many.pdf")));
    QCOMPARE(pages.size(), r.pageCount());
    int next = 1;
    for (int i = 0; i < pages.size(); ++i) {
        const QString &p = pages.at(i);
        QVERIFY2(squeezed(p).contains(QStringLiteral("第%1页共%2页").arg(i + 1).arg(pages.size())), qPrintable(p));
        QVERIFY(p.contains(QStringLiteral("测试清单")));   // header on every page
        QVERIFY(p.contains(QStringLiteral("代码")));       // column captions on every page
        // Rows continue where the previous page stopped: no row lost or repeated.
        static const QRegularExpression code(QStringLiteral("K(\\d{4})"));
        auto it = code.globalMatch(p);
        while (it.hasNext()) {
            const int n = it.next().captured(1).toInt();
            QCOMPARE(n, next);
            ++next;
        }
    }
    // After the loop, `next` must be 301, meaning every row from K0001 to K0300 appeared exactly
    // once, in order.
    QCOMPARE(next, rows + 1);
    QVERIFY(pages.last().contains(QStringLiteral("合计")));
}

void TestReportRender::dataIsPrintedLiterally()
{
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir, QStringLiteral("t.frf"),
                                      QStringLiteral("[page]\ntitle = {{Master.CustName}}\n[header]\nrow = | {{@Title}}\n"
                                                     "[list]\ncolumn = 名称 | CustName\ncolumn = 组合 | [{{CustName}}] {{CustId}}\n"));
    ReportData d({QStringLiteral("CustId"), QStringLiteral("CustName")});
    d.appendRow({QStringLiteral("X1"), QStringLiteral("<b>x</b>")});
    d.appendRow({QStringLiteral("X2"), QStringLiteral("{{CustId}}&amp;")});
    const QVariantMap master{{QStringLiteral("CustName"), QStringLiteral("{{@Page}}<i>m</i>")}};
    const QString t = pdfPages(pdf(ReportJob::prepare(tpl, d, &master, m_company), QStringLiteral("literal.pdf"))).join(QString());
    QVERIFY2(t.contains(QStringLiteral("<b>x</b>")), qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("[<b>x</b>] X1")));
    QVERIFY(t.contains(QStringLiteral("{{CustId}}&amp;")));
    QVERIFY(t.contains(QStringLiteral("[{{CustId}}&amp;] X2")));
    QVERIFY(t.contains(QStringLiteral("{{@Page}}<i>m</i>")));
}

void TestReportRender::detailTemplatePrintsOnlyMastersRows()
{
    ReportData contacts({QStringLiteral("LinkmanID"), QStringLiteral("CustID"), QStringLiteral("Name"),
                         QStringLiteral("NickName"), QStringLiteral("Department"), QStringLiteral("Duty"),
                         QStringLiteral("Telephone"), QStringLiteral("Mobile"), QStringLiteral("Email"), QStringLiteral("Main")});
    contacts.appendRow({QStringLiteral("L1"), QStringLiteral("C1"), QStringLiteral("张三"), {}, {}, {}, {}, {}, {}, true});
    contacts.appendRow({QStringLiteral("L2"), QStringLiteral("C2"), QStringLiteral("李四"), {}, {}, {}, {}, {}, {}, false});
    contacts.appendRow({QStringLiteral("L3"), QStringLiteral("C1"), QStringLiteral("王五"), {}, {}, {}, {}, {}, {}, false});
    const QVariantMap master{{QStringLiteral("CustId"), QStringLiteral("C1")},
                             {QStringLiteral("CustName"), QStringLiteral("东方商贸")},
                             {QStringLiteral("Address"), QStringLiteral("上海")}};
    // The shipped contact template, with master C1, is expected to print only the contact rows
    // whose CustID is C1, and a count of 2.
    const PreparedReport r = ReportJob::prepare(shipped(QStringLiteral("frCustomerLinkman.frf")), contacts, &master, m_company);
    QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(QLatin1Char('\n'))));
    const QString t = pdfPages(pdf(r, QStringLiteral("detail.pdf"))).join(QString());
    QVERIFY2(t.contains(QStringLiteral("东方商贸")), qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("张三")));
    QVERIFY(t.contains(QStringLiteral("王五")));
    QVERIFY(!t.contains(QStringLiteral("李四")));
    QVERIFY(squeezed(t).contains(QStringLiteral("共2条记录")));
}

void TestReportRender::groupsWithSubtotals()
{
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir, QStringLiteral("t.frf"),
                                      QStringLiteral("[list]\ncolumn = 业务 | OperateID\ncolumn = 金额 | RMB | 40 | | money\n"
                                                     "totals = RMB\ntotalCaption = 总计{{@Count}}笔\n"
                                                     "[group]\nfield = CustName\nrow = bold | 客户：{{CustName}}\n"
                                                     "totals = RMB\ntotalCaption = 小计{{@Count}}笔\n"));
    ReportData d({QStringLiteral("OperateID"), QStringLiteral("CustName"), QStringLiteral("RMB")});
    d.appendRow({QStringLiteral("P1"), QStringLiteral("甲"), 1000.0});
    d.appendRow({QStringLiteral("P2"), QStringLiteral("甲"), 2000.25});
    d.appendRow({QStringLiteral("P3"), QStringLiteral("乙"), 5.0});
    const QString t = pdfPages(pdf(ReportJob::prepare(tpl, d, nullptr, m_company), QStringLiteral("group.pdf"))).join(QString());
    const QStringList lines = t.split(QLatin1Char('\n'));
    // Returns the index of the first line containing `s`, or -1. `lines.value(-1)` is then empty,
    // so a missing line fails the check.
    auto lineOf = [&](const QString &s) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(s))
                return i;
        return -1;
    };
    QVERIFY2(lineOf(QStringLiteral("客户：甲")) >= 0, qPrintable(t));
    QVERIFY(lineOf(QStringLiteral("客户：甲")) < lineOf(QStringLiteral("P1")));
    // The 甲 subtotal is 1000 + 2000.25 = 3000.25, and the grand total adds 5 to give 3005.25.
    QVERIFY(lines.value(lineOf(QStringLiteral("小计2笔"))).contains(QStringLiteral("3,000.25")));
    QVERIFY(lineOf(QStringLiteral("小计2笔")) < lineOf(QStringLiteral("客户：乙")));
    QVERIFY(lines.value(lineOf(QStringLiteral("小计1笔"))).contains(QStringLiteral("5.00")));
    QVERIFY(lines.value(lineOf(QStringLiteral("总计3笔"))).contains(QStringLiteral("3,005.25")));
}

// Contract amounts in USD and CNY never add into one number: the total row adds the yuan column
// only, and one row per currency adds the amounts that share it (rows need not be sorted by it).
void TestReportRender::amountsOfSeveralCurrenciesTotalPerCurrency()
{
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir, QStringLiteral("t.frf"),
                                      QStringLiteral("[list]\ncolumn = 业务 | OperateID\ncolumn = 币别 | CurrID\n"
                                                     "column = 合同金额 | CompactAmount | 40 | | money\n"
                                                     "column = 折人民币 | RMB | 40 | | money\n"
                                                     "totals = RMB\ntotalsBy = CurrID: CompactAmount, RMB\n"
                                                     "totalsByCaption = 其中{{CurrID}}{{@Count}}笔\n"));
    ReportData d({QStringLiteral("OperateID"), QStringLiteral("CurrID"), QStringLiteral("CompactAmount"), QStringLiteral("RMB")});
    d.appendRow({QStringLiteral("P1"), QStringLiteral("USD"), 100.0, 710.0});
    d.appendRow({QStringLiteral("P2"), QStringLiteral("CNY"), 2000.0, 2000.0});
    d.appendRow({QStringLiteral("P3"), QStringLiteral("USD"), 50.5, 358.55});
    const QString t = pdfPages(pdf(ReportJob::prepare(tpl, d, nullptr, m_company), QStringLiteral("cur.pdf"))).join(QString());
    const QStringList lines = t.split(QLatin1Char('\n'));
    // Returns the first line containing `s`, or an empty string if none does.
    auto lineWith = [&](const QString &s) {
        for (const QString &l : lines)
            if (l.contains(s))
                return l;
        return QString();
    };
    // The RMB total is 710 + 2000 + 358.55 = 3068.55.
    QVERIFY2(lineWith(QStringLiteral("合计")).contains(QStringLiteral("3,068.55")), qPrintable(t));
    QVERIFY2(!t.contains(QStringLiteral("2,150.50")), qPrintable(t)); // 100 + 2000 + 50.5 across currencies
    const QString usd = lineWith(QStringLiteral("其中USD2笔"));
    // The USD row sums CompactAmount 100 + 50.5 = 150.50 and RMB 710 + 358.55 = 1068.55. P2 (CNY)
    // lies between the two USD rows.
    QVERIFY2(usd.contains(QStringLiteral("150.50")) && usd.contains(QStringLiteral("1,068.55")), qPrintable(t));
    const QString cny = lineWith(QStringLiteral("其中CNY1笔"));
    QVERIFY2(cny.contains(QStringLiteral("2,000.00")), qPrintable(t));
}

void TestReportRender::numbersTooWideForTheirColumnStayOnOneLine()
{
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir, QStringLiteral("t.frf"),
                                      QStringLiteral("[list]\ncolumn = 名称 | CustName | 30 |\n"
                                                     "column = 金额 | Amount | 18 | | money\ntotals = Amount\n"));
    ReportData d({QStringLiteral("CustName"), QStringLiteral("Amount")});
    // The amount is wider than its 18-wide column, and the name is longer than its column.
    d.appendRow({QStringLiteral("一个名字很长很长很长很长的客户"), 4589885082.39});
    d.appendRow({QStringLiteral("乙"), 1.0});
    const QString t = pdfPages(pdf(ReportJob::prepare(tpl, d, nullptr, m_company), QStringLiteral("wide.pdf"))).join(QString());
    QVERIFY2(t.contains(QStringLiteral("4,589,885,082.39")), qPrintable(t));
    // The total is 4589885082.39 + 1 = 4589885083.39. Searching for each whole string means
    // neither number was split across lines.
    QVERIFY2(t.contains(QStringLiteral("4,589,885,083.39")), qPrintable(t));
}

void TestReportRender::missingTemplateShowsWhichFile()
{
    // The path points into the temporary directory, where no such file exists.
    const QString path = m_dir.filePath(QStringLiteral("Data/Report/frNowhere.frf"));
    const PreparedReport r = ReportJob::prepare(path, customers(3), nullptr, m_company);
    QCOMPARE(r.pageCount(), 1);
    const QString t = squeezed(pdfPages(pdf(r, QStringLiteral("missing.pdf"))).join(QString()));
    // Both sides are squeezed, because pdftotext may break or space out the long path.
    QVERIFY2(t.contains(QStringLiteral("找不到报表模板文件：") + squeezed(path)), qPrintable(t));
}

void TestReportRender::brokenTemplateShowsTheError()
{
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir, QStringLiteral("bad.frf"), QStringLiteral("[list]\ncolumn = a | A | wide\n"));
    const PreparedReport r = ReportJob::prepare(tpl, customers(1), nullptr, m_company);
    const QString t = pdfPages(pdf(r, QStringLiteral("bad.pdf"))).join(QString());
    QVERIFY2(t.contains(QStringLiteral("报表模板文件有误")) && t.contains(QStringLiteral("第 2 行")), qPrintable(t));
}

void TestReportRender::missingFieldIsReported()
{
    QTemporaryDir dir;
    const QString tpl = writeTemplate(dir, QStringLiteral("t.frf"),
                                      QStringLiteral("[list]\ncolumn = 名称 | CustName\ncolumn = 没有 | Nothing\n"));
    const PreparedReport r = ReportJob::prepare(tpl, customers(2), nullptr, m_company);
    // The unknown field gives exactly this one warning, and the report is still rendered with its
    // other fields.
    QCOMPARE(r.warnings, QStringList{QStringLiteral("报表模板引用了不存在的字段：Nothing")});
    QVERIFY(pdfPages(pdf(r, QStringLiteral("nofield.pdf"))).join(QString()).contains(QStringLiteral("客户2号")));
}

void TestReportRender::labelsArePlacedOnTheSheet()
{
    ReportData d({QStringLiteral("Name"), QStringLiteral("CustName"), QStringLiteral("PostCode"), QStringLiteral("Address")});
    for (int i = 1; i <= 15; ++i)
        d.appendRow({QStringLiteral("收件人%1").arg(i), QStringLiteral("公司%1").arg(i), QStringLiteral("1000%1").arg(i % 10),
                     QStringLiteral("地址%1").arg(i)});
    const PreparedReport r = ReportJob::prepare(shipped(QStringLiteral("frLabels.frf")), d, nullptr, m_company);
    QCOMPARE(r.pageCount(), 2); // 14 labels to a sheet
    const QList<Word> words = pdfWords(pdf(r, QStringLiteral("labels.pdf")));
    auto find = [&](const QString &text) {
        for (const Word &w : words)
            if (w.text == text)
                return w;
        // A Word with page -1 is returned when the text is absent, so the page checks below fail.
        return Word{QString(), QRectF(), -1};
    };
    // Label n (0-based) sits in column n % 2, row n / 2: x from 4.65 + col * 101.6, y from 15.15 + row * 38.1;
    // the name line is placed 28..36 mm into the label, 5 mm from its left edge.
    const struct { int label; } cases[] = {{0}, {1}, {2}, {13}};
    for (const auto &c : cases) {
        const Word w = find(QStringLiteral("收件人%1").arg(c.label + 1));
        QVERIFY2(w.page == 0, qPrintable(QString::number(c.label)));
        // For example, label 13 is in column 1, row 6. That gives lx = 106.25 and ly = 243.75, so
        // x must be near 111.25 and the word must lie between 270.75 and 280.75 mm.
        const double lx = 4.65 + (c.label % 2) * 101.6, ly = 15.15 + (c.label / 2) * 38.1;
        QVERIFY2(qAbs(w.mm.left() - (lx + 5)) < 1.5, qPrintable(QStringLiteral("%1: x %2").arg(c.label).arg(w.mm.left())));
        QVERIFY2(w.mm.top() > ly + 27 && w.mm.bottom() < ly + 37,
                 qPrintable(QStringLiteral("%1: y %2-%3").arg(c.label).arg(w.mm.top()).arg(w.mm.bottom())));
    }
    const Word last = find(QStringLiteral("收件人15"));
    QCOMPARE(last.page, 1); // the 15th label starts the second sheet at the top left
    // 9.65 is the first column's 4.65 plus the 5 mm inset.
    QVERIFY(qAbs(last.mm.left() - 9.65) < 1.5 && last.mm.top() < 15.15 + 37);
}

void TestReportRender::envelopeWithSender()
{
    ReportData d({QStringLiteral("Name"), QStringLiteral("NickName"), QStringLiteral("CustName"), QStringLiteral("PostCode"),
                  QStringLiteral("Address")});
    d.appendRow({QStringLiteral("赵六"), QStringLiteral("经理"), QStringLiteral("南方公司"), QStringLiteral("510000"),
                 QStringLiteral("广州市天河路 1 号")});
    d.appendRow({QStringLiteral("钱七"), {}, {}, {}, {}}); // a contact whose customer is unknown
    const PreparedReport r = ReportJob::prepare(shipped(QStringLiteral("frEnvelop6.frf")), d, nullptr, m_company);
    QVERIFY2(r.warnings.isEmpty(), qPrintable(r.warnings.join(QLatin1Char('\n'))));
    // Each data row gets its own 220 × 110 mm envelope.
    QCOMPARE(r.pageCount(), 2);
    QCOMPARE(r.pageSize, QSizeF(220, 110));
    const QList<Word> words = pdfWords(pdf(r, QStringLiteral("envelope.pdf")));
    // Postcode digits one to a box along the top left; sender at the bottom right.
    QList<double> digitX;
    for (const Word &w : words)
        if (w.page == 0 && w.mm.top() < 20 && w.text.size() == 1 && w.text.at(0).isDigit())
            digitX << w.mm.center().x();
    QCOMPARE(digitX.size(), 6);
    for (int i = 1; i < digitX.size(); ++i)
        QVERIFY(qAbs(digitX[i] - digitX[i - 1] - 9.0) < 0.8);
    bool sender = false;
    for (const Word &w : words)
        if (w.page == 0 && w.text == QStringLiteral("青岛海风贸易有限公司"))
            sender = w.mm.top() > 70 && w.mm.right() > 150;
    QVERIFY(sender);
    const QStringList pages = pdfPages(pdf(r, QStringLiteral("envelope.pdf")));
    // A contact with every other field empty still gets a second envelope showing its name.
    QVERIFY(pages.value(1).contains(QStringLiteral("钱七")));
}

QTEST_MAIN(TestReportRender)
#include "tst_reportrender.moc"
