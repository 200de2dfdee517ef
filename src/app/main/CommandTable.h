#pragma once
#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class TfrmMain;
class CurrentRights;

// The main window's commands as data: one row per command drives the menu, the navigation
// column, the top button row, the shortcuts, the enabling and the log line. A command whose
// window has not been built yet has no effect: it is gated and logged like any other.
namespace MainCommands {

enum class Gate {
    None,  // always enabled
    Right, // enabled while the user holds the right code
    Admin, // enabled while the user is an administrator (tblUser.Sys)
};

// Navigation pictures are drawn at run time; the kind picks the pictogram.
enum class Art { None, Key, Users, Disk, Restore, Log, Card, List, Money, Bank, Person, People, Briefcase,
                 Calendar, Bars, Pie, Ranking, Clock, Globe, Help, Exit, Navigation, Folder };

using Effect = std::function<void(TfrmMain &)>;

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
    Effect effect;      // empty: the window arrives with a later part of the program
};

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
QStringList navigationPages(); // "系统设置", "基础资料", "业务管理", "图表分析"
const QList<TopButton> &topRow();

// The one enabling rule of the main window.
bool isEnabled(const Command &command, const CurrentRights &rights);

// Caption without its access-key marker ("退出系统(&X)" -> "退出系统").
QString plainCaption(const QString &caption);

QString adminOnlyMessage(); // "对不起，只有系统管理员才享有该权限！"

} // namespace MainCommands
