/*
 * Saves a top-level window's normal geometry and maximized state as a five-field comma string
 * under a per-user settings key. On restore it parses that string back and fits it onto the screen
 * currently under the frame's centre. fitted and besideMain are pure geometry over QRect's
 * inclusive edges, which is why right() + 1 and bottom() + 1 appear. flag and setFlag store
 * booleans under the same key scheme.
 */
#include "WindowPlacement.h"

#include "session/Settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowPlacement {

namespace {

QString key(const QString &user, const QString &name)
{
    // A user ID is typed text: keep it from splitting the settings' groups.
    QString safe = user;
    // For example, user "a/b" yields "Windows/a_b/main" rather than an extra group level.
    safe.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("Windows/%1/%2").arg(safe, name);
}

// Falls back from the screen under the frame's centre, to the window's current screen, to the
// primary screen. As a last resort it returns the frame itself, so fitting changes little.
QRect availableFor(const QWidget *window, const QRect &frame)
{
    if (QScreen *s = QGuiApplication::screenAt(frame.center()))
        return s->availableGeometry();
    if (window && window->screen())
        return window->screen()->availableGeometry();
    if (QScreen *s = QGuiApplication::primaryScreen())
        return s->availableGeometry();
    return frame;
}

} // namespace

QRect fitted(const QRect &saved, const QRect &available, const QSize &minimum)
{
    // The size is settled first: it is clipped to the screen and then raised to the minimum, which
    // may again exceed the screen.
    QSize size = saved.size().boundedTo(available.size()).expandedTo(minimum);
    QPoint at = saved.topLeft();
    // The upper bound is the last left edge that still fits, and max keeps it no lower than
    // available.left() when the window is wider than the screen. For example, with available x
    // 0..1919, width 800 and saved x 1500, the bound is 1120, so x becomes 1120.
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    return {at, size};
}

QPoint besideMain(const QRect &mainFrame, const QSize &toolsFrame, const QRect &available, int topPanelHeight)
{
    const int y = std::clamp(mainFrame.y() + topPanelHeight, available.top(),
                             std::max(available.top(), available.bottom() + 1 - toolsFrame.height()));
    // For example, a main frame at x 0 with width 1000 has right() 999. With tools width 300 and
    // screen right 1919, the test 1000 + 300 <= 1920 holds, so the tools go at x 1000.
    if (mainFrame.right() + 1 + toolsFrame.width() <= available.right() + 1)
        return {mainFrame.right() + 1, y};
    if (mainFrame.left() - toolsFrame.width() >= available.left())
        return {mainFrame.left() - toolsFrame.width(), y};
    // Neither side has room, so the tools overlap the main window's right edge, and y here is not
    // clamped.
    return {mainFrame.x() + mainFrame.width() - toolsFrame.width(), mainFrame.y() + topPanelHeight};
}

void save(const QWidget *window, const QString &user, const QString &name)
{
    // A maximized window stores its normal geometry, so restore gets a real frame to fit and
    // un-maximizing has somewhere to return to.
    const QRect r = window->isMaximized() ? window->normalGeometry() : window->geometry();
    Settings::setValue(key(user, name), QStringLiteral("%1,%2,%3,%4,%5")
                                            .arg(r.x())
                                            .arg(r.y())
                                            .arg(r.width())
                                            .arg(r.height())
                                            .arg(window->isMaximized() ? 1 : 0));
}

bool restore(QWidget *window, const QString &user, const QString &name)
{
    const QStringList f = Settings::value(key(user, name)).toString().split(QLatin1Char(','));
    // A missing key reads as an empty string, which splits into one field and is rejected here.
    if (f.size() != 5)
        return false;
    bool ok[4];
    const QRect saved(f[0].toInt(&ok[0]), f[1].toInt(&ok[1]), f[2].toInt(&ok[2]), f[3].toInt(&ok[3]));
    // Any non-numeric field or a non-positive size makes the whole entry count as not saved.
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || saved.width() <= 0 || saved.height() <= 0)
        return false;
    const QRect r = fitted(saved, availableFor(window, saved), window->minimumSize());
    window->setGeometry(r);
    if (f[4] == QLatin1String("1"))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

bool flag(const QString &user, const QString &name, bool defaultValue)
{
    return Settings::value(key(user, name), defaultValue).toBool();
}

void setFlag(const QString &user, const QString &name, bool value)
{
    Settings::setValue(key(user, name), value);
}

} // namespace WindowPlacement
