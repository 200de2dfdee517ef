/*
 * Implements the floating file-and-tools window. It holds a row of tool shortcuts, a file toolbar,
 * a label for the current folder and a FileBrowser. Each toolbar and shortcut action goes through
 * CommandRunner::run with its own log text. The new-file and paste dialogs run modally on the
 * stack, and the browser is refreshed after them. The browser's folder changes arrive from its own
 * navigation, from pointAt, and from FileArea's folderRequested signal. The label follows them
 * through currentFolderChanged.
 */
#include "ToolsWindow.h"
#include "FileBrowser.h"
#include "NewFileDialog.h"
#include "PasteFileDialog.h"
#include "ToolPictures.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "WindowPlacement.h"
#include "maintenance/FileArea.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QGuiApplication>
#include <QScreen>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TfrmTools::TfrmTools(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_browser(new FileBrowser(true, this))
    , m_fileBar(new QToolBar(this))
    , m_folderLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("frmTools"));
    setWindowTitle(QStringLiteral("文件及工具栏"));

    auto *tools = new QGroupBox(QStringLiteral("工具"), this);
    auto *toolGrid = new QGridLayout(tools);
    toolGrid->setContentsMargins(4, 4, 4, 4);
    const QList<QToolButton *> buttons = {
        addTool(QStringLiteral("计算器"), ToolPictures::calculator(), &TfrmTools::runCalculator),
        addTool(QStringLiteral("日历"), ToolPictures::calendar(), &TfrmTools::runCalendar),
        addTool(QStringLiteral("系统信息"), ToolPictures::systemInformation(), &TfrmTools::runSystemInformation),
        addTool(QStringLiteral("信封标签"), ToolPictures::envelope(), &TfrmTools::runEnvelopes),
    };
    // All shortcuts go in one row, in list order.
    for (int i = 0; i < buttons.size(); ++i)
        toolGrid->addWidget(buttons.at(i), 0, i);

    QStyle *st = style();
    m_fileBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_fileBar->setIconSize(QSize(18, 18));
    m_fileBar->addAction(st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("新建文件"), this, &TfrmTools::newFile);
    m_fileBar->addAction(ToolPictures::cut(), QStringLiteral("剪切"), this, &TfrmTools::cutFile);
    m_fileBar->addAction(ToolPictures::copy(), QStringLiteral("复制"), this, &TfrmTools::copyFile);
    m_fileBar->addAction(st->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("文件根目录"), this, &TfrmTools::goToRoot);
    m_fileBar->addAction(st->standardIcon(QStyle::SP_FileDialogToParent), QStringLiteral("向上"), this, &TfrmTools::goUp);
    m_fileBar->addAction(st->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("刷新"), this, &TfrmTools::refresh);

    m_folderLabel->setAccessibleName(QStringLiteral("当前目录"));
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A minimum width of 1 lets the layout shrink the label below its text width.
    m_folderLabel->setMinimumWidth(1); // long paths must not widen the window
    connect(m_browser, &FileBrowser::currentFolderChanged, this, [this](const QString &folder) {
        const QString root = FileArea::root();
        QString shown = QDir::toNativeSeparators(folder);
        // Paths under the file area are shown relative to it. With root "/data/files" and folder
        // "/data/files/a/b", the label reads "文件区" followed by "/a/b" in native separators. The
        // tooltip always keeps the full path.
        if (FileArea::isWithin(folder, root))
            shown = QStringLiteral("文件区") + QDir::toNativeSeparators(folder.mid(root.size()));
        m_folderLabel->setText(shown);
        m_folderLabel->setToolTip(QDir::toNativeSeparators(folder));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tools);
    layout->addWidget(m_fileBar);
    layout->addWidget(m_folderLabel);
    layout->addWidget(m_browser, 1);

    // Folder requests routed through FileArea land here; this is how the dialogs' folder choices
    // reach this browser.
    connect(&FileArea::instance(), &FileArea::folderRequested, this, &TfrmTools::pointAt);
    resize(370, 540);
}

QToolButton *TfrmTools::addTool(const QString &caption, const QIcon &icon, void (TfrmTools::*slot)())
{
    auto *b = new QToolButton(this);
    b->setText(caption);
    b->setToolTip(caption);
    b->setIcon(icon);
    b->setIconSize(QSize(36, 36));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, slot);
    // Collected so toolButton can find a button by caption. It returns null when no caption
    // matches.
    m_tools << b;
    return b;
}

QToolButton *TfrmTools::toolButton(const QString &caption) const
{
    for (QToolButton *b : m_tools) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

QPoint TfrmTools::placeBeside(const QRect &mainFrame, int topPanelHeight) const
{
    QRect available = mainFrame;
    // Bounds come from the screen holding the main frame's centre, else the primary screen, else
    // the main frame itself.
    if (QScreen *s = QGuiApplication::screenAt(mainFrame.center()))
        available = s->availableGeometry();
    else if (QScreen *s = QGuiApplication::primaryScreen())
        available = s->availableGeometry();
    return WindowPlacement::besideMain(mainFrame, frameGeometry().size(), available, topPanelHeight);
}

void TfrmTools::showBeside(const QRect &mainFrame, int topPanelHeight)
{
    // The frame is known only once the window is up; move() then places the frame itself.
    show();
    move(placeBeside(mainFrame, topPanelHeight));
    raise();
}

QString TfrmTools::currentFolder() const { return m_browser->currentFolder(); }

void TfrmTools::pointAt(const QString &folder) { m_browser->setCurrentFolder(folder); }

void TfrmTools::closeEvent(QCloseEvent *event)
{
    // Accepting hides the window. The signal then lets makeToolsWindow forward the close to
    // closedByUser.
    event->accept();
    emit visibilityToggledByUser(false);
}

void TfrmTools::showNewFileDialog()
{
    TfrmNewFile dialog(currentFolder(), this);
    dialog.exec();
    // Refreshes after the modal dialog, since it may have created files in the shown folder.
    m_browser->refresh();
}

void TfrmTools::showPasteDialog(const QString &clipMode)
{
    // Must precede construction, because TfrmPasteFile reads the clip mode in its constructor.
    Session::setFileClipMode(clipMode);
    TfrmPasteFile dialog(currentFolder(), this);
    dialog.exec();
    m_browser->refresh();
}

void TfrmTools::newFile()
{
    CommandRunner::run(this, QStringLiteral("文件管理-新建文件"), [this] { showNewFileDialog(); });
}

void TfrmTools::openPasteDialog(const QString &clipMode, const QString &logText)
{
    CommandRunner::run(this, logText, [this, clipMode] { showPasteDialog(clipMode); });
}

void TfrmTools::cutFile() { openPasteDialog(QStringLiteral("Cut"), QStringLiteral("文件管理-剪切文件")); }
void TfrmTools::copyFile() { openPasteDialog(QStringLiteral("Copy"), QStringLiteral("文件管理-复制文件")); }

void TfrmTools::goToRoot()
{
    CommandRunner::run(this, QStringLiteral("文件管理-文件根目录"), [this] {
        // The root is ensured before the browser is pointed at it.
        FileArea::ensureRoot();
        m_browser->setCurrentFolder(FileArea::root());
        m_browser->refresh();
    });
}

void TfrmTools::goUp()
{
    CommandRunner::run(this, QStringLiteral("文件管理-向上"), [this] {
        const QString current = currentFolder();
        const QString root = FileArea::root();
        // Already at the top of the file area. An empty current folder also stops here.
        if (current.isEmpty() || QDir::cleanPath(current) == root)
            return; // the top of the file area
        QDir dir(current);
        // cdUp fails at the filesystem root.
        if (!dir.cdUp())
            return;
        // Inside the file area "向上" never climbs past its root.
        if (FileArea::isWithin(current, root) && !FileArea::isWithin(dir.absolutePath(), root))
            return;
        m_browser->setCurrentFolder(dir.absolutePath());
    });
}

void TfrmTools::refresh()
{
    CommandRunner::run(this, QStringLiteral("文件管理-刷新"), [this] { m_browser->refresh(); });
}

void TfrmTools::runCalculator()
{
    CommandRunner::run(this, QStringLiteral("工具-计算器"), [this] {
        // An unset launcher still logs but does nothing.
        if (m_launchers.calculator)
            m_launchers.calculator();
    });
}

void TfrmTools::runCalendar()
{
    CommandRunner::run(this, QStringLiteral("工具-日历"), [this] {
        if (m_launchers.calendar)
            m_launchers.calendar();
    });
}

void TfrmTools::runSystemInformation()
{
    CommandRunner::run(this, QStringLiteral("工具-系统信息"), [this] {
        if (m_launchers.systemInformation)
            m_launchers.systemInformation();
    });
}

void TfrmTools::runEnvelopes()
{
    // Unlike the main window's commands, this shortcut checks the right before it logs.
    if (!CurrentRights::instance().holds(QStringLiteral("503"))) {
        Prompter::warn(this, QStringLiteral("对不起，您不能使用信封标签打印功能！"));
        return;
    }
    // The envelope window is opened by the connection made in makeToolsWindow.
    CommandRunner::run(this, QStringLiteral("工具-信封标签"), [this] { emit envelopeRequested(); });
}
