/*
 * Keeps a Num Lock flag and emits changed only when it really flips. The constructor takes the
 * platform reader, seeds the flag from it and installs an application-wide event filter, which the
 * destructor removes. When a Num Lock key event reaches a window, the filter re-reads the state if
 * a reader exists, or else flips the flag on each non-repeated press. platformReader resolves two
 * libX11 functions at run time and returns a closure holding the display, the atom and the
 * function pointer.
 */
#include "NumLockWatcher.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibrary>
#include <QWindow>

NumLockWatcher::NumLockWatcher(QObject *parent)
    : QObject(parent)
    , m_reader(platformReader())
{
    // If the first read yields nothing, the flag stays false.
    if (m_reader)
        if (auto state = m_reader())
            m_on = *state;
    qApp->installEventFilter(this);
}

NumLockWatcher::~NumLockWatcher()
{
    // qApp may already be destroyed if this object outlives the application.
    if (qApp)
        qApp->removeEventFilter(this);
}

void NumLockWatcher::poll()
{
    if (!m_reader)
        return;
    if (auto state = m_reader())
        set(*state);
}

void NumLockWatcher::set(bool on)
{
    // Repeated polls with an unchanged value therefore emit nothing.
    if (on == m_on)
        return;
    m_on = on;
    emit changed(on);
}

bool NumLockWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // A key event reaches the window first and is then passed on to the focus widget and its
    // parents, each time through this filter; only the window's delivery counts.
    const QEvent::Type t = event->type();
    // isWindowType drops the later deliveries of the same event to widgets, so one key press is
    // handled once.
    if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) && watched->isWindowType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_NumLock) {
            if (m_reader) {
                poll();
            } else if (t == QEvent::KeyPress && !key->isAutoRepeat()) {
                set(!m_on);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

NumLockWatcher::Reader NumLockWatcher::platformReader()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return {};
    using InternAtom = unsigned long (*)(void *, const char *, int);
    using GetNamedIndicator = int (*)(void *, unsigned long, int *, int *, void *, int *);
    // Static, so the library stays loaded and the function pointer kept in the returned closure
    // stays valid after this function returns.
    static QLibrary lib(QStringLiteral("X11"), 6);
    auto intern = reinterpret_cast<InternAtom>(lib.resolve("XInternAtom"));
    auto indicator = reinterpret_cast<GetNamedIndicator>(lib.resolve("XkbGetNamedIndicator"));
    if (!intern || !indicator)
        return {};
    void *display = x11->display();
    const unsigned long atom = intern(display, "Num Lock", 0);
    // A zero atom means the name could not be interned, so no reader is offered.
    if (!atom)
        return {};
    return [display, atom, indicator]() -> std::optional<bool> {
        int state = 0;
        // A zero return is a failed read and gives nullopt, which poll ignores.
        if (!indicator(display, atom, nullptr, &state, nullptr, nullptr))
            return std::nullopt;
        return state != 0;
    };
}
