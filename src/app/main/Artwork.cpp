/*
 * Draws all of the program's pictures with QPainter: an accent colour per navigation page, square
 * tiles, a banner strip and the startup splash image. A tile is a white pictogram on a rounded
 * gradient. tile() paints the background first, then moves and scales the painter so pictogram()
 * can draw on a fixed 24-unit grid whatever the tile's size. paintBanner() draws into a painter
 * the caller owns and hands its state back unchanged. splash() builds a fixed-size image and
 * embeds a tile of its own.
 */
#include "Artwork.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using MainCommands::Art;

namespace Artwork {

// Pages 0 to 3 each get their own colour; any other value takes the default branch.
QColor accent(int page)
{
    switch (page) {
    case 0: return QColor(0x2f, 0x6d, 0xb5);
    case 1: return QColor(0x2e, 0x8b, 0x6f);
    case 2: return QColor(0xc0, 0x6a, 0x1c);
    case 3: return QColor(0x8a, 0x4b, 0xaf);
    default: return QColor(0x33, 0x5c, 0x8c);
    }
}

namespace {

// Pictograms are drawn on a 24x24 grid, scaled to the tile.
void pictogram(QPainter &p, Art art)
{
    // The pen width is in grid units, so it grows with the tile: at size 64 the scale is 1.92 and
    // the stroke about 3.5 pixels. Round caps make single drawPoint calls show as dots.
    const QPen pen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // person draws a head circle of radius 3s centred 3.5s above (cx, cy) and a shoulder curve
    // from cx-5.5s to cx+5.5s at height cy+6s; s scales the figure so several can overlap, as in
    // Users and People.
    auto person = [&](qreal cx, qreal cy, qreal s) {
        p.drawEllipse(QPointF(cx, cy - 3.5 * s), 3 * s, 3 * s);
        QPainterPath body;
        body.moveTo(cx - 5.5 * s, cy + 6 * s);
        body.cubicTo(cx - 5.5 * s, cy, cx + 5.5 * s, cy, cx + 5.5 * s, cy + 6 * s);
        p.drawPath(body);
    };
    switch (art) {
    case Art::Key:
        p.drawEllipse(QPointF(8, 12), 4, 4);
        p.drawLine(QPointF(12, 12), QPointF(20, 12));
        p.drawLine(QPointF(17, 12), QPointF(17, 15));
        p.drawLine(QPointF(20, 12), QPointF(20, 15));
        break;
    case Art::Users:
        person(9, 12, 0.85);
        person(15.5, 11, 1.0);
        break;
    case Art::Person:
        person(12, 12, 1.2);
        break;
    case Art::People:
        person(7, 13, 0.75);
        person(17, 13, 0.75);
        person(12, 11, 0.95);
        break;
    case Art::Disk:
    // Restore reuses the Disk cylinder and adds an open arc at its lower right; Qt arc angles are
    // in sixteenths of a degree, hence the factor 16.
    case Art::Restore: {
        p.drawEllipse(QRectF(5, 4, 14, 5));
        p.drawLine(QPointF(5, 6.5), QPointF(5, 17.5));
        p.drawLine(QPointF(19, 6.5), QPointF(19, 17.5));
        p.drawArc(QRectF(5, 15, 14, 5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(5, 10.5, 14, 5), 180 * 16, 180 * 16);
        if (art == Art::Restore) {
            p.drawArc(QRectF(13, 13, 9, 9), 30 * 16, 260 * 16);
        }
        break;
    }
    case Art::Log:
    // Log and List share the sheet; List starts its lines at x 10 instead of 8 to leave room for
    // the bullet dots at x 7.5.
    case Art::List:
        p.drawRoundedRect(QRectF(5, 3.5, 14, 17), 1.5, 1.5);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(art == Art::List ? 10 : 8, 8 + i * 3), QPointF(16, 8 + i * 3));
        if (art == Art::List)
            for (int i = 0; i < 4; ++i)
                p.drawPoint(QPointF(7.5, 8 + i * 3));
        break;
    case Art::Card:
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        p.drawEllipse(QPointF(8, 11), 2, 2);
        p.drawLine(QPointF(5.5, 15.5), QPointF(10.5, 15.5));
        p.drawLine(QPointF(13, 10), QPointF(18, 10));
        p.drawLine(QPointF(13, 13), QPointF(18, 13));
        break;
    case Art::Money:
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawLine(QPointF(9, 7.5), QPointF(12, 11.5));
        p.drawLine(QPointF(15, 7.5), QPointF(12, 11.5));
        p.drawLine(QPointF(12, 11.5), QPointF(12, 17));
        p.drawLine(QPointF(9, 12), QPointF(15, 12));
        p.drawLine(QPointF(9, 14.5), QPointF(15, 14.5));
        break;
    case Art::Bank: {
        QPainterPath roof;
        roof.moveTo(3, 9);
        roof.lineTo(12, 4);
        roof.lineTo(21, 9);
        roof.closeSubpath();
        p.drawPath(roof);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(6 + i * 4, 11), QPointF(6 + i * 4, 17));
        p.drawLine(QPointF(3, 19.5), QPointF(21, 19.5));
        break;
    }
    case Art::Briefcase:
        p.drawRoundedRect(QRectF(3.5, 8, 17, 11), 2, 2);
        p.drawRoundedRect(QRectF(9, 5, 6, 3), 1, 1);
        p.drawLine(QPointF(3.5, 13), QPointF(20.5, 13));
        break;
    case Art::Calendar:
        p.drawRoundedRect(QRectF(4, 5.5, 16, 14.5), 2, 2);
        p.drawLine(QPointF(4, 9.5), QPointF(20, 9.5));
        p.drawLine(QPointF(8, 3.5), QPointF(8, 7));
        p.drawLine(QPointF(16, 3.5), QPointF(16, 7));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawPoint(QPointF(8 + c * 4, 13 + r * 3.5));
        break;
    case Art::Bars:
        p.drawLine(QPointF(4, 20), QPointF(20, 20));
        // A white brush is set only for shapes meant to be solid. Ranking clears it again before
        // its last line. Bars and Pie leave it set, since the pictogram is the last thing tile()
        // draws.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 12, 2.5, 7));
        p.drawRect(QRectF(11, 7, 2.5, 12));
        p.drawRect(QRectF(16, 10, 2.5, 9));
        break;
    case Art::Pie:
        p.drawEllipse(QPointF(11, 13), 7.5, 7.5);
        p.setBrush(Qt::white);
        p.drawPie(QRectF(6, 2.5, 15, 15), 0, 90 * 16);
        break;
    case Art::Ranking:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 13, 4.5, 7));
        p.drawRect(QRectF(9.75, 8, 4.5, 12));
        p.drawRect(QRectF(15.5, 15, 4.5, 5));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(12, 3), QPointF(12, 5.5));
        break;
    case Art::Clock:
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawLine(QPointF(12, 12), QPointF(12, 7));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
        break;
    case Art::Globe:
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawEllipse(QRectF(8.5, 4, 7, 16));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        break;
    case Art::Help: {
        p.drawEllipse(QPointF(12, 12), 8, 8);
        QPainterPath q;
        q.moveTo(9.5, 9.5);
        q.cubicTo(9.5, 6.5, 14.5, 6.5, 14.5, 9.5);
        q.cubicTo(14.5, 11.5, 12, 11.5, 12, 14);
        p.drawPath(q);
        p.drawPoint(QPointF(12, 17));
        break;
    }
    case Art::Exit:
        p.drawLine(QPointF(12, 4), QPointF(12, 11));
        p.drawArc(QRectF(5, 5.5, 14, 14), 120 * 16, 300 * 16);
        break;
    case Art::Navigation:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 1.5, 1.5);
        p.drawLine(QPointF(9, 5), QPointF(9, 19));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(5, 8.5 + i * 3), QPointF(7.5, 8.5 + i * 3));
        break;
    case Art::Folder: {
        QPainterPath f;
        f.moveTo(3.5, 7);
        f.lineTo(9, 7);
        f.lineTo(11, 9);
        f.lineTo(20.5, 9);
        f.lineTo(20.5, 18.5);
        f.lineTo(3.5, 18.5);
        f.closeSubpath();
        p.drawPath(f);
        break;
    }
    // None draws nothing, leaving a plain gradient tile.
    case Art::None:
        break;
    }
}

} // namespace

QPixmap tile(Art art, int size, const QColor &colour)
{
    // Without a QGuiApplication the ratio falls back to 1. The pixmap is allocated in device
    // pixels but tagged with the ratio, so all later drawing uses logical coordinates: size 64 at
    // ratio 2 gives a 128x128 buffer painted as 64x64.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // The transparent fill keeps the corners outside the rounded rectangle see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour.darker(110));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The half-pixel inset keeps the antialiased edge inside the pixmap; the corner radius is 22%
    // of the side.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * 0.22, size * 0.22);
    // This leaves a 14% margin on each side and maps the 24-unit grid onto what remains: for size
    // 64 the inset is 8.96 and the scale is (64 - 17.92) / 24 = 1.92.
    const qreal inset = size * 0.14;
    p.translate(inset, inset);
    p.scale((size - 2 * inset) / 24.0, (size - 2 * inset) / 24.0);
    pictogram(p, art);
    return pm;
}

void paintBanner(QPainter &p, const QRect &r, const QString &title, const QString &subtitle)
{
    // The painter is saved and restored so the caller's pen, font and render hints come back
    // unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, QColor(0x1d, 0x3f, 0x6e));
    g.setColorAt(0.6, QColor(0x2f, 0x6d, 0xb5));
    g.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    p.fillRect(r, g);
    // A few soft arcs for depth.
    p.setPen(QPen(QColor(255, 255, 255, 28), 2));
    // Draws four faint circles of radius 80, 120, 160 and 200, centred 120 pixels in from the
    // right edge at mid-height.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPoint(r.right() - 120, r.center().y()), 80 + i * 40, 80 + i * 40);
    p.setPen(Qt::white);
    QFont f = p.font();
    // The title is a third of the strip's height but at least 14 pixels: a 60-pixel strip gives
    // 20.
    f.setPixelSize(qMax(14, r.height() / 3));
    f.setBold(true);
    p.setFont(f);
    const QRect textRect = r.adjusted(0, 4, -24, -4);
    if (subtitle.isEmpty()) {
        p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, title);
    } else {
        // With a subtitle, the title box loses a third of the height at the bottom and the
        // subtitle box starts half-way down. For a 60-pixel strip at y 0 the title box spans rows
        // 4 to 35 and the subtitle box rows 34 to 55. The subtitle font is 11 pixels, because 60 /
        // 6 is below that floor.
        p.drawText(textRect.adjusted(0, 0, 0, -r.height() / 3), Qt::AlignRight | Qt::AlignVCenter, title);
        QFont s = f;
        s.setBold(false);
        s.setPixelSize(qMax(11, r.height() / 6));
        p.setFont(s);
        p.setPen(QColor(255, 255, 255, 210));
        p.drawText(textRect.adjusted(0, r.height() / 2, 0, 0), Qt::AlignRight | Qt::AlignVCenter, subtitle);
    }
    p.restore();
}

QPixmap splash()
{
    // The gradient covers every pixel, so unlike tile() this pixmap needs no transparent fill
    // first.
    const QSize size(480, 280);
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x16, 0x33, 0x5a));
    g.setColorAt(1, QColor(0x3a, 0x7b, 0xc4));
    p.fillRect(pm.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 30), 3));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPoint(400, 60), 60 + i * 45, 60 + i * 45);
    // The 72-pixel tile ends at x 112, so the text columns start at 130.
    p.drawPixmap(40, 48, tile(Art::People, 72, accent(2)));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(130, 44, 340, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QXR 客户管理"));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRect(130, 90, 340, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("客户关系管理专家  版本 4.0"));
    p.setPen(QColor(255, 255, 255, 170));
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(QRect(40, 190, 400, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("客户 · 联系人 · 业务 · 日程 · 账款 · 图表分析"));
    p.drawText(QRect(40, 236, 400, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("正在启动，请稍候……"));
    p.setPen(QPen(QColor(255, 255, 255, 120), 1));
    p.setBrush(Qt::NoBrush);
    // Shrinking the rect by one pixel keeps the 1-pixel frame on the last row and column rather
    // than outside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

} // namespace Artwork
