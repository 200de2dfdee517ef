#pragma once
#include <QElapsedTimer>
#include <QString>
#include <functional>

// Progress of long synchronous work (reading a large list, laying out a long report) for the
// status bar. Core reports; the window that shows it installs the handler. Work that ends
// within a second says nothing, and reports come at most five times a second, so the cost
// stays a clock read per call.
class WorkProgress
{
public:
    // text: what is going on; empty when the work ended and the status bar is the window's again.
    using Handler = std::function<void(const QString &text)>;
    static void setHandler(Handler handler);

    // what: "正在读取数据", shown with the count: "正在读取数据… 已完成 12,000 行".
    explicit WorkProgress(QString what, QString unit = QStringLiteral("行"));
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    void done(qint64 count);

    static constexpr qint64 QuietMs = 1000;
    static constexpr qint64 IntervalMs = 200;

private:
    QString m_what;
    QString m_unit;
    QElapsedTimer m_clock;
    qint64 m_lastReportMs = -1;
};
