#include "session/WorkProgress.h"

#include <QThread>
#include <QtTest>

// Long work reports to the status bar, short work stays silent, and the bar is given back.
class TestWorkProgress : public QObject
{
    Q_OBJECT
private slots:
    void quietThenThrottledThenCleared();
};

void TestWorkProgress::quietThenThrottledThenCleared()
{
    QStringList seen;
    WorkProgress::setHandler([&](const QString &text) { seen << text; });
    {
        WorkProgress quick(QStringLiteral("正在读取数据"));
        for (int i = 1; i <= 1000; ++i)
            quick.done(i);
    }
    QCOMPARE(seen, QStringList()); // under a second: nothing, not even the clearing

    {
        WorkProgress slow(QStringLiteral("正在读取数据"));
        QThread::msleep(WorkProgress::QuietMs + 20);
        slow.done(12000);
        slow.done(13000); // within the interval: dropped
        QCOMPARE(seen, QStringList{QStringLiteral("正在读取数据… 已完成 12,000 行")});
        QThread::msleep(WorkProgress::IntervalMs + 20);
        slow.done(14000);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.last(), QStringLiteral("正在读取数据… 已完成 14,000 行"));
    }
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.last(), QString()); // the bar is the window's again
    WorkProgress::setHandler({});
}

QTEST_GUILESS_MAIN(TestWorkProgress)
#include "tst_workprogress.moc"
