#pragma once
#include "shell/CommandTable.h"

#include <QColor>
#include <QPixmap>

class QPainter;

// The program's pictures, drawn at run time so that no image files need shipping.
namespace Artwork {

QColor accent(int page); // one colour per navigation page, the top row uses page -1
// A rounded tile with a white pictogram.
QPixmap tile(MainCommands::Art art, int size, const QColor &colour);
QPixmap splash();
// Gradient strip with the product name on the right; used behind the top row and PnClient.
void paintBanner(QPainter &p, const QRect &r, const QString &title, const QString &subtitle);

} // namespace Artwork
