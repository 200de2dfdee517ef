/*
 * Builds and runs the main window from the command table. One QAction per command feeds the menu
 * bar and hidden shortcuts, and the top button row and navigation column trigger those same
 * actions. A work area shows one hosted panel at a time, above a five-panel status bar. Every
 * command runs through execute(), which hands it to CommandRunner with a fresh rights check, so
 * menu, button and shortcut follow one enabling rule. Three timers keep the clock, the enabling
 * and the rights cache current. firstShow() does the session-dependent start-up, and a separately
 * supplied tool window (the file area) has its visibility, tick, per-user place and closed flag
 * kept in step by the file-area methods.
 */
#include "MainWindow.h"
#include "search/SearchOpener.h"
#include "AboutDialog.h"
#include "Artwork.h"
#include "DataImportDialog.h"
#include "DesktopTools.h"
#include "HelpLinks.h"
#include "shell/HostedWindow.h"
#include "NumLockWatcher.h"
#include "Startup.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "WindowPlacement.h"
#include "log/ActionLog.h"
#include "security/CurrentRights.h"
#include "security/RightsNotifier.h"
#include "session/Session.h"
#include "session/WorkProgress.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace MainCommands;

namespace {

// Paints the banner artwork with optional title and subtitle at a fixed height; used for the top
// button row and the start view header.
class Banner : public QWidget
{
public:
    Banner(const QString &title, const QString &subtitle, int height, QWidget *parent)
        : QWidget(parent), m_title(title), m_subtitle(subtitle)
    {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        Artwork::paintBanner(p, rect(), m_title, m_subtitle);
    }

private:
    QString m_title, m_subtitle;
};

// A button that runs an action and greys with it, without taking over the action's icon/text.
void bindButton(QToolButton *button, QAction *action)
{
    // The button copies the current state once and then follows enabledChanged. Its clicks trigger
    // the action, so they pass through execute() and its checks exactly like a menu item.
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
}

// Status panels: 0 welcome, 1 operator, 2 clock, 3 web address, 4 NUM lock indicator.
const int kStatusPanels = 5;
const int kRightsCheckMs = 2000;

} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Orvik客户管理QXR4.0"));

    // The watcher signals changes; updateClock also polls it once a second.
    m_numLock = new NumLockWatcher(this);
    connect(m_numLock, &NumLockWatcher::changed, this, &TfrmMain::updateNumPanel);

    // Menus come first because buildTopRow and buildNavigation look their QActions up in
    // m_actions; built earlier, the buttons would find no action.
    buildMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopRow());
    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(buildNavigation());
    m_workArea = new QWidget(m_splitter);
    m_workArea->setObjectName(QStringLiteral("PnMain"));
    m_splitter->addWidget(m_workArea);
    // Only the work area grows when the window widens; the navigation column keeps its width
    // within its 128–200 limits.
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);

    m_startView = buildStartView();
    // The start view is the first panel in the work area; host() hides it once a window takes
    // over.
    ShowPanel(m_startView, m_workArea);

    buildStatusBar();

    // First start: the classic size, centred; the user may resize and maximise it, and each
    // user gets his own size and place back (restoreWindowState).
    setMinimumSize(760, 520);
    const QSize size(1040, 720);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        setGeometry(WindowPlacement::fitted(QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size),
                                            available, minimumSize()));
    } else {
        resize(size);
    }

    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TfrmMain::updateClock);
    m_clock->start();
    // Enabling follows the cached rights; the timer stands in for the idle-time update.
    m_enabling = new QTimer(this);
    m_enabling->setInterval(250);
    connect(m_enabling, &QTimer::timeout, this, &TfrmMain::refreshEnabling);
    m_enabling->start();
    // Called once now so the actions are right before the first 250 ms tick.
    refreshEnabling();
    connect(RightsNotifier::instance(), &RightsNotifier::changed, this, &TfrmMain::refreshEnabling);
    // Rights changed on another workstation: one tiny read of the change marker now and then;
    // the rights themselves are read only when it moved.
    m_rightsCheck = new QTimer(this);
    m_rightsCheck->setInterval(kRightsCheckMs);
    connect(m_rightsCheck, &QTimer::timeout, this, [] { CurrentRights::instance().syncQuietly(); });
    m_rightsCheck->start();
}

TfrmMain::~TfrmMain()
{
    WorkProgress::setHandler({});
    WorkProgress::setPump({});
}

QString TfrmMain::exitQuestion() { return QStringLiteral("真的要退出Orvik客户管理专家吗？"); }

// ---------------------------------------------------------------- building

void TfrmMain::buildMenus()
{
    // Menus are keyed by area, so each command finds its menu through its menu field. An area with
    // no menu row gives null below.
    QHash<QString, QMenu *> byArea;
    for (const Menu &m : menus()) {
        QMenu *menu = menuBar()->addMenu(m.title);
        menu->setObjectName(QStringLiteral("N") + m.area);
        byArea.insert(m.area, menu);
    }
    QHash<QString, QMenu *> submenus;
    for (const Command &c : commands()) {
        auto *a = new QAction(c.caption, this);
        a->setObjectName(c.name);
        a->setShortcut(c.shortcut);
        a->setStatusTip(c.hint);
        a->setCheckable(c.checkable);
        // Non-checkable actions receive false, which has no effect on them.
        a->setChecked(c.checkable); // both window items start ticked
        // The lambda captures the name, not the Command, and looks the row up again each time it
        // fires.
        connect(a, &QAction::triggered, this, [this, name = c.name] {
            if (const Command *cmd = MainCommands::find(name))
                execute(*cmd);
        });
        m_actions.insert(c.name, a);

        QMenu *menu = byArea.value(c.menu);
        if (menu && c.separatorBefore)
            menu->addSeparator();
        if (!menu || c.hidden) {
            // Not in a menu: still reachable through its shortcut or its buttons.
            addAction(a);
            continue;
        }
        if (!c.submenu.isEmpty()) {
            // Submenus are shared by name, so both import items land in one submenu, created for
            // the first of them.
            QMenu *sub = submenus.value(c.submenu);
            if (!sub) {
                sub = menu->addMenu(c.submenu);
                sub->setObjectName(QStringLiteral("N") + c.submenu);
                sub->menuAction()->setVisible(false); // shown once it holds an item
                submenus.insert(c.submenu, sub);
            }
            sub->menuAction()->setVisible(true);
            sub->addAction(a);
            continue;
        }
        menu->addAction(a);
    }
}

QWidget *TfrmMain::buildTopRow()
{
    // No title here: the buttons need the width; the start view's banner carries the name.
    auto *row = new Banner(QString(), QString(), 76, this);
    row->setObjectName(QStringLiteral("PnTop"));
    row->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; border: 1px solid transparent; border-radius: 4px; padding: 2px 4px; }"
        "QToolButton:hover { background: rgba(255,255,255,40); border-color: rgba(255,255,255,90); }"
        "QToolButton:pressed { background: rgba(0,0,0,40); }"
        "QToolButton:disabled { color: rgba(255,255,255,110); }"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    for (const TopButton &t : topRow()) {
        auto *b = new QToolButton(row);
        b->setObjectName(QStringLiteral("Top_") + t.command);
        b->setText(t.caption);
        b->setToolTip(t.caption);
        // lighter(130) makes the accent 30 % brighter for the icons drawn on the banner.
        b->setIcon(QIcon(Artwork::tile(t.art, 32, Artwork::accent(-1).lighter(130))));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumWidth(62);
        // Buttons share the command's action, so greying and running follow the command table.
        bindButton(b, m_actions.value(t.command));
        layout->addWidget(b);
        // The window toggles and the help buttons stand apart from the record commands.
        if (t.command == QLatin1String("Act_Plan") || t.command == QLatin1String("Act_FileAreaButton"))
            layout->addSpacing(14);
    }
    layout->addStretch(1);
    // The search box stands at the right end of the row (Ctrl+F).
    SearchOpener::install(*this, layout);
    return row;
}

QWidget *TfrmMain::buildNavigation()
{
    m_nav = new QToolBox(this);
    m_nav->setObjectName(QStringLiteral("PnLeft"));
    m_nav->setMinimumWidth(128);
    m_nav->setMaximumWidth(200);
    m_nav->setStyleSheet(QStringLiteral(
        "QToolBox::tab { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #f4f7fb, stop:1 #dfe7f1);"
        " border: 1px solid #b9c6d6; border-radius: 3px; color: #1d3f6e; font-weight: bold; }"
        "QToolBox::tab:selected { background: #2f6db5; color: white; }"
        "QScrollArea, QScrollArea > QWidget > QWidget { background: #eef3f9; }"
        "QToolButton { border: 1px solid transparent; border-radius: 6px; padding: 3px; color: #1d2b3a; }"
        "QToolButton:hover { background: #dbe7f5; border-color: #a9c2e0; }"
        "QToolButton:pressed { background: #c3d6ee; }"
        "QToolButton:disabled { color: #9aa5b1; }"));
    const QStringList pages = navigationPages();
    // Page index i also picks the icon accent, giving each page its own colour. Buttons appear in
    // command-table order.
    for (int i = 0; i < pages.size(); ++i) {
        auto *scroll = new QScrollArea(m_nav);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *stack = new QWidget(scroll);
        stack->setObjectName(QStringLiteral("NavPage") + QString::number(i));
        auto *l = new QVBoxLayout(stack);
        l->setContentsMargins(4, 6, 4, 6);
        l->setSpacing(4);
        for (const Command &c : commands()) {
            // Commands with an empty navPage match no page and get no picture button.
            if (c.navPage != pages.at(i))
                continue;
            auto *b = new QToolButton(stack);
            b->setObjectName(QStringLiteral("Nav_") + c.name);
            b->setText(plainCaption(c.caption));
            b->setToolTip(c.hint);
            b->setIcon(QIcon(Artwork::tile(c.art, 40, Artwork::accent(i))));
            b->setIconSize(QSize(40, 40));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setAutoRaise(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            bindButton(b, m_actions.value(c.name));
            l->addWidget(b);
        }
        l->addStretch(1);
        scroll->setWidget(stack);
        // The page title is the page name; setNavigationPage maps a name back to its index in the
        // same list.
        m_nav->addItem(scroll, pages.at(i));
    }
    m_nav->setCurrentIndex(0);
    return m_nav;
}

QWidget *TfrmMain::buildStartView()
{
    auto *view = new QWidget(m_workArea);
    view->setObjectName(QStringLiteral("PnClient"));
    auto *l = new QVBoxLayout(view);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new Banner(QStringLiteral("Orvik客户管理专家"), QStringLiteral("QXR 4.0 · 日程安排"), 64, view));
    // The schedule feature fills it.
    if (const auto &build = MainCommands::windows().startView) {
        const StartView content = build(*this, view);
        // The loader is kept and run later by firstShow under CommandRunner::guarded.
        m_loadStartView = content.load;
        if (content.widget)
            l->addWidget(content.widget, 1);
    }
    return view;
}

void TfrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(false);
    // Stretch weights share the width 3:2:3:2:1; the NUM panel has a 48-pixel minimum, the others
    // 120.
    const int stretch[kStatusPanels] = {3, 2, 3, 2, 1};
    for (int i = 0; i < kStatusPanels; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel") + QString::number(i));
        m_panels[i]->setAlignment(Qt::AlignCenter);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMinimumWidth(i == 4 ? 48 : 120);
        bar->addWidget(m_panels[i], stretch[i]);
    }
    m_panels[3]->setText(HelpLinks::webAddressText());
    updateNumPanel();
    // Long reads run on this thread: the bar is painted at once, the message loop is not free.
    WorkProgress::setHandler([bar](const QString &text) {
        if (text.isEmpty())
            bar->clearMessage();
        else
            bar->showMessage(text);
        // repaint() paints at once, while update() would wait for the busy event loop.
        bar->repaint();
    });
    // Between the statements of an analysis the windows paint. Clicks and keys wait, so that no
    // command starts meanwhile, and so does the server's notice socket.
    WorkProgress::setPump([] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    });
}

// ---------------------------------------------------------------- commands

QAction *TfrmMain::action(const QString &name) const { return m_actions.value(name); }

// Runs every 250 ms and on RightsNotifier::changed. It reads the rights object as it stands and
// sets each action by MainCommands::isEnabled.
void TfrmMain::refreshEnabling()
{
    const CurrentRights &rights = CurrentRights::instance();
    for (const Command &c : commands())
        if (QAction *a = m_actions.value(c.name))
            a->setEnabled(MainCommands::isEnabled(c, rights));
}

// Returns false for an unknown name or a command the current rights disable. Enabling is refreshed
// first, so a change since the last tick is seen.
bool TfrmMain::runCommand(const QString &name)
{
    QAction *a = action(name);
    if (!a)
        return false;
    refreshEnabling();
    if (!a->isEnabled())
        return false;
    a->trigger();
    return true;
}

void TfrmMain::execute(const Command &c)
{
    QAction *a = m_actions.value(c.name);
    if (c.checkable && a) {
        // QAction flipped its tick before telling us; the effect owns the tick.
        const QSignalBlocker block(a);
        // Example: ticked, QAction unticks, flipped back to ticked here; the effect then does its
        // own single flip, as the two toggle methods below do.
        a->setChecked(!a->isChecked());
    }
    // Rights may have changed elsewhere since the last check: the runner reads them again
    // first, and a command they no longer allow is refused (and greyed by the reload).
    const auto allowed = [&c] { return MainCommands::isEnabled(c, CurrentRights::instance()); };
    // The body runs only once CommandRunner has accepted the command. Inside it, an adminCheck
    // command is refused for a non-administrator with a warning, apart from its gate.
    CommandRunner::run(this, c.logText, allowed, [&] {
        if (c.adminCheck && !CurrentRights::instance().isAdmin()) {
            Prompter::warn(this, adminOnlyMessage());
            return;
        }
        if (c.effect)
            c.effect(*this);
        else if (!c.navPage.isEmpty())
            setNavigationPage(c.navPage); // its window comes later; the column still follows
    });
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // No is the default button, so pressing Enter alone does not quit.
    if (Prompter::yesNo(this, exitQuestion(), QStringLiteral("系统退出确认"), QMessageBox::No)) {
        // Saved before the file area is hidden, because saveWindowState saves the tool window's
        // place only while it is visible.
        saveWindowState();
        // Hidden, not closed: closing it would count as the user's choice to close it.
        if (m_fileArea)
            m_fileArea->hide();
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------- start-up

bool TfrmMain::firstShow()
{
    QString message;
    // A failing data-file check shows its message and returns false before anything else is set
    // up.
    if (!Startup::dataFileCheck(&message)) {
        Prompter::warn(this, message);
        return false;
    }
    // The file area is pointed at the session's files directory before it may be shown below.
    pointFileArea(Session::filesDir());
    if (m_loadStartView)
        CommandRunner::guarded(this, m_loadStartView);
    m_panels[0]->setText(QStringLiteral("欢迎使用Orvik客户管理专家！"));
    m_panels[1]->setText(QStringLiteral("操作员：  ") + Session::currentUserId());
    updateClock();
    // A user who closed the tool window last time gets it hidden and unticked; otherwise it is
    // shown and ticked.
    if (WindowPlacement::flag(Session::currentUserId(), QStringLiteral("ToolsClosed"), false))
        hideFileArea(true);
    else
        showFileAreaUnlessClosed();
    return true;
}

void TfrmMain::updateClock()
{
    m_panels[2]->setText(QStringLiteral("当前系统时间：   ") + ActionLog::timeText(QDateTime::currentDateTime()));
    // NUM lock is polled here every second as well as reported by the watcher's signal.
    m_numLock->poll();
    updateNumPanel();
}

void TfrmMain::updateNumPanel() { m_panels[4]->setText(m_numLock->isOn() ? QStringLiteral("NUM") : QString()); }

QString TfrmMain::statusText(int panel) const
{
    // Out-of-range panel numbers give an empty string instead of reading past the array.
    return panel >= 0 && panel < kStatusPanels ? m_panels[panel]->text() : QString();
}

// ---------------------------------------------------------------- hosting

void TfrmMain::host(HostedWindow *window, const QString &navigationPage)
{
    if (!window)
        return;
    if (!navigationPage.isEmpty())
        setNavigationPage(navigationPage);
    // A window is listed once however often it is hosted; entries can turn null and are skipped
    // here and in hostedWindows.
    if (!m_hosted.contains(window))
        m_hosted << window;
    // Every other panel is hidden before the chosen one is shown, so the work area shows exactly
    // one.
    HidePanel(m_startView);
    for (const auto &other : std::as_const(m_hosted))
        if (other && other != window)
            HidePanel(other->contentPanel());
    ShowPanel(window->contentPanel(), m_workArea);
}

void TfrmMain::returnToSchedule()
{
    // The schedule feature makes its list on first use.
    if (const auto &schedule = MainCommands::windows().schedule)
        host(schedule(*this));
}

QList<HostedWindow *> TfrmMain::hostedWindows() const
{
    QList<HostedWindow *> out;
    for (const auto &w : m_hosted)
        if (w)
            out << w.data();
    return out;
}

void TfrmMain::setNavigationPage(const QString &page)
{
    // An unknown page name gives -1 and leaves the current page as it is.
    const int i = navigationPages().indexOf(page);
    if (i >= 0)
        m_nav->setCurrentIndex(i);
}

// value() gives an empty string when no page is current (index -1).
QString TfrmMain::navigationPage() const { return navigationPages().value(m_nav->currentIndex()); }

// isVisibleTo judges the column relative to the window, so the answer holds while the main window
// itself is hidden.
bool TfrmMain::isNavigationShown() const { return m_nav->isVisibleTo(this); }

void TfrmMain::setNavigationShown(bool shown)
{
    // Toggling only on a difference keeps the menu tick and the column in step.
    if (isNavigationShown() != shown)
        toggleNavigationFromMenu();
}

// ---------------------------------------------------------------- file area

void TfrmMain::setFileAreaWindow(QWidget *window, std::function<void(const QString &)> pointAt,
                                 std::function<void()> show)
{
    m_fileArea = window;
    m_pointFileArea = std::move(pointAt);
    m_showFileArea = std::move(show);
    // Reapplies the last requested visibility, so a show requested before the window arrived takes
    // effect now.
    setFileAreaShown(m_fileAreaShown);
}

void TfrmMain::installFileAreaWindow()
{
    const auto &make = MainCommands::windows().fileArea;
    // With no factory, or none returning a window, no file area exists; the file-area methods then
    // only record m_fileAreaShown.
    if (!make)
        return;
    FileAreaHooks hooks;
    hooks.closedByUser = [this] { fileAreaClosedByUser(); };
    hooks.calculator = [this] { DesktopTools::openCalculator(this); };
    hooks.calendar = [this] { DesktopTools::openCalendar(this); };
    hooks.systemInformation = [this] { DesktopTools::openSystemInformation(this); };
    const FileAreaWindow tools = make(*this, hooks);
    if (!tools.window)
        return;
    // Held weakly, because the show function checks whether the window still exists each time it
    // runs.
    QPointer<QWidget> window = tools.window;
    setFileAreaWindow(tools.window, tools.pointAt, [this, window, showBeside = tools.showBeside] {
        if (!window)
            return;
        // A hidden window with a stored place goes back there; otherwise the factory's showBeside
        // places it next to the main window.
        if (!window->isVisible() && restoreFileAreaPlace()) {
            window->show();
            window->raise();
            return;
        }
        const QWidget *top = findChild<QWidget *>(QStringLiteral("PnTop"));
        // Pixel distance from the frame top to the top row's lower edge: frame at y 100 and row
        // bottom at global y 180 gives 80.
        const int below = top ? top->mapToGlobal(QPoint(0, top->height())).y() - frameGeometry().y() : 0;
        showBeside(frameGeometry(), below);
    });
}

void TfrmMain::restoreWindowState()
{
    WindowPlacement::restore(this, Session::currentUserId(), QStringLiteral("Main"));
}

void TfrmMain::saveWindowState() const
{
    const QString user = Session::currentUserId();
    // Places are stored per user, so nothing is saved without a logged-in user.
    if (user.isEmpty())
        return;
    WindowPlacement::save(this, user, QStringLiteral("Main"));
    // Only a visible tool window is saved here; rememberFileAreaChoice saved a closed one's place
    // when it was closed.
    if (m_fileArea && m_fileArea->isVisible())
        WindowPlacement::save(m_fileArea, user, QStringLiteral("Tools"));
}

bool TfrmMain::restoreFileAreaPlace()
{
    // False when there is no tool window or restore does not succeed, which makes the show
    // function use showBeside.
    return m_fileArea && WindowPlacement::restore(m_fileArea, Session::currentUserId(), QStringLiteral("Tools"));
}

void TfrmMain::showFileAreaUnlessClosed()
{
    if (WindowPlacement::flag(Session::currentUserId(), QStringLiteral("ToolsClosed"), false))
        return;
    setFileAreaShown(true);
    if (QAction *tick = m_actions.value(QStringLiteral("Act_FileArea")))
        tick->setChecked(true);
}

void TfrmMain::rememberFileAreaChoice(bool shown)
{
    const QString user = Session::currentUserId();
    if (user.isEmpty())
        return;
    // Stored inverted as ToolsClosed, the flag firstShow and showFileAreaUnlessClosed read.
    WindowPlacement::setFlag(user, QStringLiteral("ToolsClosed"), !shown);
    // On closing, the place is saved while the window still has it.
    if (!shown && m_fileArea)
        WindowPlacement::save(m_fileArea, user, QStringLiteral("Tools"));
}

void TfrmMain::fileAreaClosedByUser()
{
    rememberFileAreaChoice(false);
    m_fileAreaShown = false;
    m_actions.value(QStringLiteral("Act_FileArea"))->setChecked(false);
}

void TfrmMain::pointFileArea(const QString &dir)
{
    if (m_pointFileArea)
        m_pointFileArea(dir);
}

void TfrmMain::setFileAreaShown(bool shown)
{
    m_fileAreaShown = shown;
    if (!m_fileArea)
        return;
    // Showing goes through the show function, which chooses the place; hiding simply hides.
    if (shown && m_showFileArea)
        m_showFileArea();
    else
        m_fileArea->setVisible(shown);
}

void TfrmMain::hideFileArea(bool untick)
{
    setFileAreaShown(false);
    if (untick)
        m_actions.value(QStringLiteral("Act_FileArea"))->setChecked(false);
}

void TfrmMain::toggleFileAreaFromMenu()
{
    // The menu path flips the tick itself after execute restored it, then stores and applies the
    // new state.
    QAction *tick = m_actions.value(QStringLiteral("Act_FileArea"));
    tick->setChecked(!tick->isChecked());
    rememberFileAreaChoice(tick->isChecked());
    setFileAreaShown(tick->isChecked());
}

void TfrmMain::toggleFileAreaFromButton()
{
    // The button path works from m_fileAreaShown and flips the tick afterwards.
    rememberFileAreaChoice(!m_fileAreaShown);
    setFileAreaShown(!m_fileAreaShown);
    QAction *tick = m_actions.value(QStringLiteral("Act_FileArea"));
    tick->setChecked(!tick->isChecked());
}

void TfrmMain::toggleNavigationFromMenu()
{
    QAction *tick = m_actions.value(QStringLiteral("Act_Navigation"));
    tick->setChecked(!tick->isChecked());
    m_nav->setVisible(tick->isChecked());
    // The handle between column and work area goes with the column.
    m_splitter->handle(1)->setVisible(tick->isChecked());
}

// ---------------------------------------------------------------- effects

void TfrmMain::openDataImport(bool hanwang)
{
    // Each dialog lives on the stack for its modal exec() and is destroyed when it returns, so
    // every opening starts fresh.
    if (hanwang) {
        TfrmDataInHW dialog(this);
        dialog.exec();
    } else {
        TfrmDataIn dialog(this);
        dialog.exec();
    }
}

void TfrmMain::openCalculator() { DesktopTools::openCalculator(this); }
void TfrmMain::openCalendar() { DesktopTools::openCalendar(this); }
void TfrmMain::openSystemInformation() { DesktopTools::openSystemInformation(this); }

void TfrmMain::showAbout()
{
    TfrmAbout about(this);
    about.exec();
}

// Each of these three hands a URL to the desktop's default handler: a local file, a web page, a
// mail link.
void TfrmMain::openHelp() { QDesktopServices::openUrl(HelpLinks::helpUrl(Session::appDir())); }
void TfrmMain::openWebSite() { QDesktopServices::openUrl(HelpLinks::webSiteUrl()); }
void TfrmMain::contactUs() { QDesktopServices::openUrl(HelpLinks::contactUrl()); }
