/*
 * Draws a prepared report's pages as a vertical strip of white sheets with a shadow on grey, sized
 * to hold every page at the current zoom. Geometry comes from the report's millimetre page size
 * and pxPerMm (screen dpi times zoom). pageTop and pageAt convert between a page index and y.
 * setReport and setZoom reset the fixed widget size from sizeHint. paintEvent draws only the pages
 * overlapping the exposed rectangle, each through ReportRenderer::paintPage.
 */
#include "ReportPageView.h"

#include "ReportRenderer.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {
// Pixels between pages and around the strip; this gap does not scale with the zoom.
constexpr int Gap = 16;
}

ReportPageView::ReportPageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reportPages"));
    setAccessibleName(QStringLiteral("报表页面"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
}

void ReportPageView::setReport(const PreparedReport *report)
{
    m_report = report;
    updateSize();
    update();
}

void ReportPageView::setZoom(double zoom)
{
    m_zoom = zoom;
    updateSize();
    update();
}

double ReportPageView::pxPerMm() const
{
    // At 96 dpi and zoom 1 this is 96 / 25.4 ≈ 3.78 px per mm, so a 210 mm page is about 794 px
    // wide.
    return logicalDpiX() * m_zoom / 25.4;
}

QSize ReportPageView::pageSizePx() const
{
    if (!m_report)
        return QSize();
    return QSize(qRound(m_report->pageSize.width() * pxPerMm()), qRound(m_report->pageSize.height() * pxPerMm()));
}

int ReportPageView::pageTop(int page) const
{
    // Page i starts after one leading gap and i steps of page height plus gap.
    return Gap + page * (pageSizePx().height() + Gap);
}

int ReportPageView::pageAt(int y) const
{
    if (!m_report || m_report->pageCount() == 0)
        return 0;
    const int step = pageSizePx().height() + Gap;
    // Subtracting half a gap gives the lower half of each gap to the page below. The result is
    // clamped, so a y above the strip maps to the first page and a y below it maps to the last
    // page.
    return qBound(0, (y - Gap / 2) / qMax(1, step), m_report->pageCount() - 1);
}

double ReportPageView::zoomToFit(const QSize &area, bool wholePage) const
{
    if (!m_report || m_report->pageSize.isEmpty())
        return m_zoom;
    const double pxPerMmAt1 = logicalDpiX() / 25.4;
    // Fitting the width leaves a gap on each side: an 800 px area at 96 dpi for a 210 mm page
    // gives (800 − 32) / (210 × 3.78) ≈ 0.97.
    double zoom = (area.width() - 2 * Gap) / (m_report->pageSize.width() * pxPerMmAt1);
    if (wholePage)
        zoom = std::min(zoom, (area.height() - 2 * Gap) / (m_report->pageSize.height() * pxPerMmAt1));
    // Clamped to 0.1..8, so a tiny or huge area still yields a usable zoom.
    return std::clamp(zoom, 0.1, 8.0);
}

QSize ReportPageView::sizeHint() const
{
    if (!m_report)
        return QSize(200, 200);
    const QSize page = pageSizePx();
    return QSize(page.width() + 2 * Gap, Gap + m_report->pageCount() * (page.height() + Gap));
}

void ReportPageView::updateSize()
{
    // A fixed size makes the widget exactly as large as all pages plus their gaps.
    setFixedSize(sizeHint());
}

void ReportPageView::paintEvent(QPaintEvent *event)
{
    if (!m_report)
        return;
    QPainter p(this);
    const QSize page = pageSizePx();
    // Pages are centred horizontally when the widget is wider than a page.
    const int x = (width() - page.width()) / 2;
    const int first = pageAt(event->rect().top());
    const int last = pageAt(event->rect().bottom());
    for (int i = first; i <= last; ++i) {
        const QRect r(x, pageTop(i), page.width(), page.height());
        p.fillRect(r.translated(3, 3), QColor(70, 70, 70));
        p.fillRect(r, Qt::white);
        p.save();
        p.translate(r.topLeft());
        // Clipping to the page keeps items that reach past its edge out of the grey gap.
        p.setClipRect(QRect(QPoint(0, 0), page));
        ReportRenderer::paintPage(p, *m_report, i, pxPerMm());
        p.restore();
    }
}
