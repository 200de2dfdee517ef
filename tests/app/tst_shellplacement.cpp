/*
 * Checks where the main window and its tools window are placed when shown again, on two faked
 * screens. main() writes a JSON file describing both screens and points the offscreen platform at
 * it before QApplication exists, and initTestCase confirms the two screens and the primary's
 * geometry before any test runs. init gives each test a fresh TestEnv and the user "op", and
 * cleanup drops both, so nothing saved in one test reaches the next. Placement is saved by one
 * TfrmMain in an inner scope and restored by a second, under the current user. The tools window's
 * remembered closing is read back through WindowPlacement.
 */
#include "TestEnv.h"

#include "Prompter.h"
#include "WindowPlacement.h"
#include "main/MainWindow.h"
#include "maintenance/ToolsWindow.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Two screens side by side: a 1366x768 laptop screen (primary) and a 1920x1080 one right of it.
const QRect kLaptop(0, 0, 1366, 768);
// Starts at x=1366, exactly the laptop's width, so the two screens touch with no gap and together
// span x 0 to 3285.
const QRect kWide(1366, 0, 1920, 1080);

QByteArray screensConfig()
{
    // dpi 96 and dpr 1 make logical pixels equal device pixels, so the exact QRect comparisons
    // need no scaling.
    const auto screen = [](const char *name, const QRect &r) {
        return QStringLiteral(R"({"name": "%1", "x": %2, "y": %3, "width": %4, "height": %5, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
            .arg(QLatin1String(name))
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    };
    // The laptop is listed first; initTestCase checks that it became the primary screen.
    return QStringLiteral(R"({"screens": [%1, %2]})").arg(screen("laptop", kLaptop), screen("wide", kWide)).toUtf8();
}

// The user that placement is saved under and that the ToolsClosed flag is read for.
const QString kUser = QStringLiteral("op");

} // namespace

// The main window comes back where the user left it, but on a screen that is there now; the
// tools window stands beside it where the screen has room.
class TestShellPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void restoredOntoThePresentScreen_data();
    void restoredOntoThePresentScreen();
    void firstStartCentred();
    void toolsWindowBesideTheMainWindow_data();
    void toolsWindowBesideTheMainWindow();
    void toolsPlaceAndChoiceRemembered();

private:
    // Held by pointer so init can build, and cleanup destroy, one environment per test function.
    std::unique_ptr<TestEnv> m_env;
};

void TestShellPlacement::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // The expected rects below assume the laptop's available area is the whole screen, which is
    // checked here.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), kLaptop);
}

void TestShellPlacement::init()
{
    m_env = std::make_unique<TestEnv>();
    QVERIFY(m_env->ok());
    Session::setCurrentUserId(kUser);
    CurrentRights::instance().clear();
}

void TestShellPlacement::cleanup()
{
    m_env.reset();
    Session::setCurrentUserId(QString());
}

void TestShellPlacement::restoredOntoThePresentScreen_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QRect>("expected"); // the normal (not maximised) geometry after restoring
    QTest::newRow("fits: unchanged") << QRect(100, 40, 1040, 700) << false << QRect(100, 40, 1040, 700);
    // 1800x1000 cannot fit on 1366x768, so the window is shrunk to the whole laptop screen.
    QTest::newRow("saved on a larger screen") << QRect(60, 30, 1800, 1000) << false << kLaptop;
    // x 1600 to 2800 and y 100 to 900 lie inside the wide screen, so nothing changes.
    QTest::newRow("on the second screen: stays there") << QRect(1600, 100, 1200, 800) << false
                                                       << QRect(1600, 100, 1200, 800);
    // 2400x1300 is larger than 1920x1080, so the window becomes the whole wide screen.
    QTest::newRow("larger than the second screen") << QRect(1500, 50, 2400, 1300) << false << kWide;
    // x=4000 lies past both screens. The window keeps its size and is pushed into the laptop
    // screen: left = 1366 − 1040 = 326, and since 200 + 700 > 768, top = 768 − 700 = 68.
    QTest::newRow("off-screen (a screen since removed)") << QRect(4000, 200, 1040, 700) << false
                                                         << QRect(326, 68, 1040, 700);
    QTest::newRow("maximised") << QRect(100, 40, 1040, 700) << true << QRect(100, 40, 1040, 700);
    QTest::newRow("maximised, saved on a larger screen") << QRect(60, 30, 1800, 1000) << true << kLaptop;
}

void TestShellPlacement::restoredOntoThePresentScreen()
{
    QFETCH(QRect, saved);
    QFETCH(bool, maximised);
    QFETCH(QRect, expected);
    {
        // The inner scope destroys this window before the second one restores, so the second reads
        // only what was saved.
        TfrmMain before;
        before.setGeometry(saved);
        if (maximised)
            before.setWindowState(Qt::WindowMaximized);
        before.saveWindowState();
    }

    TfrmMain w;
    w.restoreWindowState();
    QCOMPARE(w.isMaximized(), maximised);
    // A maximised window's geometry is the screen, so the saved rect is compared against
    // normalGeometry.
    QCOMPARE(maximised ? w.normalGeometry() : w.geometry(), expected);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Checked again after show, to prove that showing keeps the maximised state.
    QCOMPARE(w.isMaximized(), maximised);
}

// Nothing saved for this user (another one's place is no concern of his): the first start's
// size, centred on the screen.
void TestShellPlacement::firstStartCentred()
{
    {
        TfrmMain before;
        before.setGeometry(1600, 100, 1200, 800);
        before.saveWindowState();
    }
    // "other" has nothing saved, so the place saved for "op" above must not be used.
    Session::setCurrentUserId(QStringLiteral("other"));
    TfrmMain w;
    w.restoreWindowState();
    QVERIFY(!w.isMaximized());
    QCOMPARE(w.size(), QSize(1040, 720));
    // Centred on the laptop: (1366 − 1040)/2 = 163 and (768 − 720)/2 = 24, giving a centre near
    // (683, 384); 2 px are allowed for rounding.
    QVERIFY((w.geometry().center() - kLaptop.center()).manhattanLength() <= 2);
}

void TestShellPlacement::toolsWindowBesideTheMainWindow_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QString>("where");
    // Left at 1806, right at 2845, which leaves about 440 px of the wide screen to the right for
    // the tools window.
    QTest::newRow("1920x1080, centred: right of it") << QRect(kWide.x() + 440, 180, 1040, 720) << "right";
    // Right edge at 3264, about 20 px from the screen's edge, so the tools window goes to the
    // left.
    QTest::newRow("1920x1080, at the right edge: left of it") << QRect(kWide.right() - 1060, 100, 1040, 720) << "left";
    // Centred on the laptop with 163 px on each side, which is too little room, so the tools
    // window lies over the main window's right edge.
    QTest::newRow("1366x768, centred: no room, over its right edge") << QRect(163, 24, 1040, 720) << "over";
}

// The file-area window the maintenance feature registers, as the main window places it.
void TestShellPlacement::toolsWindowBesideTheMainWindow()
{
    QFETCH(QRect, main);
    QFETCH(QString, where);
    TfrmMain w;
    // Has to come first, or fileAreaWindow has no TfrmTools to return.
    w.installFileAreaWindow();
    auto *tools = qobject_cast<TfrmTools *>(w.fileAreaWindow());
    QVERIFY(tools);
    w.setGeometry(main);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    w.showFileAreaUnlessClosed();
    QVERIFY(tools->isVisible());
    QVERIFY(tools->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QRect frame = w.frameGeometry();
    const QRect t = tools->frameGeometry();
    const QWidget *top = w.findChild<QWidget *>(QStringLiteral("PnTop"));
    // The tools window's top lines up with the bottom of the PnTop panel, in global coordinates.
    QCOMPARE(t.top(), top->mapToGlobal(QPoint(0, top->height())).y());
    // QRect's right() is inclusive, hence the ±1: beside means touching the frame, not overlapping
    // it.
    if (where == u"right")
        QCOMPARE(t.left(), frame.right() + 1);
    else if (where == u"left")
        QCOMPARE(t.right(), frame.left() - 1);
    else
        QCOMPARE(t.right(), frame.right());
    QCOMPARE(t.intersects(frame), where == u"over");
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    // In every case the tools window lies wholly on the screen that holds the main window's
    // centre.
    QVERIFY(screen->availableGeometry().contains(t));
}

// The user's own place for the tools window and his closing of it outlive the program; ending
// the program with the window up is not closing it.
void TestShellPlacement::toolsPlaceAndChoiceRemembered()
{
    ScriptedPrompter prompter;
    const QPoint moved(kWide.x() + 50, 300);
    {
        TfrmMain w;
        w.installFileAreaWindow();
        w.setGeometry(kWide.x() + 440, 180, 1040, 720);
        w.show();
        w.showFileAreaUnlessClosed();
        QWidget *tools = w.fileAreaWindow();
        tools->move(moved);
        // Yes is queued before each close, and close() is then expected to return true.
        prompter.answer(QMessageBox::Yes);
        QVERIFY(w.close());
    }
    // The program ended with the tools window up, so it does not count as closed.
    QVERIFY(!WindowPlacement::flag(kUser, QStringLiteral("ToolsClosed"), false));
    {
        TfrmMain w;
        w.installFileAreaWindow();
        w.setGeometry(kWide.x() + 440, 180, 1040, 720);
        w.show();
        w.showFileAreaUnlessClosed();
        QWidget *tools = w.fileAreaWindow();
        QVERIFY(tools->isVisible());
        // The moved position survived the end of the program.
        QCOMPARE(tools->pos(), moved);

        // Closed by the user: remembered, and the schedule does not bring it back.
        QVERIFY(tools->close());
        // Closing the window by hand also unchecks its action.
        QVERIFY(!w.action(QStringLiteral("Act_FileArea"))->isChecked());
        prompter.answer(QMessageBox::Yes);
        QVERIFY(w.close());
    }
    QVERIFY(WindowPlacement::flag(kUser, QStringLiteral("ToolsClosed"), false));
    TfrmMain w;
    w.installFileAreaWindow();
    w.show();
    w.showFileAreaUnlessClosed();
    // With the flag set, showFileAreaUnlessClosed leaves the tools window hidden.
    QVERIFY(!w.fileAreaWindow()->isVisible());
}

int main(int argc, char *argv[])
{
    // The offscreen platform reads its screens from a file named in the platform's options.
    const QString config = QDir::temp().filePath(QStringLiteral("qxr-shellplacement-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(config);
    // Exits with 2 before any QApplication exists if the screens cannot be written.
    if (!file.open(QIODevice::WriteOnly) || file.write(screensConfig()) < 0)
        return 2;
    file.close();
    // Set before QApplication is built, because the platform plugin and its options are read when
    // the application starts.
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toLocal8Bit());
    QApplication app(argc, argv);
    TestShellPlacement test;
    const int rc = QTest::qExec(&test, argc, argv);
    // The file is removed only after all tests have run, since the platform reads it at startup.
    QFile::remove(config);
    return rc;
}

#include "tst_shellplacement.moc"
