#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// Where top-level windows go: remembered per user in the settings, always brought back onto
// the screen that is there now (a window saved on a larger or a second screen must not come
// back out of reach).
namespace WindowPlacement {

// The saved frame moved and shrunk to lie inside `available`, never below `minimum`.
QRect fitted(const QRect &saved, const QRect &available, const QSize &minimum);

// The tools window's place: right of the main window's frame where the screen has room, else
// left of it, else inside the main window at its right edge below the top panel.
QPoint besideMain(const QRect &mainFrame, const QSize &toolsFrame, const QRect &available, int topPanelHeight);

// Settings keys are per user: "Windows/<user>/<name>".
void save(const QWidget *window, const QString &user, const QString &name);
// False when nothing was saved for this user and window (the caller places it itself).
bool restore(QWidget *window, const QString &user, const QString &name);

// A remembered flag of the user's, e.g. whether he closed the tools window.
bool flag(const QString &user, const QString &name, bool defaultValue);
void setFlag(const QString &user, const QString &name, bool value);

} // namespace WindowPlacement
