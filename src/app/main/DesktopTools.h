#pragma once
#include <QStringList>
#include <functional>

class QWidget;

// The "工具" menu's desktop helpers. The desktop's own calculator, calendar and system monitor
// are started where installed; otherwise the program shows small windows of its own
// ("tarnhol计算器", "tarnhol日历", "系统信息"). Windows of other programs are not retitled or
// moved: no portable way exists, and a window manager may refuse it anyway.
namespace DesktopTools {

// Finds the first installed program among the candidates; tests replace it.
using Finder = std::function<QString(const QStringList &candidates)>;
void setProgramFinder(Finder finder); // empty = QStandardPaths::findExecutable

QStringList calculatorPrograms();
QStringList calendarPrograms();
QStringList systemInformationPrograms();

// Each returns the window it showed, or nullptr when a desktop program was started.
QWidget *openCalculator(QWidget *parent);
QWidget *openCalendar(QWidget *parent);
QWidget *openSystemInformation(QWidget *parent);

// Stay on top at the left screen edge, 90 pixels from the top, keeping the size.
void placeAtLeftEdge(QWidget *window);

} // namespace DesktopTools
