/*
 * Keeps the installed handler and pump in function-local statics shared by every WorkProgress,
 * along with forced pace values that override each object's own pace in tests. Each object times
 * itself from construction. done() and elapsed() report only when due() allows it and only on the
 * GUI thread. m_lastReportMs stays -1 until the first report, and that gates both the pump in
 * idle() and the clearing call in the destructor.
 */
#include "WorkProgress.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>

namespace {

WorkProgress::Handler &handler()
{
    static WorkProgress::Handler h;
    return h;
}

WorkProgress::Pump &pump()
{
    static WorkProgress::Pump p;
    return p;
}

// -1 means no forced pace; calling setPace with negative values restores this.
qint64 forcedQuietMs = -1;
qint64 forcedIntervalMs = -1;

// The handler paints; work on another thread reports its progress its own way.
bool onGuiThread()
{
    // Without an application object no thread counts as the GUI thread, so nothing is reported.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void WorkProgress::setHandler(Handler h)
{
    handler() = std::move(h);
}

void WorkProgress::setPump(Pump p)
{
    pump() = std::move(p);
}

void WorkProgress::setPace(qint64 quietMs, qint64 intervalMs)
{
    forcedQuietMs = quietMs;
    forcedIntervalMs = intervalMs;
}

WorkProgress::WorkProgress(QString what, QString unit, qint64 quietMs)
    : m_what(std::move(what))
    , m_unit(std::move(unit))
    , m_quietMs(quietMs)
{
    m_clock.start();
}

WorkProgress::~WorkProgress()
{
    // The status bar is cleared only if this work ever showed something there.
    if (m_lastReportMs >= 0 && handler())
        handler()(QString());
}

bool WorkProgress::due(qint64 now) const
{
    const qint64 quiet = forcedQuietMs >= 0 ? forcedQuietMs : m_quietMs;
    const qint64 interval = forcedIntervalMs >= 0 ? forcedIntervalMs : IntervalMs;
    // With the defaults, a call at 1100 ms reports, a call at 1250 ms does not (150 < 200), and a
    // call at 1300 ms does.
    return now >= quiet && (m_lastReportMs < 0 || now - m_lastReportMs >= interval);
}

void WorkProgress::report(qint64 now, const QString &text)
{
    m_lastReportMs = now;
    handler()(text);
}

void WorkProgress::done(qint64 count)
{
    if (!handler())
        return;
    const qint64 now = m_clock.elapsed();
    if (!due(now) || !onGuiThread())
        return;
    report(now, QStringLiteral("%1… 已完成 %2 %3").arg(m_what, QLocale(QLocale::Chinese).toString(count), m_unit));
}

void WorkProgress::elapsed()
{
    if (!handler())
        return;
    const qint64 now = m_clock.elapsed();
    if (!due(now) || !onGuiThread())
        return;
    report(now, QStringLiteral("%1… 已用 %2 秒").arg(m_what, QString::number(now / 1000.0, 'f', 1)));
}

void WorkProgress::idle()
{
    elapsed();
    // The pump runs only once this work has shown itself, so short work never lets the windows
    // repaint partway through.
    if (m_lastReportMs >= 0 && pump() && onGuiThread())
        pump()();
}
