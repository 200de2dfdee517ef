/*
 * GUI tests for the report preview window `TfrmReport`, covering its zoom list, fit modes, page
 * navigation, printing, PDF export and help. The window's dialogs and outside effects go through
 * static hooks: a print dialog runner, a file chooser, a URL opener and a show hook. Each test
 * installs the hooks it needs, and `cleanup` clears all four after every test. Printed or exported
 * PDFs are read back with the `pdfinfo` and `pdftotext` tools. The last two tests run
 * `ReportJob::run` end to end against a test database and check the preview it shows and the log
 * row it writes.
 */
#include "Prompter.h"
#include "TestEnv.h"
#include "db/Sql.h"
#include "report/ReportJob.h"
#include "report/ReportPageView.h"
#include "report/TfrmReport.h"
#include "session/Session.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

// Runs `pdfinfo` and takes the number after the 6-character "Pages:" prefix. For example, "Pages:
// 3" gives mid(6) "          3", which trims to 3. Returns -1 when the tool fails, times out or
// prints no such line, so a count comparison fails instead of crashing.
int pdfPageCount(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Returns the text of all pages together (pdftotext writes to stdout because of "-").
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Spaces are removed so that a check for "PAGE-3" still matches if the extractor puts spaces
    // inside the word.
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char(' '));
}

// A report of `pages` pages whose page n carries the text "PAGE-n".
PreparedReport numberedPages(int pages)
{
    // Each page holds one left-aligned item at the same rectangle, so only its text tells the
    // pages apart.
    PreparedReport r;
    r.fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    r.fonts << PreparedFont{12, false, false};
    for (int i = 1; i <= pages; ++i) {
        PreparedPage p;
        PreparedItem it;
        it.rect = QRectF(20, 20, 100, 10);
        it.text = QStringLiteral("PAGE-%1").arg(i);
        it.flags = Qt::AlignLeft;
        p.items << it;
        r.pages << p;
    }
    return r;
}

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void windowAndZoomList();
    void zoomBackToFullSize();
    void pageNavigation_data();
    void pageNavigation();
    void pageBoxFollowsScrolling();
    void fitWidthAndPage();
    void printChosenPages_data();
    void printChosenPages();
    void printRefusesBadRange();
    void exportPdfToChosenFile();
    void helpOpensHelpFile();
    void printJobLogsAndShowsTemplate();
    void printJobWithMissingTemplate();
};

// QtTest calls this after every test function. The hooks are static, and lambdas installed by one
// test capture that test's locals (such as `dir` or `out`). Clearing them stops later tests from
// calling into those dead locals.
void TestReportPreview::cleanup()
{
    TfrmReport::setPrintDialogRunner({});
    TfrmReport::setFileChooser({});
    TfrmReport::setUrlOpener({});
    TfrmReport::setShowHook({});
}

void TestReportPreview::windowAndZoomList()
{
    TfrmReport frm;
    QCOMPARE(frm.objectName(), QStringLiteral("frmReport"));
    QCOMPARE(frm.windowTitle(), QStringLiteral("报表预览"));
    QVERIFY(frm.isModal());
    QStringList items;
    // Reads every entry in order, because the test checks both the order of the list and that its
    // first entry, 100%, is the default.
    for (int i = 0; i < frm.zoomBox()->count(); ++i)
        items << frm.zoomBox()->itemText(i);
    QCOMPARE(items, (QStringList{"100%", "75%", "50%", "150%", "200%"}));
    QCOMPARE(frm.zoomBox()->currentText(), QStringLiteral("100%"));
    QCOMPARE(frm.zoomBox()->accessibleName(), QStringLiteral("显示比例："));
    for (const char *caption : {"打印", "导出PDF", "帮助", "关闭"}) {
        bool found = false;
        // Buttons are matched by caption across all child buttons, not by object name. `found`
        // stays true once any button matches.
        for (QPushButton *b : frm.findChildren<QPushButton *>())
            found = found || b->text() == QString::fromUtf8(caption);
        QVERIFY2(found, caption);
    }
}

void TestReportPreview::zoomBackToFullSize()
{
    TfrmReport frm;
    frm.setReport(numberedPages(3));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    ReportPageView *view = frm.pageView();
    const QSize full = view->pageSizePx();
    // 100% is the page's real size on the screen: 210 mm at the screen's resolution.
    QCOMPARE(full.width(), qRound(210 / 25.4 * view->logicalDpiX()));
    const QSize fullWidget = view->size();

    frm.zoomBox()->setCurrentIndex(frm.zoomBox()->findText(QStringLiteral("50%")));
    QCOMPARE(frm.zoomPercent(), 50);
    // Allows 1 px for rounding. Half of 793.7 is 396.85, while the integer half of 794 is 397.
    QVERIFY(qAbs(view->pageSizePx().width() - full.width() / 2) <= 1);
    // The view widget itself must shrink with the zoom, not just the page painted inside it.
    QVERIFY(view->height() < fullWidget.height() * 0.6);

    frm.zoomBox()->setCurrentIndex(frm.zoomBox()->findText(QStringLiteral("100%")));
    QCOMPARE(view->pageSizePx(), full);
    // Going back to 100% restores both sizes exactly, so repeated rescaling does not drift.
    QCOMPARE(view->size(), fullWidget);

    frm.zoomBox()->setCurrentIndex(frm.zoomBox()->findText(QStringLiteral("200%")));
    QVERIFY(qAbs(view->pageSizePx().width() - full.width() * 2) <= 1);

    // The painted page really is there: the page area is white with dark text on it.
    frm.setZoomPercent(100);
    // Grabs only the strip above page 2's top, which is page 1. Every second pixel in each
    // direction is sampled, and a pixel with gray below 100 counts as dark.
    const QImage shot = view->grab(QRect(QPoint(0, 0), QSize(view->width(), view->pageTop(1)))).toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            dark += qGray(shot.pixel(x, y)) < 100;
    QVERIFY(dark > 20);
}

// First, previous, next, last by button and by key, at a zoom where several pages are in view
// and the last ones cannot reach the top: the page gone to stays the current one.
void TestReportPreview::pageNavigation_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("100%") << 100;
    QTest::newRow("50%") << 50;
}

void TestReportPreview::pageNavigation()
{
    QFETCH(int, zoom);
    TfrmReport frm;
    frm.setReport(numberedPages(6));
    frm.resize(900, 700);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.setZoomPercent(zoom);
    QScrollBar *bar = frm.scrollArea()->verticalScrollBar();
    // Navigation buttons are found by object name, so renaming them breaks these steps.
    const auto click = [&frm](const char *name) { frm.findChild<QPushButton *>(QString::fromLatin1(name))->click(); };
    const auto status = [&frm] { return frm.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(); };
    // One navigation action and the 1-based page expected to be current after it.
    struct Step {
        std::function<void()> act;
        int page;
    };
    // Includes the boundary cases: Next on page 6 and Previous on page 1 must leave the page
    // unchanged.
    const QList<Step> steps{
        {[&] { click("btnNext"); }, 2},
        {[&] { click("btnNext"); }, 3},
        {[&] { click("btnPrevious"); }, 2},
        {[&] { click("btnLast"); }, 6},
        {[&] { click("btnPrevious"); }, 5},
        {[&] { click("btnNext"); }, 6},
        {[&] { click("btnNext"); }, 6}, // stays on the last
        {[&] { click("btnFirst"); }, 1},
        {[&] { click("btnPrevious"); }, 1},
        {[&] { QTest::keyClick(&frm, Qt::Key_PageDown); }, 2},
        {[&] { QTest::keyClick(&frm, Qt::Key_End); }, 6},
        {[&] { QTest::keyClick(&frm, Qt::Key_PageUp); }, 5},
        {[&] { QTest::keyClick(&frm, Qt::Key_Home); }, 1},
    };
    for (int i = 0; i < steps.size(); ++i) {
        steps.at(i).act();
        const int page = steps.at(i).page;
        // The current page, the spin box and the status label must all agree after each step.
        QVERIFY2(frm.currentPage() == page, qPrintable(QStringLiteral("step %1: page %2").arg(i).arg(frm.currentPage())));
        QCOMPARE(frm.pageBox()->value(), page);
        QVERIFY(status().startsWith(QStringLiteral("第 %1 页 共 6 页").arg(page)));
        // The page is in view: its top is on screen, or the view is scrolled as far as it goes.
        const int top = frm.pageView()->pageTop(page - 1);
        // Checks that the page's top is not above the viewport, and that it is either inside the
        // viewport or the bar is at its maximum. The maximum case covers the last pages at 50%,
        // whose tops cannot scroll up to the top edge.
        QVERIFY2(top >= bar->value() && (top < bar->value() + frm.scrollArea()->viewport()->height() || bar->value() == bar->maximum()),
                 qPrintable(QStringLiteral("step %1").arg(i)));
    }
}

void TestReportPreview::pageBoxFollowsScrolling()
{
    TfrmReport frm;
    frm.setReport(numberedPages(5));
    frm.resize(900, 700);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QCOMPARE(frm.pageBox()->maximum(), 5);
    QScrollBar *bar = frm.scrollArea()->verticalScrollBar();
    // pageTop takes a 0-based index, so pageTop(3) is page 4's top. Adding 20 px puts the view
    // just inside page 4.
    bar->setValue(frm.pageView()->pageTop(3) + 20); // scrolled by hand into page 4
    QCOMPARE(frm.pageBox()->value(), 4);
    QCOMPARE(frm.currentPage(), 4);
    // A number typed into the box brings its page to the top.
    frm.pageBox()->setValue(2);
    QCOMPARE(frm.currentPage(), 2);
    // Allows up to 8 px between the scroll position and page 2's top.
    QVERIFY(qAbs(bar->value() - frm.pageView()->pageTop(1)) <= 8);
    // Page 3 printed as the current page after scrolling there.
    bar->setValue(frm.pageView()->pageTop(2));
    QCOMPARE(frm.currentPage(), 3);
}

void TestReportPreview::fitWidthAndPage()
{
    TfrmReport frm;
    frm.setReport(numberedPages(3));
    frm.resize(1000, 700);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QScrollArea *scroll = frm.scrollArea();
    // The width the viewport would have with the vertical scroll bar shown.
    const auto room = [scroll] { return scroll->maximumViewportSize().width() - scroll->verticalScrollBar()->sizeHint().width(); };

    frm.findChild<QPushButton *>(QStringLiteral("btnFitWidth"))->click();
    QCOMPARE(frm.fit(), TfrmReport::Fit::Width);
    const int width = frm.pageView()->pageSizePx().width();
    // In fit-width mode, the page width plus 32 px must fill that room to within 2 px.
    QVERIFY2(qAbs(width + 32 - room()) <= 2, qPrintable(QStringLiteral("%1 in %2").arg(width).arg(room())));
    // An index of -1 means the combo box shows none of its listed zooms.
    QVERIFY(frm.zoomBox()->currentIndex() < 0); // none of the list's zooms
    QVERIFY(frm.zoomPercent() != 100);
    // Kept when the window changes size.
    frm.resize(1300, 700);
    // QTRY_VERIFY retries until the check passes or it times out, because the resize is applied
    // through events after `resize` returns.
    QTRY_VERIFY(qAbs(frm.pageView()->pageSizePx().width() + 32 - room()) <= 2);
    QVERIFY(frm.pageView()->pageSizePx().width() > width);

    frm.findChild<QPushButton *>(QStringLiteral("btnFitPage"))->click();
    const QSize page = frm.pageView()->pageSizePx();
    QVERIFY(page.height() + 32 <= scroll->maximumViewportSize().height() + 1);
    QVERIFY(page.width() + 32 <= room() + 1);
    // Fit-page must stay within both limits and come within 2 px of at least one of them, so the
    // page is as large as fits.
    QVERIFY(page.height() + 32 >= scroll->maximumViewportSize().height() - 2 || page.width() + 32 >= room() - 2);

    // A zoom of the list ends the fitting.
    frm.setZoomPercent(75);
    QCOMPARE(frm.fit(), TfrmReport::Fit::None);
    QCOMPARE(frm.zoomPercent(), 75);
    frm.resize(900, 600);
    // Once fitting has ended, resizing the window keeps the chosen zoom.
    QCOMPARE(frm.zoomPercent(), 75);
}

void TestReportPreview::printChosenPages_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("range"); // QPrinter::PrintRange set in the dialog
    QTest::addColumn<QStringList>("expected");
    // With AllPages and typed text, the typed list decides the pages: "1,3-4" prints pages 1, 3
    // and 4. CurrentPage prints page 1, because the preview was never moved.
    QTest::newRow("all") << "" << int(QPrinter::AllPages) << QStringList{"PAGE-1", "PAGE-2", "PAGE-3", "PAGE-4", "PAGE-5"};
    QTest::newRow("typed list") << "1,3-4" << int(QPrinter::AllPages) << QStringList{"PAGE-1", "PAGE-3", "PAGE-4"};
    QTest::newRow("dialog from-to") << "" << int(QPrinter::PageRange) << QStringList{"PAGE-2", "PAGE-3"};
    QTest::newRow("current page") << "" << int(QPrinter::CurrentPage) << QStringList{"PAGE-1"};
}

void TestReportPreview::printChosenPages()
{
    QFETCH(QString, typed);
    QFETCH(int, range);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    // Stands in for the print dialog and reports it as accepted. It sends output to a PDF at
    // `out`, sets the range from the data row (with 2..3 for PageRange), and fills in the typed
    // page text.
    TfrmReport::setPrintDialogRunner([&](QWidget *, QPrinter *printer, QString *pageText) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(out);
        printer->setPrintRange(QPrinter::PrintRange(range));
        if (range == QPrinter::PageRange)
            printer->setFromTo(2, 3);
        *pageText = typed;
        return true;
    });
    TfrmReport frm;
    frm.setReport(numberedPages(5));
    ScriptedPrompter prompter;
    frm.printReport();
    // Any message shown through the prompter means printing refused. Its text becomes the failure
    // message.
    QVERIFY2(prompter.messages().isEmpty(), qPrintable(prompter.lastText()));
    QCOMPARE(pdfPageCount(out), expected.size());
    const QString text = pdfText(out);
    // Each of the five page texts must appear exactly when the row expects it.
    for (int i = 1; i <= 5; ++i) {
        const QString page = QStringLiteral("PAGE-%1").arg(i);
        QCOMPARE(text.contains(page), expected.contains(page));
    }
}

void TestReportPreview::printRefusesBadRange()
{
    bool asked = false;
    // Asks for pages 7-9 of a 5-page report. The output file name is empty, so a run that wrongly
    // went ahead would write nothing.
    TfrmReport::setPrintDialogRunner([&](QWidget *, QPrinter *printer, QString *pageText) {
        asked = true;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString());
        *pageText = QStringLiteral("7-9");
        return true;
    });
    TfrmReport frm;
    frm.setReport(numberedPages(5));
    ScriptedPrompter prompter;
    frm.printReport();
    QVERIFY(asked);
    QCOMPARE(prompter.messages().size(), 1);
    // A single message is expected, and its text must state the total of 5 pages.
    QVERIFY(prompter.lastText().contains(QStringLiteral("共 5 页")));
}

void TestReportPreview::exportPdfToChosenFile()
{
    QTemporaryDir dir;
    // The chooser returns a name without an extension, and the export is expected to add ".pdf".
    TfrmReport::setFileChooser([&](QWidget *) { return dir.filePath(QStringLiteral("报表")); });
    TfrmReport frm;
    frm.setReport(numberedPages(2));
    frm.findChild<QPushButton *>(QStringLiteral("btnPdf"))->click();
    QCOMPARE(pdfPageCount(dir.filePath(QStringLiteral("报表.pdf"))), 2);

    TfrmReport::setFileChooser([](QWidget *) { return QString(); }); // cancelled: nothing written
    frm.exportPdf();
    // An empty name counts as cancelled, so the directory still holds only the first file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

void TestReportPreview::helpOpensHelpFile()
{
    // The help URL is the app dir plus "help/index.html", built as a local-file URL. The opener
    // hook captures it instead of opening it.
    Session::setAppDir(QStringLiteral("/opt/qxr"));
    QUrl opened;
    TfrmReport::setUrlOpener([&](const QUrl &url) {
        opened = url;
        return true;
    });
    TfrmReport frm;
    frm.findChild<QPushButton *>(QStringLiteral("btnHelp"))->click();
    QCOMPARE(opened, QUrl::fromLocalFile(QStringLiteral("/opt/qxr/help/index.html")));
}

void TestReportPreview::printJobLogsAndShowsTemplate()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Session::setCurrentUserId(QStringLiteral("Admin"));
    // Adds a row to tblUserInfo. The test expects this UserName to appear in the output where the
    // template's {{@Company}} placeholder is.
    Sql::exec(QStringLiteral("insert into tblUserInfo (UserName) values (:n)"), {{QStringLiteral("n"), QStringLiteral("远景科技")}});
    // The template for the "CustomerList" job is expected under the app dir at
    // Data/Report/frCustomers.frf. Writing it here makes the job find it.
    QFile tpl(env.appDir() + QStringLiteral("Data/Report/frCustomers.frf"));
    QVERIFY(tpl.open(QIODevice::WriteOnly));
    tpl.write("[header]\nrow = | {{@Company}}\n[list]\ncolumn = 名称 | CustName\n");
    tpl.close();
    ReportData d({QStringLiteral("CustName")});
    d.appendRow({QStringLiteral("北方公司")});
    PreparedReport shown;
    bool maximised = false;
    // Records the report and the window state at the moment the window would be shown. The test
    // requires that the window is maximised.
    TfrmReport::setShowHook([&](TfrmReport *frm) {
        shown = frm->report();
        maximised = frm->windowState().testFlag(Qt::WindowMaximized);
    });
    QVERIFY(ReportJob::run(nullptr, QStringLiteral("CustomerList"), d));
    QVERIFY(maximised);
    QStringList texts;
    // `value(0)` gives an empty page if there is none, so the check below fails with a message
    // instead of crashing.
    for (const PreparedItem &it : shown.pages.value(0).items)
        texts << it.text;
    QVERIFY2(texts.contains(QStringLiteral("北方公司")) && texts.contains(QStringLiteral("远景科技")), qPrintable(texts.join(',')));
    // The newest tblLog row, by LogID, must be the print entry for this job.
    QCOMPARE(Sql::scalar(QStringLiteral("select Operate from tblLog order by LogID desc")).toString(),
             QStringLiteral("客户业务管理-客户资料-打印"));
}

// No frPlan.frf is written, so the template is missing. The job is still expected to succeed and
// show a one-page report whose first item names the full missing path. It must also still write
// its log row.
void TestReportPreview::printJobWithMissingTemplate()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Session::setCurrentUserId(QStringLiteral("Admin"));
    QString status;
    PreparedReport shown;
    TfrmReport::setShowHook([&](TfrmReport *frm) {
        shown = frm->report();
        status = frm->findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
    });
    QVERIFY(ReportJob::run(nullptr, QStringLiteral("frPlan"), ReportData({QStringLiteral("PlanID")})));
    QCOMPARE(shown.pageCount(), 1);
    const QString expected = QStringLiteral("找不到报表模板文件：") + env.appDir() + QStringLiteral("Data/Report/frPlan.frf");
    QCOMPARE(shown.pages[0].items.value(0).text, expected);
    QVERIFY(status.contains(QStringLiteral("第 1 页 共 1 页")));
    QCOMPARE(Sql::scalar(QStringLiteral("select Operate from tblLog order by LogID desc")).toString(),
             QStringLiteral("客户业务管理-日程安排-打印"));
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
