#pragma once
#include <QString>

class HostedWindow;
class QWidget;

// What a feature may ask of the main window. The main window implements it and hands it to
// every feature's window manager and command effect, so no feature knows the main window and
// a feature's windows can be built and driven against a stub.
class Shell
{
public:
    virtual ~Shell() = default;

    // The main window as a plain widget: parent of the feature's long-lived windows (they live
    // as long as it) and of its dialogs.
    virtual QWidget *windowParent() = 0;
    // PnMain, where hosted panels are shown.
    virtual QWidget *workArea() const = 0;

    // Shows the window's panel in the work area, hiding the start view and every other hosted
    // panel; switches the navigation page first when one is given.
    virtual void host(HostedWindow *window, const QString &navigationPage = QString()) = 0;
    // What a hosted window's "关闭" leads to: the schedule list.
    virtual void returnToSchedule() = 0;

    virtual void setNavigationPage(const QString &page) = 0;
    virtual bool isNavigationShown() const = 0;
    // Shows or hides the navigation column together with its "系统导航" tick.
    virtual void setNavigationShown(bool shown) = 0;

    virtual void pointFileArea(const QString &dir) = 0;
    // Brings the file-area window up unless the user closed it himself.
    virtual void showFileAreaUnlessClosed() = 0;
    // untick: also clear the "文件管理及工具栏" tick.
    virtual void hideFileArea(bool untick) = 0;

    virtual QString statusText(int panel) const = 0;
    // Commands follow the user's rights again (after the rights editor, say).
    virtual void refreshEnabling() = 0;
};
