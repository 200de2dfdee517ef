#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// A report laid out into pages: what to draw where, in millimetres, independent of the device.
// The preview paints it at any zoom, the printer and the PDF writer at their resolution.
struct PreparedItem {
    enum Kind { Text, Line, Frame, Fill, Picture };
    Kind kind = Text;
    QRectF rect;      // Line: from topLeft to bottomRight
    QString text;     // plain text, drawn literally
    int font = 0;     // index into PreparedReport::fonts
    int flags = 0;    // Qt alignment and wrap flags
    double pen = 0.2; // line width in mm
    QColor color = Qt::black;
    int picture = -1; // Picture: index into PreparedReport::pictures, drawn into rect
};

struct PreparedFont {
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool operator==(const PreparedFont &o) const = default;
};

struct PreparedPage {
    QList<PreparedItem> items;
};

struct PreparedReport {
    QSizeF pageSize{210, 297}; // mm, as printed (landscape already applied)
    QString fontFamily;
    QList<PreparedFont> fonts;
    QList<PreparedPage> pages;
    QStringList warnings; // fields the template names that the data lacks, and the like
    QList<QImage> pictures;

    int pageCount() const { return int(pages.size()); }
};
