#pragma once
#include "shell/CommandTable.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "shell/HostedWindow.h"
#include "shell/Shell.h"
class NumLockWatcher;
class QLabel;
class QSplitter;
class QTimer;
class QToolBox;

// The program's one top-level window: menu, top button row, navigation column (PnLeft), work
// area (PnMain) and status bar. Closing it ends the program after the exit question. It is the
// features' Shell; what it shows and runs comes from the command table the features fill.
class TfrmMain : public QMainWindow, public Shell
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
    void refreshEnabling() override;

    // --- start-up: the data-file check, status panels, file area. False: the program must end.
    bool firstShow();

    // --- hosting
    QWidget *windowParent() override { return this; }
    QWidget *workArea() const override { return m_workArea; } // PnMain
    QWidget *startView() const { return m_startView; }         // PnClient
    // Switches the navigation page (if given), hides PnClient and shows the window's panel in
    // the work area, hiding every other hosted panel.
    void host(HostedWindow *window, const QString &navigationPage = QString()) override;
    // What a hosted window's "关闭" leads to: the schedule list (made on first use).
    void returnToSchedule() override;
    QList<HostedWindow *> hostedWindows() const;

    void setNavigationPage(const QString &page) override;
    QString navigationPage() const;
    bool isNavigationShown() const override;
    void setNavigationShown(bool shown) override;

    // --- file-area window (stands beside the main window)
    // Builds the window its feature registered and wires it in; nothing when none is registered.
    void installFileAreaWindow();
    // show: how to bring the window up (placed beside this one); empty = plain show().
    void setFileAreaWindow(QWidget *window, std::function<void(const QString &)> pointAt = {},
                           std::function<void()> show = {});
    // The user closed the file-area window himself: the menu tick follows, and the choice is
    // remembered, so the schedule does not bring the window back.
    void fileAreaClosedByUser();
    // The schedule's "show it": only when the user has not closed it himself.
    void showFileAreaUnlessClosed() override;
    // Its remembered place, if the user has one; false: the caller places it beside this window.
    bool restoreFileAreaPlace();

    // --- size and place per user (settings), restored onto the present screen
    void restoreWindowState();
    void saveWindowState() const;
    void pointFileArea(const QString &dir) override;
    QWidget *fileAreaWindow() const { return m_fileArea; }
    bool isFileAreaShown() const { return m_fileAreaShown; }
    void setFileAreaShown(bool shown);
    // Hides the file-area window; untick = also clear the "文件管理及工具栏" tick.
    void hideFileArea(bool untick) override;

    // --- status bar
    QString statusText(int panel) const override;
    NumLockWatcher *numLockWatcher() const { return m_numLock; }

    // --- the main window's own command effects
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
    std::function<void()> m_loadStartView;
    QList<QPointer<HostedWindow>> m_hosted;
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
