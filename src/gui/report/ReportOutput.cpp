/*
 * Sends a PreparedReport's millimetre pages to a QPrinter or a QPdfWriter. Both paths pick pages
 * with chosen and set a zero-margin layout from the report's page size via layoutFor. They then
 * open a QPainter and let paintAll draw each page through ReportRenderer::paintPage at the
 * device's pixels per millimetre, starting a new device page between pages.
 */
#include "ReportOutput.h"

#include "ReportRenderer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace ReportOutput {

namespace {

QPageLayout layoutFor(const PreparedReport &report)
{
    const QSizeF mm = report.pageSize;
    // A page wider than tall is described as a portrait size turned landscape: a 297 × 210 mm page
    // becomes a 210 × 297 size with Landscape orientation.
    const bool landscape = mm.width() > mm.height();
    const QPageSize size(landscape ? mm.transposed() : mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QList<int> chosen(const PreparedReport &report, const QList<int> &pages)
{
    QList<int> out;
    // Numbers outside 1..pageCount are dropped, while order and duplicates are kept: {2, 0, 2, 9}
    // on a three-page report gives {2, 2}.
    for (int p : pages)
        if (p >= 1 && p <= report.pageCount())
            out << p;
    // Only an empty request means every page; a request whose numbers all fall out of range gives
    // an empty list.
    if (pages.isEmpty())
        for (int p = 1; p <= report.pageCount(); ++p)
            out << p;
    return out;
}

// Paints onto a paged device whose painter origin is the paper's corner.
bool paintAll(const PreparedReport &report, QPagedPaintDevice &device, QPainter &painter, const QList<int> &pages,
              int copies)
{
    // At 600 dpi one millimetre is 600 / 25.4 ≈ 23.6 device pixels.
    const double pxPerMm = device.logicalDpiX() / 25.4;
    bool first = true;
    for (int c = 0; c < copies; ++c)
        for (int p : pages) {
            // The first page is already open when painting begins, so newPage is called only
            // before the second and later pages; a failing newPage ends with false.
            if (!first && !device.newPage())
                return false;
            first = false;
            // Page numbers here are 1-based, while paintPage takes 0-based indices.
            ReportRenderer::paintPage(painter, report, p - 1, pxPerMm);
        }
    return true;
}

} // namespace

void setupPrinter(const PreparedReport &report, QPrinter &printer)
{
    // Full-page mode puts the painter origin at the paper corner, which paintAll assumes.
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(report));
}

bool writePdf(const PreparedReport &report, const QString &file, QString *error, const QList<int> &pages)
{
    const QList<int> list = chosen(report, pages);
    QPdfWriter writer(file);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("QXR"));
    writer.setPageLayout(layoutFor(report));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(file);
        return false;
    }
    const bool ok = paintAll(report, writer, painter, list, 1);
    painter.end();
    if (!ok && error)
        *error = QStringLiteral("无法写入文件：%1").arg(file);
    return ok;
}

bool print(const PreparedReport &report, QPrinter &printer, const QList<int> &pages, QString *error)
{
    const QList<int> list = chosen(report, pages);
    if (list.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有要打印的页");
        return false;
    }
    setupPrinter(report, printer);
    int copies = 1;
    // When the printer cannot make copies itself, its copy count is taken over and reset to 1, and
    // the pages are painted that many times instead: 3 copies of pages {1, 2} paint 1, 2, 1, 2, 1,
    // 2.
    if (!printer.supportsMultipleCopies()) {
        copies = qMax(1, printer.copyCount());
        printer.setCopyCount(1);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("无法开始打印");
        return false;
    }
    const bool ok = paintAll(report, printer, painter, list, copies);
    painter.end();
    if (!ok && error)
        *error = QStringLiteral("打印失败");
    return ok;
}

} // namespace ReportOutput
