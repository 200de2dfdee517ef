/*
 * Keeps one application-wide wait cursor across nested BusyCursor scopes, with every counter kept
 * in a single function-local State. Constructors and destructors move the scope depth. A
 * ModalWatch filter, installed on the application by the first scope, counts modal windows shown
 * while busy. apply() is the only place that pushes or pops the override cursor, so at most one
 * override from here is on the stack at a time.
 */
#include "BusyCursor.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class ModalWatch;


struct State {
    int depth = 0;        // open BusyCursor scopes
    int modals = 0;       // modal windows shown while a scope is open
    bool overridden = false;
    QPointer<QObject> watch;
};

State &state()
{
    static State s;
    return s;
}

void apply()
{
    State &s = state();
    // The cursor is wanted only while a scope is open and no counted modal window is up. Comparing
    // against overridden keeps setOverrideCursor and restoreOverrideCursor strictly paired.
    const bool wanted = s.depth > 0 && s.modals == 0 && qApp;
    if (wanted == s.overridden)
        return;
    if (wanted)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    s.overridden = wanted;
}

bool isModalWindow(QObject *o)
{
    auto *w = qobject_cast<QWidget *>(o);
    return w && w->isWindow() && (w->isModal() || qobject_cast<QDialog *>(w));
}

// Counts modal windows shown and hidden while the program is busy.
class ModalWatch : public QObject
{
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        State &s = state();
        if (s.depth > 0 && (e->type() == QEvent::Show || e->type() == QEvent::Hide) && isModalWindow(o)) {
            auto *w = static_cast<QWidget *>(o);
            // The property marks a window as counted, so a repeated Show, or a Hide of a window
            // that was never counted, leaves the count alone.
            const bool counted = w->property("qxrBusyCounted").toBool();
            if (e->type() == QEvent::Show && !counted) {
                w->setProperty("qxrBusyCounted", true);
                ++s.modals;
            } else if (e->type() == QEvent::Hide && counted) {
                w->setProperty("qxrBusyCounted", false);
                --s.modals;
            }
            apply();
        }
        return false;
    }
};

} // namespace

BusyCursor::BusyCursor()
{
    State &s = state();
    if (!qApp)
        return;
    if (!s.watch) {
        s.watch = new ModalWatch;
        s.watch->setParent(qApp);
        qApp->installEventFilter(s.watch);
    }
    // Only the outermost scope resets the count, which drops modals left over from an earlier busy
    // period whose Hide arrived after depth reached zero.
    if (s.depth++ == 0)
        s.modals = 0;
    apply();
}

BusyCursor::~BusyCursor()
{
    State &s = state();
    // The zero check keeps depth from going negative when the destructor has no matching
    // increment.
    if (!qApp || s.depth == 0)
        return;
    --s.depth;
    apply();
}

bool BusyCursor::isShown()
{
    return state().overridden;
}
