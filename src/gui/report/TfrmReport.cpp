/*
 * Shows a prepared report in a modal preview dialog with a toolbar for zoom, fit-to-width or
 * fit-to-page, page navigation, printing, PDF export and help, and a status line listing the
 * report's warnings. The dialog keeps its own copy of the report in m_report and gives
 * ReportPageView a pointer to that copy, so the view reads whatever setReport last stored.
 * Navigation flows through goToPage, which clamps the page, scrolls to it and refreshes the
 * status. Scroll-bar movement updates m_page unless m_scrolling marks the move as the dialog's
 * own. Process-wide hooks can replace the print dialog, file chooser, URL opener and modal show;
 * when a hook is empty the standard Qt behaviour is used.
 */
#include "TfrmReport.h"

#include "Prompter.h"
#include "ReportOutput.h"
#include "ReportPageView.h"
#include "reports/PageRanges.h"
#include "session/Session.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each accessor keeps one hook in a function-local static that is created on first use and stays
// empty until a setter fills it.
TfrmReport::PrintDialogRunner &printRunner()
{
    static TfrmReport::PrintDialogRunner r;
    return r;
}
TfrmReport::FileChooser &fileChooser()
{
    static TfrmReport::FileChooser c;
    return c;
}
TfrmReport::UrlOpener &urlOpener()
{
    static TfrmReport::UrlOpener o;
    return o;
}
TfrmReport::ShowHook &showHook()
{
    static TfrmReport::ShowHook h;
    return h;
}

// The platform dialog offers only "from - to"; page lists such as 1,3,5-12 are typed into an
// extra options tab and take precedence when filled in.
bool runPrintDialog(QWidget *parent, QPrinter *printer, QString *pageText)
{
    QPrintDialog dialog(printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    auto *tab = new QWidget;
    tab->setWindowTitle(QStringLiteral("页码范围"));
    auto *form = new QFormLayout(tab);
    auto *edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("pageRangeText"));
    edit->setPlaceholderText(QStringLiteral("例如 1,3,5-12；空白为按左侧的选择"));
    auto *label = new QLabel(QStringLiteral("页码："));
    label->setBuddy(edit);
    edit->setAccessibleName(QStringLiteral("页码："));
    form->addRow(label, edit);
    dialog.setOptionTabs({tab});
    // The edit is read after exec returns, while the stack dialog still exists; a cancelled dialog
    // leaves pageText untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *pageText = edit->text().trimmed();
    return true;
}

} // namespace

// A setter replaces the hook for every later dialog; passing an empty function restores the
// default behaviour.
void TfrmReport::setPrintDialogRunner(PrintDialogRunner runner) { printRunner() = std::move(runner); }
void TfrmReport::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }
void TfrmReport::setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }
void TfrmReport::setShowHook(ShowHook hook) { showHook() = std::move(hook); }

TfrmReport::TfrmReport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("报表预览"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto *bar = new QHBoxLayout;
    auto *zoomLabel = new QLabel(QStringLiteral("显示比例："));
    m_zoom = new QComboBox;
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    // Each entry's data is its percent as an int, made by dropping the trailing '%', so "150%"
    // stores 150; setZoomPercent looks entries up by this value.
    for (const char *z : {"100%", "75%", "50%", "150%", "200%"})
        m_zoom->addItem(QString::fromLatin1(z), QString::fromLatin1(z).chopped(1).toInt());
    zoomLabel->setBuddy(m_zoom);
    m_zoom->setAccessibleName(zoomLabel->text());
    auto *print = new QPushButton(QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("btnPrint"));
    auto *pdf = new QPushButton(QStringLiteral("导出PDF"));
    pdf->setObjectName(QStringLiteral("btnPdf"));
    auto *help = new QPushButton(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("btnHelp"));
    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("btnClose"));
    const auto navButton = [](const QString &text, const char *name) {
        auto *b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto *first = navButton(QStringLiteral("首页"), "btnFirst");
    auto *previous = navButton(QStringLiteral("上一页"), "btnPrevious");
    auto *next = navButton(QStringLiteral("下一页"), "btnNext");
    auto *last = navButton(QStringLiteral("末页"), "btnLast");
    auto *fitWidth = navButton(QStringLiteral("适合宽度"), "btnFitWidth");
    auto *fitPage = navButton(QStringLiteral("整页"), "btnFitPage");
    first->setToolTip(QStringLiteral("首页 (Home)"));
    previous->setToolTip(QStringLiteral("上一页 (PgUp)"));
    next->setToolTip(QStringLiteral("下一页 (PgDn)"));
    last->setToolTip(QStringLiteral("末页 (End)"));
    auto *pageLabel = new QLabel(QStringLiteral("页码："));
    m_pageBox = new QSpinBox;
    m_pageBox->setObjectName(QStringLiteral("spPage"));
    m_pageBox->setRange(1, 1);
    m_pageBox->setKeyboardTracking(false); // jump when the number is complete
    m_pageBox->setAccessibleName(pageLabel->text());
    pageLabel->setBuddy(m_pageBox);
    // With auto-default off, pressing Enter, for example in the page box, does not trigger a
    // button such as Print.
    for (QPushButton *b : {print, pdf, help, close, first, previous, next, last, fitWidth, fitPage})
        b->setAutoDefault(false);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblStatus"));
    // Long warnings must not widen the window; the whole list is in the tool tip.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(zoomLabel);
    bar->addWidget(m_zoom);
    bar->addWidget(fitWidth);
    bar->addWidget(fitPage);
    bar->addSpacing(12);
    bar->addWidget(first);
    bar->addWidget(previous);
    bar->addWidget(pageLabel);
    bar->addWidget(m_pageBox);
    bar->addWidget(next);
    bar->addWidget(last);
    bar->addSpacing(12);
    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addWidget(help);
    bar->addWidget(close);
    bar->addSpacing(12);
    bar->addWidget(m_status, 1);

    m_view = new ReportPageView;
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("scrollPages"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    // An index of -1 means no entry is selected and is ignored; picking a real entry leaves fit
    // mode.
    connect(m_zoom, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_fit = Fit::None;
        applyZoom(m_zoom->currentData().toInt() / 100.0);
    });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Scrolled by the user: the page at the top becomes the current one. Going to a page
        // near the end may not bring it to the top, so a move of our own keeps its page.
        if (!m_scrolling)
            m_page = m_view->pageAt(m_scroll->verticalScrollBar()->value() + 8) + 1;
        updateStatus();
    });
    // Because updateStatus sets the box's value under a signal blocker, this handler runs only for
    // user edits and never loops.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { goToPage(page); });
    connect(first, &QPushButton::clicked, this, [this] { goToPage(1); });
    // goToPage clamps its argument, so Previous on page 1 and Next on the last page stay where
    // they are.
    connect(previous, &QPushButton::clicked, this, [this] { goToPage(m_page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { goToPage(m_page + 1); });
    connect(last, &QPushButton::clicked, this, [this] { goToPage(m_report.pageCount()); });
    connect(fitWidth, &QPushButton::clicked, this, [this] { setFit(Fit::Width); });
    connect(fitPage, &QPushButton::clicked, this, [this] { setFit(Fit::Page); });
    // Text inputs keep their own Home/End (they claim the keys before a shortcut sees them).
    const auto key = [this](QKeySequence seq, const std::function<void()> &go) {
        auto *sc = new QShortcut(seq, this);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, go);
    };
    key(QKeySequence(Qt::Key_PageUp), [this] { goToPage(m_page - 1); });
    key(QKeySequence(Qt::Key_PageDown), [this] { goToPage(m_page + 1); });
    key(QKeySequence(Qt::Key_Home), [this] { goToPage(1); });
    key(QKeySequence(Qt::Key_End), [this] { goToPage(m_report.pageCount()); });
    connect(print, &QPushButton::clicked, this, &TfrmReport::printReport);
    connect(pdf, &QPushButton::clicked, this, &TfrmReport::exportPdf);
    connect(help, &QPushButton::clicked, this, &TfrmReport::openHelp);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 760);
}

void TfrmReport::setReport(const PreparedReport &report)
{
    // The view keeps a pointer to this member, so it must be assigned before the view is told
    // about it.
    m_report = report;
    m_view->setReport(&m_report);
    {
        const QSignalBlocker block(m_pageBox);
        // The maximum is at least 1, because a report with no pages would otherwise give the
        // invalid range 1 to 0; the blocker stops the range change from firing goToPage.
        m_pageBox->setRange(1, std::max(1, m_report.pageCount()));
    }
    m_page = 1;
    // Reapplying the fit mode recomputes the zoom for the new report, so the chosen fit persists
    // from one report to the next.
    if (m_fit != Fit::None)
        setFit(m_fit);
    updateStatus();
}

void TfrmReport::showModal()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    // When a hook is set it receives the maximised dialog in place of exec, so no modal loop runs.
    if (showHook()) {
        showHook()(this);
        return;
    }
    exec();
}

void TfrmReport::setZoomPercent(int percent)
{
    // Only the listed percents (100, 75, 50, 150, 200) are accepted; any other value is ignored.
    // Choosing an entry goes through the combo's handler, which clears fit mode.
    const int i = m_zoom->findData(percent);
    if (i >= 0)
        m_zoom->setCurrentIndex(i);
}

int TfrmReport::zoomPercent() const
{
    // Rounded, so a fit zoom of 0.834 is reported as 83.
    return qRound(m_view->zoom() * 100);
}

int TfrmReport::currentPage() const
{
    return m_page;
}

void TfrmReport::scrollToPage(int page)
{
    // Setting the value triggers the valueChanged handler at once; the flag makes that handler
    // keep m_page, because near the end the bar stops at its maximum and the requested page may
    // never reach the top.
    m_scrolling = true;
    m_scroll->verticalScrollBar()->setValue(m_view->pageTop(page - 1) - 8);
    m_scrolling = false;
}

void TfrmReport::goToPage(int page)
{
    // The early return is needed because std::clamp would receive the invalid bounds 1 and 0.
    if (m_report.pageCount() == 0)
        return;
    m_page = std::clamp(page, 1, m_report.pageCount());
    scrollToPage(m_page);
    updateStatus();
}

void TfrmReport::applyZoom(double zoom)
{
    // The page is saved first because setZoom may resize the view and move the scroll bar, and the
    // scroll handler would then overwrite m_page.
    const int page = m_page;
    m_view->setZoom(zoom);
    scrollToPage(page);
    updateStatus();
}

void TfrmReport::setFit(Fit fit)
{
    m_fit = fit;
    if (fit == Fit::None)
        return;
    {
        const QSignalBlocker block(m_zoom);
        // The blocker keeps this change from reaching the combo's handler, which would otherwise
        // apply a zoom from the list.
        m_zoom->setCurrentIndex(-1); // the zoom is none of the list's
    }
    // Room for a vertical scroll bar is kept whether it shows or not, so fitting does not
    // flip between two zooms as the bar comes and goes.
    QSize area = m_scroll->maximumViewportSize();
    // For example, a viewport 980 pixels wide with a 17-pixel scroll bar is fitted as 963 pixels.
    area.rwidth() -= m_scroll->verticalScrollBar()->sizeHint().width();
    applyZoom(m_view->zoomToFit(area, fit == Fit::Page));
}

void TfrmReport::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Fit mode follows the window size, so every resize recomputes the zoom.
    if (m_fit != Fit::None)
        setFit(m_fit);
}

void TfrmReport::updateStatus()
{
    {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(m_page);
    }
    // For example, page 3 of 12 with four warnings reads "第 3 页 共 12 页", then the first warning
    // and " 等 4 项".
    QString s = QStringLiteral("第 %1 页 共 %2 页").arg(currentPage()).arg(m_report.pageCount());
    if (!m_report.warnings.isEmpty()) {
        s += QStringLiteral("    ") + m_report.warnings.first();
        if (m_report.warnings.size() > 1)
            s += QStringLiteral(" 等 %1 项").arg(m_report.warnings.size());
    }
    m_status->setText(s);
    m_status->setToolTip(m_report.warnings.join(QLatin1Char('\n')));
}

void TfrmReport::printReport()
{
    if (m_report.pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    ReportOutput::setupPrinter(m_report, printer);
    // The dialog opens with every page preselected as its from-to range.
    printer.setFromTo(1, m_report.pageCount());
    QString pageText;
    const bool accepted = printRunner() ? printRunner()(this, &printer, &pageText) : runPrintDialog(this, &printer, &pageText);
    if (!accepted)
        return;
    QList<int> pages;
    QString error;
    // A typed page list takes precedence. Otherwise a chosen range becomes its range string, or
    // "from-to" when that list is empty, the current-page choice becomes the current page number,
    // and any other choice leaves the text empty for PageRanges::parse.
    if (pageText.isEmpty()) {
        switch (printer.printRange()) {
        case QPrinter::PageRange:
            pageText = printer.pageRanges().isEmpty()
                           ? QStringLiteral("%1-%2").arg(printer.fromPage()).arg(printer.toPage())
                           : printer.pageRanges().toString();
            break;
        case QPrinter::CurrentPage:
            pageText = QString::number(currentPage());
            break;
        default:
            break;
        }
    }
    // Parsing checks the text against the page count; a parse error is shown to the user and
    // nothing is printed.
    if (!PageRanges::parse(pageText, m_report.pageCount(), &pages, &error)) {
        Prompter::warn(this, error);
        return;
    }
    if (!ReportOutput::print(m_report, printer, pages, &error))
        Prompter::warn(this, error);
}

void TfrmReport::exportPdf()
{
    QString file = fileChooser() ? fileChooser()(this)
                                 : QFileDialog::getSaveFileName(this, QStringLiteral("导出PDF"), QString(),
                                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (file.isEmpty())
        return;
    // The suffix check ignores case, so "a.PDF" is kept as it is, while "a" becomes "a.pdf".
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QLatin1String(".pdf");
    QString error;
    if (!ReportOutput::writePdf(m_report, file, &error))
        Prompter::warn(this, error);
}

void TfrmReport::openHelp()
{
    // The help page is opened through the URL hook when one is set, otherwise with the system's
    // default handler.
    const QUrl url = QUrl::fromLocalFile(Session::appDir() + QStringLiteral("help/index.html"));
    if (urlOpener())
        urlOpener()(url);
    else
        QDesktopServices::openUrl(url);
}
