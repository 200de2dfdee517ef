#pragma once
#include <QWidget>
#include <functional>

class FileBrowser;
class QLabel;
class QToolBar;
class QToolButton;

// "文件及工具栏": the always-on-top window beside the main window. Upper part: shortcuts to the
// desktop tools and to envelope printing; lower part: the file browser over the file area.
// The main window shows and hides it (showBeside / hide) and keeps its menu tick in step through
// visibilityToggledByUser. It follows FileArea::folderRequested.
class TfrmTools : public QWidget
{
    Q_OBJECT
public:
    // Starting the desktop tools is the main window's business; these hooks run after the log line.
    struct ToolLaunchers {
        std::function<void()> calculator;
        std::function<void()> calendar;
        std::function<void()> systemInformation;
    };

    explicit TfrmTools(QWidget *parent = nullptr);

    void setToolLaunchers(const ToolLaunchers &launchers) { m_launchers = launchers; }

    // Shows the window beside the main window, just below its top panel: right of it where the
    // screen has room, else left of it, else over its right edge.
    void showBeside(const QRect &mainFrame, int topPanelHeight);
    QPoint placeBeside(const QRect &mainFrame, int topPanelHeight) const;

    FileBrowser *browser() const { return m_browser; }
    QString currentFolder() const;
    QToolBar *fileToolBar() const { return m_fileBar; }
    QToolButton *toolButton(const QString &caption) const;

    // The dialogs alone, for callers that have written their own log line (the main menu).
    void showNewFileDialog();
    void showPasteDialog(const QString &clipMode);

public slots:
    void pointAt(const QString &folder);

    // File commands: toolbar buttons and the main menu's "新建文件", "剪切文件", "复制文件".
    void newFile();
    void cutFile();
    void copyFile();
    void goToRoot();
    void goUp();
    void refresh();

    void runCalculator();
    void runCalendar();
    void runSystemInformation();
    void runEnvelopes();

signals:
    // The window was closed by the user (false); the main window unticks its menu item.
    void visibilityToggledByUser(bool visible);
    // Right 503 held and logged: the main window opens the envelope window.
    void envelopeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void openPasteDialog(const QString &clipMode, const QString &logText);
    QToolButton *addTool(const QString &caption, const QIcon &icon, void (TfrmTools::*slot)());

    ToolLaunchers m_launchers;
    FileBrowser *m_browser;
    QToolBar *m_fileBar;
    QLabel *m_folderLabel;
    QList<QToolButton *> m_tools;
};
