/*
 * Checks WindowPlacement's geometry helpers against hand-worked cases on fixed screen rectangles,
 * and its per-user save, restore and flag storage against real widgets. fitted and besideMain take
 * every input as an argument, so each data row is one traced case and the paired slot runs it with
 * the shared screen and size. The storage test first points Session's application folder at a
 * fresh temporary folder, then saves, restores and sets flags under several user names to show
 * each user's entries stay apart.
 */
#include "WindowPlacement.h"

#include "session/Session.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

// Windows come back where the user left them, but always onto the screen that is there now,
// and the tools window stands beside the main window instead of over its work.
class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void fitted_data();
    void fitted();
    void besideMain_data();
    void besideMain();
    void savedPerUserAndRestored();
};

void TestWindowPlacement::fitted_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("fits: unchanged") << QRect(100, 20, 1040, 700) << QRect(100, 20, 1040, 700);
    // 1700x950 is larger than the 1366x728 screen in both directions, so the expected result is
    // the whole screen at its origin.
    QTest::newRow("saved on a 1920x1080 screen") << QRect(200, 100, 1700, 950) << QRect(0, 0, 1366, 728);
    // 1800+1040 runs past 1366, so x becomes 1366-1040 = 326; 40+700 = 740 overshoots 728, so y
    // becomes 728-700 = 28; the size is kept.
    QTest::newRow("off to the right") << QRect(1800, 40, 1040, 700) << QRect(326, 28, 1040, 700);
    // A negative origin is pulled to the screen's top-left corner, and the size, which fits, is
    // kept.
    QTest::newRow("off the top-left (second screen)") << QRect(-1500, -300, 900, 600) << QRect(0, 0, 900, 600);
    // The size is raised to the 760x520 minimum while the position stays.
    QTest::newRow("too small: the minimum") << QRect(10, 10, 200, 100) << QRect(10, 10, 760, 520);
}

void TestWindowPlacement::fitted()
{
    QFETCH(QRect, saved);
    QFETCH(QRect, expected);
    // Every row uses the same 1366x728 screen and 760x520 minimum.
    QCOMPARE(WindowPlacement::fitted(saved, QRect(0, 0, 1366, 728), QSize(760, 520)), expected);
}

void TestWindowPlacement::besideMain_data()
{
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QPoint>("expected");
    // Screen 1920x1040, tools window 240x500, top panel 70.
    QTest::newRow("room on the right") << QRect(100, 50, 1040, 720) << QPoint(1140, 120);
    // The main frame spans 700 to 1920, leaving no 240 pixels on its right, so x = 700-240 = 460;
    // y is 50+70 = 120.
    QTest::newRow("room only on the left") << QRect(700, 50, 1220, 720) << QPoint(460, 120);
    // No room on either side, so x = 1920-240 = 1680 against the right edge, and y = 0+70.
    QTest::newRow("maximised: over the right edge") << QRect(0, 0, 1920, 1040) << QPoint(1680, 70);
    // 800+70 = 870 would put the 500-high window's bottom at 1370, beyond 1040, so y = 1040-500 =
    // 540.
    QTest::newRow("low on the screen: kept on it") << QRect(100, 800, 1040, 240) << QPoint(1140, 540);
}

void TestWindowPlacement::besideMain()
{
    QFETCH(QRect, mainFrame);
    QFETCH(QPoint, expected);
    QCOMPARE(WindowPlacement::besideMain(mainFrame, QSize(240, 500), QRect(0, 0, 1920, 1040), 70), expected);
}

void TestWindowPlacement::savedPerUserAndRestored()
{
    QTemporaryDir dir;
    Session::setAppDir(dir.path());
    // Offsets inside the real screen's available area keep the saved rectangles on screen, so the
    // exact comparison after restoring is not disturbed by fitting.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    QWidget w;
    // The minimum stays below every saved size, so it never alters them.
    w.setMinimumSize(300, 200);
    QVERIFY(!WindowPlacement::restore(&w, QStringLiteral("lina"), QStringLiteral("Main"))); // nothing saved yet
    w.setGeometry(available.x() + 10, available.y() + 20, 400, 300);
    WindowPlacement::save(&w, QStringLiteral("lina"), QStringLiteral("Main"));
    w.setGeometry(available.x() + 50, available.y() + 60, 500, 350);
    // A second user's entry from the same widget with different geometry; restoring each one shows
    // they are stored apart.
    WindowPlacement::save(&w, QStringLiteral("zhang/wei"), QStringLiteral("Main")); // a slash stays one user

    QWidget back;
    back.setMinimumSize(300, 200);
    QVERIFY(WindowPlacement::restore(&back, QStringLiteral("lina"), QStringLiteral("Main")));
    QCOMPARE(back.geometry(), QRect(available.x() + 10, available.y() + 20, 400, 300));
    QVERIFY(WindowPlacement::restore(&back, QStringLiteral("zhang/wei"), QStringLiteral("Main")));
    // Only the size is compared for this user.
    QCOMPARE(back.size(), QSize(500, 350));

    // Nothing has been set for this user yet, so the default given is returned.
    QVERIFY(WindowPlacement::flag(QStringLiteral("lina"), QStringLiteral("ToolsClosed"), false) == false);
    WindowPlacement::setFlag(QStringLiteral("lina"), QStringLiteral("ToolsClosed"), true);
    QVERIFY(WindowPlacement::flag(QStringLiteral("lina"), QStringLiteral("ToolsClosed"), false));
    // A flag set for one user is not seen by another.
    QVERIFY(!WindowPlacement::flag(QStringLiteral("wangfang"), QStringLiteral("ToolsClosed"), false));
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
