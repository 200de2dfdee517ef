#include "MainWindowCommands.h"
#include "MainWindow.h"

using namespace MainCommands;

namespace {

// Only the main window runs the table's effects, and it hands itself.
TfrmMain &mainOf(Shell &shell) { return dynamic_cast<TfrmMain &>(shell); }

const QString kSys = QStringLiteral("系统设置");
const QString kTools = QStringLiteral("工具");
const QString kWindow = QStringLiteral("窗口");
const QString kHelp = QStringLiteral("帮助");

} // namespace

void MainWindowCommands::registerWith(CommandTable &table)
{
    // 系统设置
    table.separator();
    {
        Command &c = table.add(QStringLiteral("Act_DataIn"), QStringLiteral("掌握快名通数据导入(.dbf)"), kSys,
                               QStringLiteral("系统设置-数据导入-掌握快名通"));
        c.submenu = QStringLiteral("数据导入");
        c.hidden = true; // the submenu shows the import of customers and contacts only
        c.effect = [](Shell &s) { mainOf(s).openDataImport(false); };
    }
    {
        Command &c = table.add(QStringLiteral("Act_DataInHW"), QStringLiteral("汉王名片通数据导入(.xls)"), kSys,
                               QStringLiteral("系统设置-数据导入-汉王名片通"));
        c.submenu = QStringLiteral("数据导入");
        c.hidden = true; // the submenu shows the import of customers and contacts only
        c.effect = [](Shell &s) { mainOf(s).openDataImport(true); };
    }
    table.separator();
    {
        Command &c = table.add(QStringLiteral("Act_Exit"), QStringLiteral("退出系统(&X)"), kSys, QStringLiteral("系统设置-退出系统"));
        c.art = Art::Exit;
        c.effect = [](Shell &s) { mainOf(s).close(); };
    }

    // 工具
    table.separator();
    table.add(QStringLiteral("Act_Calculator"), QStringLiteral("计算器"), kTools, QStringLiteral("工具-计算器")).effect =
        [](Shell &s) { mainOf(s).openCalculator(); };
    table.add(QStringLiteral("Act_Calendar"), QStringLiteral("日历"), kTools, QStringLiteral("工具-日历")).effect =
        [](Shell &s) { mainOf(s).openCalendar(); };
    table.add(QStringLiteral("Act_SysInfo"), QStringLiteral("系统信息"), kTools, QStringLiteral("工具-系统信息")).effect =
        [](Shell &s) { mainOf(s).openSystemInformation(); };

    // 窗口
    {
        Command &c = table.add(QStringLiteral("Act_Navigation"), QStringLiteral("系统导航"), kWindow, QStringLiteral("窗口-系统导航"));
        c.checkable = true;
        c.art = Art::Navigation;
        c.effect = [](Shell &s) { mainOf(s).toggleNavigationFromMenu(); };
    }
    {
        Command &c = table.add(QStringLiteral("Act_FileArea"), QStringLiteral("文件管理及工具栏"), kWindow,
                               QStringLiteral("窗口-文件管理及工具栏"));
        c.checkable = true;
        c.effect = [](Shell &s) { mainOf(s).toggleFileAreaFromMenu(); };
    }
    // The top button of the same name: same log line, but it flips the window and the tick each
    // on its own, so the two may disagree.
    {
        Command &c = table.add(QStringLiteral("Act_FileAreaButton"), QStringLiteral("文件管理及工具栏"), QString(),
                               QStringLiteral("窗口-文件管理及工具栏"));
        c.art = Art::Folder;
        c.effect = [](Shell &s) { mainOf(s).toggleFileAreaFromButton(); };
    }
    // The top button "系统导航" does what the menu item does; it is a plain button, not a tick.
    {
        Command &c = table.add(QStringLiteral("Act_NavigationButton"), QStringLiteral("系统导航"), QString(),
                               QStringLiteral("窗口-系统导航"));
        c.art = Art::Navigation;
        c.effect = [](Shell &s) { mainOf(s).toggleNavigationFromMenu(); };
    }

    // 帮助
    table.add(QStringLiteral("Act_About"), QStringLiteral("关于QXR4.0"), kHelp, QStringLiteral("帮助-关于QXR2003网络版")).effect =
        [](Shell &s) { mainOf(s).showAbout(); };
    {
        Command &c = table.add(QStringLiteral("Act_Help"), QStringLiteral("如何使用"), kHelp, QStringLiteral("帮助-系统帮助"));
        c.key(QKeySequence(Qt::Key_F1));
        c.art = Art::Help;
        c.effect = [](Shell &s) { mainOf(s).openHelp(); };
    }
    table.separator();
    {
        Command &c = table.add(QStringLiteral("Act_WebSite"), QStringLiteral("公司及其产品介绍"), kHelp,
                               QStringLiteral("帮助-公司及产品介绍"));
        c.key(QKeySequence(Qt::Key_F12));
        c.art = Art::Globe;
        c.effect = [](Shell &s) { mainOf(s).openWebSite(); };
    }
    table.add(QStringLiteral("Act_ContactUs"), QStringLiteral("联系我们..."), kHelp, QStringLiteral("帮助-联系我们")).effect =
        [](Shell &s) { mainOf(s).contactUs(); };
}
