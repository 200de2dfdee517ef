/*
 * Lays a report template and its rows out into device-independent pages in millimetres, and paints
 * such pages onto any QPainter. Layouter does the layout in one pass. Its constructor fixes page
 * size, margins, date, the optionally master-filtered data and the expanded title. run then
 * measures header and footer, lays out the body as a list, record blocks, labels or a lone
 * picture, and draws header and footer on each page once the page count is known. Text is measured
 * with font metrics on a 1200 dpi image, so the heights match what paintPage draws at any
 * resolution. Items refer to fonts by index into the report's font table.
 */
#include "ReportRenderer.h"

#include "reports/ReportText.h"
#include "session/WorkProgress.h"

#include <QFontDatabase>
#include <algorithm>
#include <QFontMetricsF>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QSet>

namespace {

// One measuring pixel is 25.4 / 1200 ≈ 0.0212 mm; MmPerPx turns font metrics into millimetres.
constexpr double MeasureDpi = 1200;
constexpr double MmPerPx = 25.4 / MeasureDpi;
// Padding inside table cells, in mm on each side.
constexpr double CellPadX = 1.2, CellPadY = 0.9;
const QColor LineColor(60, 60, 60);
const QColor CaptionShade(242, 242, 242);

QFont makeFont(const QString &family, const PreparedFont &f, double pointSize)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    // Metrics must not depend on the device's pixel grid, or breaks would differ between
    // the preview and the print.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

class Layouter
{
public:
    explicit Layouter(const ReportRenderer::Input &in) : m_in(in), m_t(in.layout)
    {
        // Only the image's dots per metre matter, so a 1×1 image serves as the measuring device.
        m_device = QImage(1, 1, QImage::Format_RGB32);
        m_device.setDotsPerMeterX(qRound(MeasureDpi / 0.0254));
        m_device.setDotsPerMeterY(qRound(MeasureDpi / 0.0254));
        m_out.pageSize = m_t.effectivePageSize();
        m_out.fontFamily = m_t.fontFamily.isEmpty() ? ReportRenderer::defaultFontFamily() : m_t.fontFamily;
        m_x0 = m_t.margins.left();
        // All body items lie between m_x0 and m_x0 + m_width, the space between the side margins.
        m_width = m_out.pageSize.width() - m_t.margins.left() - m_t.margins.right();
        m_date = in.printDate.isValid() ? in.printDate : QDate::currentDate();
        m_data = in.data;
        // With a master row and a link field, the rows are narrowed by the master's linkMaster
        // value on the linkDetail field.
        if (in.hasMaster && !m_t.linkDetail.isEmpty())
            m_data = in.data.filtered(m_t.linkDetail, lookup(in.master, m_t.linkMaster));
        // The title is expanded once with row −1: it can use @ names, master. and sender. fields,
        // or master fields by bare name, but no detail column, and @page and @pages give 0 here.
        m_title = ReportText::expand(m_t.title, [this](const QString &n, bool *found) { return resolve(n, -1, found); },
                                     [this](const QString &n) { missing(n); });
    }

    PreparedReport run()
    {
        // Header and footer heights must be known before any body layout because they set
        // m_bodyTop and m_bodyBottom; a non-empty header or footer adds a 2.5 mm gap.
        m_headerHeight = linesHeight(m_t.header);
        m_footerHeight = linesHeight(m_t.footer);
        m_bodyTop = m_t.margins.top() + m_headerHeight + (m_t.header.isEmpty() ? 0 : 2.5);
        m_bodyBottom = m_out.pageSize.height() - m_t.margins.bottom() - m_footerHeight - (m_t.footer.isEmpty() ? 0 : 2.5);
        // pictureOnly skips the template body and puts the picture alone on one page, scaled into
        // the body height.
        if (m_in.pictureOnly) {
            newPage();
            placePicture(m_bodyTop, m_bodyBottom - m_bodyTop);
        } else switch (m_t.body) {
        case ReportTemplate::Body::List:
            layoutList();
            break;
        case ReportTemplate::Body::Record:
            layoutRecords();
            break;
        case ReportTemplate::Body::Label:
            layoutLabels();
            break;
        }
        // An empty layout still gets one page, so the header and footer appear and the preview has
        // something to show.
        if (m_out.pages.isEmpty())
            m_out.pages << PreparedPage();
        const int pages = int(m_out.pages.size());
        // Header and footer come last because @pages needs the final count; decoratePage points
        // m_target at each page in turn.
        for (int i = 0; i < pages; ++i)
            decoratePage(i, pages);
        return m_out;
    }

private:
    // ---- values ------------------------------------------------------------------------
    static QVariant lookup(const QVariantMap &map, const QString &name, bool *found = nullptr)
    {
        // A linear, case-insensitive key search; the first matching key in map order wins.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                if (found)
                    *found = true;
                return it.value();
            }
        if (found)
            *found = false;
        return QVariant();
    }

    // Resolution order: @ names, the master. prefix, the sender. prefix, the row's data column
    // (only when row ≥ 0), then the master map by bare name. found tells whether any of these
    // steps knew the name.
    QVariant resolve(const QString &name, int row, bool *found, int page = 0, int pages = 0)
    {
        *found = true;
        if (name.startsWith(QLatin1Char('@'))) {
            const QString b = name.mid(1).toLower();
            if (b == QLatin1String("page"))
                return page;
            if (b == QLatin1String("pages"))
                return pages;
            if (b == QLatin1String("date"))
                return m_date;
            if (b == QLatin1String("title"))
                return m_title;
            if (b == QLatin1String("company"))
                return lookup(m_in.company, QStringLiteral("UserName"));
            if (b == QLatin1String("count"))
                return m_countOverride >= 0 ? m_countOverride : m_data.rowCount();
            // @row is 1-based; with row −1 it gives 0.
            if (b == QLatin1String("row"))
                return row + 1;
            *found = false;
            return QVariant();
        }
        // mid(7) skips the prefix, so "Master.Name" looks up "Name".
        if (name.startsWith(QLatin1String("master."), Qt::CaseInsensitive))
            return lookup(m_in.master, name.mid(7), found);
        if (name.startsWith(QLatin1String("sender."), Qt::CaseInsensitive))
            return lookup(m_in.company, name.mid(7), found);
        if (row >= 0) {
            const int c = m_data.columnIndex(name);
            if (c >= 0)
                return m_data.value(row, c);
        }
        return lookup(m_in.master, name, found);
    }

    void missing(const QString &name)
    {
        // Each missing name is warned once, compared case-insensitively.
        if (!m_missing.contains(name.toLower())) {
            m_missing.insert(name.toLower());
            m_out.warnings << QStringLiteral("报表模板引用了不存在的字段：%1").arg(name);
        }
    }

    QString text(const QString &tmpl, int row, int page = 0, int pages = 0)
    {
        return ReportText::expand(
            tmpl, [&](const QString &n, bool *found) { return resolve(n, row, found, page, pages); },
            [this](const QString &n) { missing(n); });
    }

    // A field cell: a plain column name, or a text with references.
    QString fieldText(const QString &field, const QString &format, int row)
    {
        // A field with references is expanded as text; a bare name that resolves nowhere gives an
        // empty cell and one warning.
        if (ReportText::hasReference(field))
            return text(field, row);
        bool found = false;
        const QVariant v = resolve(field, row, &found);
        if (!found) {
            missing(field);
            return QString();
        }
        return ReportText::format(v, format);
    }

    // ---- fonts and measuring -------------------------------------------------------------
    int font(double size, bool bold = false, bool italic = false)
    {
        // A size of 0 or less means the template's default size. Equal fonts share one index, and
        // m_metrics grows in step with m_out.fonts, so index f addresses both.
        const PreparedFont f{size > 0 ? size : m_t.fontSize, bold, italic};
        const int i = int(m_out.fonts.indexOf(f));
        if (i >= 0)
            return i;
        m_out.fonts << f;
        m_metrics << QFontMetricsF(makeFont(m_out.fontFamily, f, f.pointSize), &m_device);
        return int(m_out.fonts.size() - 1);
    }
    int font(const ReportStyle &s) { return font(s.size, s.bold, s.italic); }

    double lineHeight(int f) const { return m_metrics.at(f).height() * MmPerPx; }

    double textHeight(int f, const QString &s, double width, bool wrap = true) const
    {
        const QFontMetricsF &fm = m_metrics.at(f);
        // Empty or non-wrapping text takes exactly one line.
        if (s.isEmpty() || !wrap)
            return fm.height() * MmPerPx;
        // A single line that fits the width is one line high without a wrap layout.
        if (!s.contains(QLatin1Char('\n')) && fm.horizontalAdvance(s) * MmPerPx <= width)
            return fm.height() * MmPerPx;
        // Otherwise the height of the wrapped bounding box is used, measured at the width in
        // measuring pixels: 50 mm is 50 / 0.0212 ≈ 2362 px.
        return fm.boundingRect(QRectF(0, 0, width / MmPerPx, 1e7), Qt::TextWordWrap, s).height() * MmPerPx;
    }

    // ---- items ---------------------------------------------------------------------------
    PreparedPage &page() { return m_out.pages[m_target]; }
    void newPage()
    {
        m_out.pages << PreparedPage();
        // m_target follows the newest page, so the add calls write to it.
        m_target = int(m_out.pages.size() - 1);
        m_progress.done(m_out.pages.size());
    }

    void addText(const QRectF &r, const QString &s, int f, int flags)
    {
        // Empty texts add no item.
        if (s.isEmpty())
            return;
        PreparedItem it;
        it.kind = PreparedItem::Text;
        it.rect = r;
        it.text = s;
        it.font = f;
        it.flags = flags;
        page().items << it;
    }
    void addLine(double x1, double y1, double x2, double y2, double pen = 0.2)
    {
        PreparedItem it;
        it.kind = PreparedItem::Line;
        it.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
        it.pen = pen;
        it.color = LineColor;
        page().items << it;
    }
    void addFrame(const QRectF &r, double pen = 0.2)
    {
        PreparedItem it;
        it.kind = PreparedItem::Frame;
        it.rect = r;
        it.pen = pen;
        it.color = LineColor;
        page().items << it;
    }
    void addFill(const QRectF &r, const QColor &c)
    {
        PreparedItem it;
        it.kind = PreparedItem::Fill;
        it.rect = r;
        it.color = c;
        page().items << it;
    }

    // Scaled to the printable width, or to the height given when it is taller; centred.
    double placePicture(double y, double room)
    {
        const QImage &img = m_in.picture;
        // A null picture or no room places nothing and returns a height of 0.
        if (img.isNull() || room <= 0)
            return 0;
        double w = m_width;
        // The picture takes the full width first, keeping its aspect ratio: an 800×400 image on a
        // 180 mm width is 90 mm tall, and with only 60 mm of room it becomes 120 × 60 mm, centred.
        double h = w * img.height() / img.width();
        if (h > room) {
            w *= room / h;
            h = room;
        }
        PreparedItem it;
        it.kind = PreparedItem::Picture;
        it.rect = QRectF(m_x0 + (m_width - w) / 2, y, w, h);
        // Each placed picture adds its image to the report's pictures table, and the item stores
        // that index.
        it.picture = int(m_out.pictures.size());
        m_out.pictures << img;
        page().items << it;
        return h;
    }

    // ---- header, footer, group rows ------------------------------------------------------
    double lineRowHeight(const ReportLine &l) { return lineHeight(font(l.style)) * 1.45 + (l.style.rule ? 1.0 : 0); }
    // Each line is 1.45 font lines tall, plus 1 mm when it carries a rule: a 4 mm font line gives
    // 5.8 mm, or 6.8 mm with a rule.
    double linesHeight(const QList<ReportLine> &lines)
    {
        double h = 0;
        for (const ReportLine &l : lines)
            h += lineRowHeight(l);
        return h;
    }

    double drawLine(const ReportLine &l, double y, int row, int pageNo, int pages, double x, double width)
    {
        const int f = font(l.style);
        const double h = lineRowHeight(l);
        // The rule's extra 1 mm stays outside the text box; the rule itself is drawn 0.6 mm above
        // the row's bottom.
        const QRectF r(x, y, width, h - (l.style.rule ? 1.0 : 0));
        const int v = Qt::AlignVCenter;
        // Left, centre and right texts share one rectangle with different alignments; an empty one
        // adds nothing.
        addText(r, text(l.left, row, pageNo, pages), f, Qt::AlignLeft | v);
        addText(r, text(l.center, row, pageNo, pages), f, Qt::AlignHCenter | v);
        addText(r, text(l.right, row, pageNo, pages), f, Qt::AlignRight | v);
        if (l.style.rule)
            addLine(x, y + h - 0.6, x + width, y + h - 0.6, 0.35);
        return h;
    }

    void decoratePage(int index, int pages)
    {
        m_target = index;
        // The header runs down from the top margin, and the footer runs down from the bottom
        // margin minus the footer height measured in run; row −1 keeps detail columns out of both.
        double y = m_t.margins.top();
        for (const ReportLine &l : m_t.header)
            y += drawLine(l, y, -1, index + 1, pages, m_x0, m_width);
        y = m_out.pageSize.height() - m_t.margins.bottom() - m_footerHeight;
        for (const ReportLine &l : m_t.footer)
            y += drawLine(l, y, -1, index + 1, pages, m_x0, m_width);
    }

    // ---- record blocks (detail templates, master block) ----------------------------------
    double recordBlock(const QList<ReportField> &fields, int columns, int row, double y, bool draw)
    {
        const int fc = font(0, true);
        const int fv = font(0);
        // Each of the pairs on a line gets an equal share of the width. Captions get the widest
        // caption's width plus padding, capped at 45% of a pair.
        const double pairW = m_width / columns;
        double capW = 0;
        for (const ReportField &f : fields)
            capW = qMax(capW, m_metrics.at(fc).horizontalAdvance(f.caption) * MmPerPx + 2 * CellPadX + 0.5);
        capW = qMin(capW, pairW * 0.45);
        double top = y;
        int i = 0;
        // Non-wide fields are packed up to columns per line, while a wide field always takes a
        // full-width line of its own.
        while (i < fields.size()) {
            QList<const ReportField *> line;
            if (fields.at(i).wide) {
                line << &fields.at(i++);
            } else {
                while (i < fields.size() && !fields.at(i).wide && line.size() < columns)
                    line << &fields.at(i++);
            }
            const bool wide = line.size() == 1 && line.first()->wide;
            const double valW = (wide ? m_width : pairW) - capW;
            QStringList values;
            // The line's height is its tallest wrapped value or caption, at least one value line,
            // plus vertical padding.
            double h = lineHeight(fv);
            for (const ReportField *f : line) {
                values << fieldText(f->field, f->format, row);
                h = qMax(h, textHeight(fv, values.last(), valW - 2 * CellPadX));
                h = qMax(h, textHeight(fc, f->caption, capW - 2 * CellPadX));
            }
            h += 2 * CellPadY;
            // With draw false only the height is computed; layoutRecords uses it to decide page
            // breaks before drawing.
            if (draw) {
                double x = m_x0;
                for (int k = 0; k < line.size(); ++k) {
                    const QRectF cap(x, top, capW, h), val(x + capW, top, valW, h);
                    addFill(cap, CaptionShade);
                    addFrame(cap);
                    addFrame(val);
                    const int flags = Qt::AlignVCenter | Qt::TextWordWrap;
                    addText(cap.adjusted(CellPadX, CellPadY, -CellPadX, -CellPadY), line.at(k)->caption, fc, flags | Qt::AlignLeft);
                    addText(val.adjusted(CellPadX, CellPadY, -CellPadX, -CellPadY), values.at(k), fv, flags | Qt::AlignLeft);
                    x += capW + valW;
                }
            }
            top += h;
        }
        return top - y;
    }

    void layoutRecords()
    {
        newPage();
        double y = m_bodyTop;
        if (m_in.hasMaster && !m_t.masterFields.isEmpty())
            y += recordBlock(m_t.masterFields, m_t.masterColumns, -1, y, true) + 5;
        const double gap = 6;
        for (int r = 0; r < m_data.rowCount(); ++r) {
            const double titleH = m_t.hasRecordTitle ? lineRowHeight(m_t.recordTitle) : 0;
            const double h = titleH + recordBlock(m_t.recordFields, m_t.recordColumns, r, 0, false);
            // On a fresh page the record is drawn there even when it is taller than the body or
            // recordPerPage is set, so no page is left empty.
            const bool fresh = y <= m_bodyTop + 0.01;
            if (!fresh && (m_t.recordPerPage || y + h > m_bodyBottom)) {
                newPage();
                y = m_bodyTop;
            }
            if (m_t.hasRecordTitle)
                y += drawLine(m_t.recordTitle, y, r, 0, 0, m_x0, m_width);
            y += recordBlock(m_t.recordFields, m_t.recordColumns, r, y, true) + gap;
        }
    }

    // ---- list ----------------------------------------------------------------------------
    struct Col {
        double x = 0, w = 0;
        int index = -1; // data column, -1 for texts with references
        Qt::Alignment align;
        QString format;
        const ReportColumn *def = nullptr;
    };

    void layoutColumns()
    {
        // A positive width is taken in mm, or as a percent of the printable width when percent is
        // set. A width of zero or less marks an open column that shares the rest equally. Too much
        // fixed width scales every column down: on 180 mm, widths 100 and 100 plus one open column
        // give scale 0.9, so 90, 90 and 0 mm.
        double fixed = 0;
        int open = 0;
        for (const ReportColumn &c : m_t.columns) {
            if (c.width <= 0)
                ++open;
            else
                fixed += c.percent ? m_width * c.width / 100.0 : c.width;
        }
        const double rest = qMax(0.0, m_width - fixed);
        const double openW = open ? rest / open : 0;
        double total = fixed + openW * open;
        const double scale = total > m_width ? m_width / total : 1.0;
        double x = m_x0;
        for (const ReportColumn &c : m_t.columns) {
            Col col;
            col.def = &c;
            col.w = (c.width <= 0 ? openW : (c.percent ? m_width * c.width / 100.0 : c.width)) * scale;
            col.x = x;
            x += col.w;
            col.format = c.format;
            // A bare field is bound to its data column, and one found neither there nor in the
            // master row is warned once. index stays −1 for master fields and referenced texts,
            // and cellText resolves those per row.
            if (!ReportText::hasReference(c.field)) {
                col.index = m_data.columnIndex(c.field);
                bool inMaster = false;
                lookup(m_in.master, c.field, &inMaster);
                if (col.index < 0 && !inMaster)
                    missing(c.field);
            }
            if (c.alignGiven) {
                col.align = c.align;
            } else {
                // Without an explicit alignment, numeric formats are right-aligned, date, datetime
                // and bool are centred, and everything else is left-aligned.
                const QString f = c.format;
                if (f == QLatin1String("money") || f == QLatin1String("number") || f == QLatin1String("int")
                    || f.startsWith(QLatin1String("fixed:")))
                    col.align = Qt::AlignRight;
                else if (f == QLatin1String("date") || f == QLatin1String("datetime") || f == QLatin1String("bool"))
                    col.align = Qt::AlignHCenter;
                else
                    col.align = Qt::AlignLeft;
            }
            m_cols << col;
        }
    }

    QString cellText(const Col &c, int row)
    {
        // Lookup order: the data column first, then expanded text, then a master value by name.
        if (c.index >= 0)
            return ReportText::format(m_data.value(row, c.index), c.format);
        if (ReportText::hasReference(c.def->field))
            return text(c.def->field, row);
        bool found = false;
        const QVariant v = lookup(m_in.master, c.def->field, &found);
        return ReportText::format(v, c.format);
    }

    static bool isNumeric(const QString &format)
    {
        return format == QLatin1String("money") || format == QLatin1String("number") || format == QLatin1String("int")
               || format.startsWith(QLatin1String("fixed"));
    }

    // A number is never broken over lines (a wrapped "4,|589,885,082.39" reads as two numbers):
    // one too wide for its column is set smaller until it fits, down to a readable limit.
    int cellFont(int f, const Col &c, const QString &s)
    {
        if (!isNumeric(c.format) || s.isEmpty())
            return f;
        const double room = c.w - 2 * CellPadX;
        const PreparedFont base = m_out.fonts.at(f);
        int g = f;
        // Tries 100%, 90% and so on down to about 60% of the base size and keeps the first size
        // that fits. When none fits, the smallest size tried is used anyway.
        for (double scale = 1.0; scale >= 0.6; scale -= 0.1) {
            g = font(base.pointSize * scale, base.bold, base.italic);
            if (m_metrics.at(g).horizontalAdvance(s) * MmPerPx <= room)
                break;
        }
        return g;
    }

    double rowHeight(const QStringList &cells, int f)
    {
        double h = lineHeight(f);
        for (int i = 0; i < cells.size(); ++i) {
            const Col &c = m_cols.at(i);
            // A numeric cell counts one line of its possibly smaller font, and any other cell
            // counts its wrapped height.
            h = isNumeric(c.format) ? qMax(h, lineHeight(cellFont(f, c, cells.at(i))))
                                    : qMax(h, textHeight(f, cells.at(i), c.w - 2 * CellPadX));
        }
        // A row is capped at the body height minus 10 mm, so one very tall cell cannot claim more
        // than a page's body.
        return qMin(h + 2 * CellPadY, m_bodyBottom - m_bodyTop - 10);
    }

    void drawCells(const QStringList &cells, int f, double y, double h)
    {
        for (int i = 0; i < cells.size(); ++i) {
            const Col &c = m_cols.at(i);
            const bool numeric = isNumeric(c.format);
            addText(QRectF(c.x + CellPadX, y + CellPadY, c.w - 2 * CellPadX, h - 2 * CellPadY), cells.at(i),
                    cellFont(f, c, cells.at(i)), int(c.align) | Qt::AlignVCenter | (numeric ? 0 : Qt::TextWordWrap));
        }
    }

    void closeSegment()
    {
        // In grid mode, vertical lines run from the segment top to the current y at each column's
        // left edge and at the right edge. Segments end at page breaks and group headers, so the
        // verticals do not cross the shaded group rows.
        if (m_t.lines == QLatin1String("grid") && m_y > m_segTop + 0.01) {
            for (const Col &c : m_cols)
                addLine(c.x, m_segTop, c.x, m_y);
            addLine(m_x0 + m_width, m_segTop, m_x0 + m_width, m_y);
        }
        m_segTop = m_y;
    }

    void startListPage()
    {
        newPage();
        m_y = m_bodyTop;
        // The master block and the picture appear only on the first page; the picture gets at most
        // 70% of the remaining room so some rows still fit below it.
        if (m_out.pages.size() == 1 && m_in.hasMaster && !m_t.masterFields.isEmpty())
            m_y += recordBlock(m_t.masterFields, m_t.masterColumns, -1, m_y, true) + 4;
        if (m_out.pages.size() == 1 && !m_in.picture.isNull()) // room kept for a few rows under it
            m_y += placePicture(m_y, (m_bodyBottom - m_y) * 0.7) + 4;
        const int fh = font(0, true);
        QStringList captions;
        // Column captions repeat at the top of every page, expanded with row −1.
        for (const Col &c : m_cols)
            captions << text(c.def->caption, -1);
        const double h = rowHeight(captions, fh);
        const QRectF band(m_x0, m_y, m_width, h);
        // The caption band is shaded only when shade names a valid colour.
        if (!m_t.shade.isEmpty() && QColor(m_t.shade).isValid())
            addFill(band, QColor(m_t.shade));
        for (int i = 0; i < captions.size(); ++i) {
            const Col &c = m_cols.at(i);
            addText(QRectF(c.x + CellPadX, m_y + CellPadY, c.w - 2 * CellPadX, h - 2 * CellPadY), captions.at(i), fh,
                    Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap);
        }
        addLine(m_x0, m_y, m_x0 + m_width, m_y, 0.35);
        // The segment starts at the band's top, so grid verticals also run through the caption
        // row.
        m_segTop = m_y;
        m_y += h;
        addLine(m_x0, m_y, m_x0 + m_width, m_y, 0.35);
    }

    void ensureRoom(double h)
    {
        // The 1e-6 mm tolerance keeps a row that fits exactly from breaking the page through
        // rounding.
        if (m_y + h > m_bodyBottom + 1e-6) {
            closeSegment();
            startListPage();
        }
    }

    void emitRow(const QStringList &cells, int f, double h)
    {
        drawCells(cells, f, m_y, h);
        m_y += h;
        // Any lines value other than none puts a rule under each row.
        if (m_t.lines != QLatin1String("none"))
            addLine(m_x0, m_y, m_x0 + m_width, m_y);
    }

    void emitTotals(const QStringList &fields, const QString &caption, int first, int last)
    {
        QList<int> rows;
        // first..last is inclusive; when last is below first no rows are summed, so the total row
        // shows zeros and @count gives 0.
        rows.reserve(std::max(0, last - first + 1));
        for (int r = first; r <= last; ++r)
            rows << r;
        emitTotals(fields, caption, rows, -1);
    }

    // One total row per distinct value of the totalsBy field, in the order of the values.
    void emitTotalsBy()
    {
        if (m_t.totalsByField.isEmpty())
            return;
        const int col = m_data.columnIndex(m_t.totalsByField);
        if (col < 0) {
            missing(m_t.totalsByField);
            return;
        }
        // QMap orders the distinct values by their string, which sets the order of the total rows.
        // Each caption is expanded with that value's first row, so a reference to the field shows
        // the value.
        QMap<QString, QList<int>> byValue;
        for (int r = 0; r < m_data.rowCount(); ++r)
            byValue[m_data.value(r, col).toString()] << r;
        const QString caption = m_t.totalsByCaption.isEmpty()
                                    ? QStringLiteral("合计（{{%1}}）").arg(m_t.totalsByField)
                                    : m_t.totalsByCaption;
        for (auto it = byValue.cbegin(); it != byValue.cend(); ++it)
            emitTotals(m_t.totalsBy, caption, it.value(), it.value().first());
    }

    // captionRow: the row whose values the caption's references take (-1: none).
    void emitTotals(const QStringList &fields, const QString &caption, const QList<int> &rows, int captionRow)
    {
        if (fields.isEmpty())
            return;
        // Only columns whose field matches a total field by name, case-insensitively, are summed;
        // values that are not numbers are skipped.
        QHash<int, double> sums;
        for (int i = 0; i < m_cols.size(); ++i)
            for (const QString &name : fields)
                if (m_cols.at(i).def->field.compare(name, Qt::CaseInsensitive) == 0)
                    sums.insert(i, 0.0);
        for (int r : rows)
            for (auto it = sums.begin(); it != sums.end(); ++it) {
                double d = 0;
                if (ReportText::toNumber(m_data.value(r, m_cols.at(it.key()).index), &d))
                    it.value() += d;
            }
        QStringList cells;
        for (int i = 0; i < m_cols.size(); ++i)
            cells << (sums.contains(i) ? ReportText::format(sums.value(i), m_cols.at(i).format.isEmpty() ? QStringLiteral("number")
                                                                                                           : m_cols.at(i).format)
                                       : QString());
        m_countOverride = int(rows.size());
        const QString cap = text(caption, captionRow);
        m_countOverride = -1;
        // The caption fills the first cell only when that column carries no sum; otherwise the
        // caption is not shown.
        if (!cells.isEmpty() && cells.first().isEmpty())
            cells.first() = cap;
        const int fb = font(0, true);
        const double h = rowHeight(cells, fb);
        ensureRoom(h);
        emitRow(cells, fb, h);
        // A heavier rule marks the top of the total row.
        addLine(m_x0, m_y - h, m_x0 + m_width, m_y - h, 0.35);
    }

    void layoutList()
    {
        layoutColumns();
        startListPage();
        const int f = font(0);
        // A group changes whenever a row's group value, compared as a string, differs from the
        // previous row's. Rows are not sorted here, so equal values form one group only when they
        // are adjacent.
        const int groupCol = m_t.groupField.isEmpty() ? -1 : m_data.columnIndex(m_t.groupField);
        if (!m_t.groupField.isEmpty() && groupCol < 0)
            missing(m_t.groupField);
        int groupStart = 0;
        QString groupKey;
        for (int r = 0; r < m_data.rowCount(); ++r) {
            QStringList cells;
            cells.reserve(m_cols.size());
            for (const Col &c : m_cols)
                cells << cellText(c, r);
            const double h = rowHeight(cells, f);
            if (groupCol >= 0) {
                const QString key = m_data.value(r, groupCol).toString();
                if (r == 0 || key != groupKey) {
                    // The previous group's totals are emitted over groupStart..r−1 before the new
                    // group's header.
                    if (r > 0)
                        emitTotals(m_t.groupTotals, m_t.groupTotalCaption, groupStart, r - 1);
                    groupStart = r;
                    groupKey = key;
                    const double gh = linesHeight(m_t.groupHeader);
                    if (gh > 0) {
                        // Room is checked for the group header together with the first row, so a
                        // header never sits alone at the bottom of a page.
                        ensureRoom(gh + h);
                        // The current grid segment closes so the verticals stop above the shaded
                        // header, and a new segment starts below it.
                        closeSegment();
                        for (const ReportLine &l : m_t.groupHeader) {
                            const double lh = lineRowHeight(l);
                            addFill(QRectF(m_x0, m_y, m_width, lh), CaptionShade);
                            drawLine(l, m_y, r, 0, 0, m_x0 + CellPadX, m_width - 2 * CellPadX);
                            m_y += lh;
                            addLine(m_x0, m_y, m_x0 + m_width, m_y);
                        }
                        m_segTop = m_y;
                    }
                }
            }
            ensureRoom(h);
            emitRow(cells, f, h);
        }
        // Then come the last group's totals, the grand totals, the per-value totals, and finally
        // the verticals of the last segment.
        if (groupCol >= 0 && m_data.rowCount() > 0)
            emitTotals(m_t.groupTotals, m_t.groupTotalCaption, groupStart, m_data.rowCount() - 1);
        emitTotals(m_t.totals, m_t.totalCaption, 0, m_data.rowCount() - 1);
        emitTotalsBy();
        closeSegment();
    }

    // ---- labels and envelopes ------------------------------------------------------------
    void layoutLabels()
    {
        // Labels fill a sheet row by row. With 3 columns × 8 rows, record 10 sits in column 1, row
        // 3 of the first sheet, and record 24 starts a new sheet.
        const int perSheet = m_t.labelColumns * m_t.labelRows;
        for (int r = 0; r < m_data.rowCount(); ++r) {
            const int pos = r % perSheet;
            if (pos == 0)
                newPage();
            const double lx = m_t.labelOrigin.x() + (pos % m_t.labelColumns) * (m_t.labelSize.width() + m_t.labelGap.width());
            const double ly = m_t.labelOrigin.y() + (pos / m_t.labelColumns) * (m_t.labelSize.height() + m_t.labelGap.height());
            if (m_t.labelBorder)
                addFrame(QRectF(QPointF(lx, ly), m_t.labelSize), 0.15);
            for (const ReportItem &item : m_t.labelItems) {
                const QRectF rect = item.rect.translated(lx, ly);
                const int f = font(item.style);
                const QString s = text(item.text, r);
                // boxes > 0 draws that many squares across the rect with one character each: a 60
                // × 8 mm rect with 6 boxes gives 10 mm slots holding 8 mm squares, and characters
                // after the sixth are not drawn.
                if (item.style.boxes > 0) {
                    const double w = rect.width() / item.style.boxes;
                    const double side = qMin(w - 1.0, rect.height());
                    for (int k = 0; k < item.style.boxes; ++k) {
                        const QRectF cell(rect.x() + k * w, rect.y(), side, side);
                        addFrame(cell, 0.3);
                        if (k < s.size())
                            addText(cell, s.mid(k, 1), f, Qt::AlignCenter);
                    }
                    continue;
                }
                if (item.style.box)
                    addFrame(rect, 0.3);
                int flags = int(item.style.align);
                if (item.style.wrap)
                    flags |= Qt::TextWordWrap;
                // A boxed text is inset horizontally by the cell padding.
                addText(item.style.box ? rect.adjusted(CellPadX, 0, -CellPadX, 0) : rect, s, f, flags);
            }
        }
    }

    // Layouter keeps references to the input and its template, so it must not outlive the Input
    // given to prepare.
    const ReportRenderer::Input &m_in;
    const ReportTemplate &m_t;
    ReportData m_data;
    PreparedReport m_out;
    WorkProgress m_progress{QStringLiteral("正在生成报表"), QStringLiteral("页")};
    QImage m_device;
    QList<QFontMetricsF> m_metrics;
    QSet<QString> m_missing;
    QString m_title;
    QDate m_date;
    QList<Col> m_cols;
    // m_y is the current list position on the target page, and m_segTop is where the open grid
    // segment began.
    double m_x0 = 0, m_width = 0, m_y = 0, m_segTop = 0;
    double m_headerHeight = 0, m_footerHeight = 0, m_bodyTop = 0, m_bodyBottom = 0;
    int m_countOverride = -1;
    int m_target = 0;
};

} // namespace

PreparedReport ReportRenderer::prepare(const Input &input)
{
    return Layouter(input).run();
}

// Coordinates are in mm on the default page size: font 0 is used for the text and font 1 for the
// detail. TextWrapAnywhere lets a long path break at any character.
PreparedReport ReportRenderer::messagePage(const QString &text, const QString &detail)
{
    PreparedReport r;
    r.fontFamily = defaultFontFamily();
    r.fonts << PreparedFont{14, true, false} << PreparedFont{10, false, false};
    PreparedPage page;
    PreparedItem title;
    title.rect = QRectF(20, 30, 170, 30);
    title.text = text;
    title.font = 0;
    title.flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
    page.items << title;
    if (!detail.isEmpty()) {
        PreparedItem d = title;
        d.rect = QRectF(20, 62, 170, 60);
        d.text = detail;
        d.font = 1;
        page.items << d;
    }
    r.pages << page;
    // The text and detail, joined, also go into warnings.
    r.warnings << text + detail;
    return r;
}

QString ReportRenderer::defaultFontFamily()
{
    // Computed once per process: the first installed family of four preferred ones, or Sans Serif
    // when none is installed.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char *f : {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC", "AR PL UMing CN"})
            if (families.contains(QString::fromLatin1(f)))
                return QString::fromLatin1(f);
        return QStringLiteral("Sans Serif");
    }();
    return family;
}

void ReportRenderer::paintPage(QPainter &p, const PreparedReport &report, int index, double pxPerMm)
{
    if (index < 0 || index >= report.pages.size())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Without a device, 96 dpi is assumed.
    const double deviceDpi = p.device() ? p.device()->logicalDpiY() : 96;
    // Point sizes are taken at the device's own resolution; scale them so a point is the same
    // number of millimetres whatever the device and zoom.
    const double fontScale = pxPerMm * 25.4 / deviceDpi;
    // On a 600 dpi PDF with pxPerMm = 600 / 25.4 the scale is 1. On a 96 dpi screen at zoom 2,
    // pxPerMm is 7.56 and the scale is 2, so a 9 pt font is set at 18 pt.
    QList<QFont> fonts;
    for (const PreparedFont &f : report.fonts)
        fonts << makeFont(report.fontFamily, f, f.pointSize * fontScale);
    auto px = [pxPerMm](const QRectF &r) {
        return QRectF(r.x() * pxPerMm, r.y() * pxPerMm, r.width() * pxPerMm, r.height() * pxPerMm);
    };
    for (const PreparedItem &it : report.pages.at(index).items) {
        switch (it.kind) {
        case PreparedItem::Fill:
            p.fillRect(px(it.rect), it.color);
            break;
        case PreparedItem::Line:
        case PreparedItem::Frame: {
            QPen pen(it.color);
            // Pens are at least half a pixel wide, so thin lines stay visible at small zooms.
            pen.setWidthF(qMax(0.5, it.pen * pxPerMm));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // A Line item stores its endpoints as the rect's top-left and bottom-right corners,
            // not as a box.
            if (it.kind == PreparedItem::Line)
                p.drawLine(QPointF(it.rect.left() * pxPerMm, it.rect.top() * pxPerMm),
                           QPointF(it.rect.right() * pxPerMm, it.rect.bottom() * pxPerMm));
            else
                p.drawRect(px(it.rect));
            break;
        }
        case PreparedItem::Text:
            p.setPen(it.color);
            // An unknown font index falls back to a default-constructed QFont.
            p.setFont(fonts.value(it.font));
            p.drawText(px(it.rect), it.flags, it.text);
            break;
        case PreparedItem::Picture:
            // Picture indices outside the table are skipped.
            if (it.picture >= 0 && it.picture < report.pictures.size()) {
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                p.drawImage(px(it.rect), report.pictures.at(it.picture));
            }
            break;
        }
    }
    // Restoring undoes the render hints, pen and font set here, leaving the caller's painter as it
    // was.
    p.restore();
}
