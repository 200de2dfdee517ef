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
    // Lets the windows paint (user input held back) at a point where the work holds no statement
    // open; called by idle() once the work has spoken.
    using Pump = std::function<void()>;
    static void setPump(Pump pump);
    // For tests: every progress speaks after quietMs and then every intervalMs; negative values
    // give each its own pace back.
    static void setPace(qint64 quietMs, qint64 intervalMs);

    // what: "正在读取数据", shown with the count: "正在读取数据… 已完成 12,000 行". Work that must
    // show itself sooner than after a second gives its own quietMs.
    explicit WorkProgress(QString what, QString unit = QStringLiteral("行"), qint64 quietMs = QuietMs);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    void done(qint64 count);
    // For work that cannot count its progress (one long statement): "正在统计分析数据… 已用 1.4 秒".
    void elapsed();
    // elapsed() at a point between statements, where the windows may paint through the pump.
    void idle();

    static constexpr qint64 QuietMs = 1000;
    static constexpr qint64 IntervalMs = 200;

private:
    bool due(qint64 now) const;
    void report(qint64 now, const QString &text);

    QString m_what;
    QString m_unit;
    qint64 m_quietMs;
    QElapsedTimer m_clock;
    qint64 m_lastReportMs = -1;
};
