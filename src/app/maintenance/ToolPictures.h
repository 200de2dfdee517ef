#pragma once
#include <QIcon>

// Pictures of the tools window's shortcuts, drawn at run time so no image files are needed.
namespace ToolPictures {
QIcon calculator();
QIcon calendar();
QIcon systemInformation();
QIcon envelope();
QIcon cut();
QIcon copy();
} // namespace ToolPictures
