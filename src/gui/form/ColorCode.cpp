/*
 * Maps a colour code to a QColor through ReferenceLists::colourOf and paints a 16×12 swatch icon
 * of it. A value that does not convert to an integer gives a transparent icon.
 */
#include "ColorCode.h"

#include "reference/ReferenceLists.h"

#include <QPainter>
#include <QPixmap>

QColor colorFromCode(qint64 code)
{
    const ReferenceLists::Rgb rgb = ReferenceLists::colourOf(code);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QIcon colorSwatchIcon(const QVariant &code)
{
    bool ok = false;
    const qint64 value = code.toLongLong(&ok);
    QPixmap pix(16, 12);
    pix.fill(Qt::transparent);
    if (ok) {
        QPainter p(&pix);
        // Both shapes use the rect shrunk by one pixel, so the outline stays inside the pixmap.
        p.fillRect(pix.rect().adjusted(0, 0, -1, -1), colorFromCode(value));
        p.setPen(Qt::darkGray);
        p.drawRect(pix.rect().adjusted(0, 0, -1, -1));
    }
    return QIcon(pix);
}
