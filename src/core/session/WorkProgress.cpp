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

} // namespace

void WorkProgress::setHandler(Handler h)
{
    handler() = std::move(h);
}

WorkProgress::WorkProgress(QString what, QString unit)
    : m_what(std::move(what))
    , m_unit(std::move(unit))
{
    m_clock.start();
}

WorkProgress::~WorkProgress()
{
    if (m_lastReportMs >= 0 && handler())
        handler()(QString());
}

void WorkProgress::done(qint64 count)
{
    if (!handler())
        return;
    const qint64 now = m_clock.elapsed();
    if (now < QuietMs || (m_lastReportMs >= 0 && now - m_lastReportMs < IntervalMs))
        return;
    // The handler paints; work on another thread reports its progress its own way.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    m_lastReportMs = now;
    handler()(QStringLiteral("%1… 已完成 %2 %3").arg(m_what, QLocale(QLocale::Chinese).toString(count), m_unit));
}
