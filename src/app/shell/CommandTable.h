#pragma once
#include <QKeySequence>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class CurrentRights;
class HostedWindow;
class QWidget;
class Shell;

// The main window's commands as data: one row per command drives the menu, the navigation
// column, the top button row, the shortcuts, the enabling and the log line. The rows come from
// the features: each registers its own commands and windows (registerFeatures), so the shell
// names no feature and no feature names the main window.
namespace MainCommands {

enum class Gate {
    None,  // always enabled
    Right, // enabled while the user holds the right code
    Admin, // enabled while the user is an administrator (tblUser.Sys)
};

// Navigation pictures are drawn at run time; the kind picks the pictogram.
enum class Art { None, Key, Users, Disk, Restore, Log, Card, List, Money, Bank, Person, People, Briefcase,
                 Calendar, Bars, Pie, Ranking, Clock, Globe, Help, Exit, Navigation, Folder };

// Runs after the command's log line and rights check.
using Effect = std::function<void(Shell &)>;

struct Command {
    QString name;       // "Act_Password"
    QString caption;    // menu caption with access key where it has one
    QString menu;       // area title without access key ("系统设置"); empty = not in a menu
    QString submenu;    // "数据导入" for the two import items
    QKeySequence shortcut;
    Gate gate = Gate::None;
    QString right;      // code for Gate::Right
    QString logText;    // written first, also when the command is then refused
    bool hidden = false;           // exists, reachable only by its shortcut
    bool separatorBefore = false;  // a separator line above the item
    bool checkable = false;        // the two "窗口" items
    bool adminCheck = false;       // refuses a non-administrator when it runs
    QString navPage;    // navigation page that holds its picture button; empty = none
    Art art = Art::None;
    QString hint;       // tooltip of its picture button
    Effect effect;      // empty: the command is logged and its navigation page comes to the front

    Command &needsRight(const QString &code);
    Command &key(const QKeySequence &sequence);
    Command &onNavigation(const QString &page, Art picture, const QString &tooltip);
};

// Windows the shell shows without knowing them, each set by the feature that owns it.
struct StartView {
    QWidget *widget = nullptr;
    std::function<void()> load; // the first showing of the main window; may throw DbError
};
// What the shell lends the file-and-tools window.
struct FileAreaHooks {
    std::function<void()> closedByUser; // the user closed the window himself
    std::function<void()> calculator;   // the desktop tools, without a log line of their own
    std::function<void()> calendar;
    std::function<void()> systemInformation;
};
struct FileAreaWindow {
    QWidget *window = nullptr; // a child of the main window
    std::function<void(const QString &)> pointAt;
    // Shows it beside the main window's frame, below the top panel.
    std::function<void(const QRect &mainFrame, int topPanelHeight)> showBeside;
};
struct Windows {
    std::function<HostedWindow *(Shell &)> schedule;                 // where "关闭" returns to
    std::function<StartView(Shell &, QWidget *parent)> startView;     // PnClient below its banner
    std::function<FileAreaWindow(Shell &, const FileAreaHooks &)> fileArea;
    std::function<bool()> login;                                      // true: a user logged in
    // Work a feature starts once the user is in and the main window shows (each may throw
    // DbError; a failure is reported and the others still start).
    QList<std::function<void(Shell &)>> started;
};

// What a feature registers with. Commands appear in the menu order of the shell's layout; a
// command the layout does not name yet goes at the end of its menu and navigation page.
class CommandTable
{
public:
    // A new row; fill in its right, key, navigation button and effect.
    Command &add(const QString &name, const QString &caption, const QString &menu, const QString &logText);
    // A separator line above the next command added.
    void separator() { m_pendingSeparator = true; }
    Windows &windows() { return m_windows; }

    const QList<Command> &rows() const { return m_rows; }
    const Windows &windows() const { return m_windows; }
    void sortByLayout();

private:
    QList<Command> m_rows;
    Windows m_windows;
    bool m_pendingSeparator = false;
};

// Defined beside the features (app/Features.cpp): every feature's registration, in one list.
void registerFeatures(CommandTable &table);

struct Menu {
    QString area;   // "系统设置"
    QString title;  // "系统设置(&S)"
};

struct TopButton {
    QString caption;
    QString command;
    Art art;
};

const QList<Menu> &menus();
const QList<Command> &commands();
const Command *find(const QString &name);
const Windows &windows();
QStringList navigationPages(); // "系统设置", "基础资料", "业务管理", "图表分析"
const QList<TopButton> &topRow();

// The one enabling rule of the main window.
bool isEnabled(const Command &command, const CurrentRights &rights);

// Caption without its access-key marker ("退出系统(&X)" -> "退出系统").
QString plainCaption(const QString &caption);

QString adminOnlyMessage(); // "对不起，只有系统管理员才享有该权限！"

} // namespace MainCommands
