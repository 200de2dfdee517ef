#pragma once
#include "CommandTable.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "HostedWindow.h"
class NumLockWatcher;
class PlanStartView;
class QLabel;
class QSplitter;
class QTimer;
class QToolBox;

// The program's one top-level window: menu, top button row, navigation column (PnLeft), work
// area (PnMain) and status bar. Closing it ends the program after the exit question.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    static QString exitQuestion(); // "真的要退出Orvik客户管理专家吗？"

    // --- commands
    QAction *action(const QString &name) const;
    // Runs a command as the user would; false when it is disabled (nothing is logged then). An
    // enabled command whose right was meanwhile taken away elsewhere is logged and refused.
    bool runCommand(const QString &name);
    // Re-evaluates every command's enabled state from the cached rights (also done by a timer).
    void refreshEnabling();

    // --- start-up: the data-file check, status panels, file area. False: the program must end.
    bool firstShow();

    // --- hosting
    QWidget *workArea() const { return m_workArea; }   // PnMain
    QWidget *startView() const { return m_startView; } // PnClient
    PlanStartView *startPlans() const { return m_plansView; }
    // Switches the navigation page (if given), hides PnClient and shows the window's panel in
    // the work area, hiding every other hosted panel.
    void host(HostedWindow *window, const QString &navigationPage = QString());
    // What a hosted window's "关闭" leads to: the schedule list (made on first use).
    void returnToSchedule();
    void setScheduleWindow(HostedWindow *window) { m_schedule = window; }
    QList<HostedWindow *> hostedWindows() const;

    void setNavigationPage(const QString &page);
    QString navigationPage() const;
    bool isNavigationShown() const;

    // --- file-area window (stands beside the main window)
    // show: how to bring the window up (placed beside this one); empty = plain show().
    void setFileAreaWindow(QWidget *window, std::function<void(const QString &)> pointAt = {},
                           std::function<void()> show = {});
    // The user closed the file-area window himself: the menu tick follows, and the choice is
    // remembered, so the schedule does not bring the window back.
    void fileAreaClosedByUser();
    // The schedule's "show it": only when the user has not closed it himself.
    void showFileAreaUnlessClosed();
    // Its remembered place, if the user has one; false: the caller places it beside this window.
    bool restoreFileAreaPlace();

    // --- size and place per user (settings), restored onto the present screen
    void restoreWindowState();
    void saveWindowState() const;
    void pointFileArea(const QString &dir);
    QWidget *fileAreaWindow() const { return m_fileArea; }
    bool isFileAreaShown() const { return m_fileAreaShown; }
    void setFileAreaShown(bool shown);
    // Hides the file-area window; untick = also clear the "文件管理及工具栏" tick.
    void hideFileArea(bool untick);

    // --- status bar
    QString statusText(int panel) const;
    NumLockWatcher *numLockWatcher() const { return m_numLock; }

    // --- command effects
    void openPasswordWindow();
    void openUserWindow();
    void openSysLogWindow();
    void openUserInfoWindow();
    void openDataImport(bool hanwang);
    void openCalculator();
    void openCalendar();
    void openSystemInformation();
    void toggleNavigationFromMenu();
    void toggleFileAreaFromMenu();
    void toggleFileAreaFromButton();
    void showAbout();
    void openHelp();
    void openWebSite();
    void contactUs();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void rememberFileAreaChoice(bool shown);
    void buildMenus();
    QWidget *buildTopRow();
    QWidget *buildNavigation();
    QWidget *buildStartView();
    void buildStatusBar();
    void execute(const MainCommands::Command &command);
    void updateClock();
    void updateNumPanel();

    QHash<QString, QAction *> m_actions;
    QSplitter *m_splitter = nullptr;
    QToolBox *m_nav = nullptr;
    QWidget *m_workArea = nullptr;
    QWidget *m_startView = nullptr;
    PlanStartView *m_plansView = nullptr;
    QList<QPointer<HostedWindow>> m_hosted;
    QPointer<HostedWindow> m_schedule;
    QPointer<QWidget> m_fileArea;
    std::function<void(const QString &)> m_pointFileArea;
    std::function<void()> m_showFileArea;
    bool m_fileAreaShown = false;
    QLabel *m_panels[5] = {};
    QTimer *m_clock = nullptr;
    QTimer *m_enabling = nullptr;
    QTimer *m_rightsCheck = nullptr;
    NumLockWatcher *m_numLock = nullptr;
};
