/*
 * Paints the tools window's icons in code. Each public function passes a painting lambda to draw.
 * draw runs the lambda on a transparent 48x48 antialiased pixmap and wraps the result in a QIcon.
 * All coordinates below are in that 48-unit square, and outlines share one colour.
 */
#include "ToolPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// Draws on a 48x48 canvas; the icon scales it.
QIcon draw(const std::function<void(QPainter &)> &paint)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // The painter must end before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pm);
}

const QColor outline(60, 60, 70);

} // namespace

namespace ToolPictures {

QIcon calculator()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(outline, 2));
        p.setBrush(QColor(90, 100, 120));
        // The body spans x 9 to 39 and y 3 to 45. The display band above the keys lies inside it.
        p.drawRoundedRect(QRectF(9, 3, 30, 42), 4, 4);
        p.setBrush(QColor(200, 230, 200));
        p.drawRect(QRectF(13, 7, 22, 9));
        p.setPen(Qt::NoPen);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                // This gives a 4 by 3 key grid with only the bottom-right key orange. That key
                // sits at x 13 + 2·8 = 29 and y 19 + 3·6.3 = 37.9, so its bottom edge at 42.4
                // stays inside the body.
                p.setBrush(c == 2 && r == 3 ? QColor(240, 140, 60) : QColor(235, 235, 235));
                p.drawRoundedRect(QRectF(13 + c * 8, 19 + r * 6.3, 6, 4.5), 1, 1);
            }
        }
    });
}

QIcon calendar()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(outline, 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(5, 8, 38, 36), 3, 3);
        p.setBrush(QColor(210, 50, 50));
        // The red band covers the top 10 units of the page.
        p.drawRect(QRectF(5, 8, 38, 10));
        p.setPen(QPen(outline, 3, Qt::SolidLine, Qt::RoundCap));
        // The two ring lines run from y 4 to 12 and cross the page's top edge at y 8.
        p.drawLine(QPointF(15, 4), QPointF(15, 12));
        p.drawLine(QPointF(33, 4), QPointF(33, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 120, 130));
        // Three rows of five day squares. The last column ends at 9 + 4·6.5 + 4 = 39, inside the
        // page's right edge at 43.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c)
                p.drawRect(QRectF(9 + c * 6.5, 22 + r * 7, 4, 4));
    });
}

QIcon systemInformation()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(outline, 2));
        p.setBrush(QColor(40, 90, 160));
        p.drawRoundedRect(QRectF(4, 6, 40, 28), 3, 3);
        p.setBrush(QColor(170, 170, 180));
        // The stand and base hang below the screen, which ends at y 34.
        p.drawRect(QRectF(18, 34, 12, 5));
        p.drawRoundedRect(QRectF(11, 39, 26, 4), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // A dot over a bar draws an "i" on the screen.
        p.drawEllipse(QPointF(24, 12.5), 2.2, 2.2);
        p.drawRoundedRect(QRectF(22, 17, 4, 12), 1.5, 1.5);
    });
}

QIcon envelope()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(outline, 2));
        p.setBrush(QColor(250, 240, 210));
        const QRectF body(4, 11, 40, 27);
        p.drawRect(body);
        QPainterPath flap;
        flap.moveTo(body.topLeft());
        // The flap runs from both top corners to the centre point (24, 27). It is drawn unfilled
        // so the body shows through.
        flap.lineTo(24, 27);
        flap.lineTo(body.topRight());
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 50, 50));
        // A red stamp in the top-right corner.
        p.drawRect(QRectF(35, 14, 6, 7));
    });
}

QIcon cut()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(outline, 3, Qt::SolidLine, Qt::RoundCap));
        // The two blades cross; the handle rings are drawn below their lower ends.
        p.drawLine(QPointF(14, 6), QPointF(30, 32));
        p.drawLine(QPointF(34, 6), QPointF(18, 32));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(200, 40, 40), 3));
        p.drawEllipse(QPointF(15, 37), 6, 6);
        p.drawEllipse(QPointF(33, 37), 6, 6);
    });
}

QIcon copy()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(outline, 2));
        p.setBrush(QColor(235, 235, 240));
        p.drawRect(QRectF(6, 5, 24, 30));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(18, 14, 24, 30));
        p.setPen(QPen(QColor(140, 140, 150), 1.5));
        // Four text lines at y 21, 27, 33 and 39, all within the front sheet, which spans y 14 to
        // 44.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(22, 21 + i * 6), QPointF(38, 21 + i * 6));
    });
}

} // namespace ToolPictures
