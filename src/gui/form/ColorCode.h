#pragma once
#include <QColor>
#include <QIcon>
#include <QVariant>

// The colour of a tblColor code (0x00BBGGRR: lowest byte red).
QColor colorFromCode(qint64 code);
// A small filled square of a code's colour, for drop-down entries.
QIcon colorSwatchIcon(const QVariant &code);
