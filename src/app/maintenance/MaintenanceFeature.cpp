/*
 * Registers the system-settings, file-management and upgrade commands in the shell's command
 * table, and installs the factory for the file-and-tools window. The file commands do not own that
 * window. They look up the TfrmTools that makeToolsWindow created as a direct child of the main
 * window, and do nothing while none exists. makeToolsWindow wires the window's envelope button and
 * user close to the shell, and hands back callbacks for pointing and placing it.
 */
#include "MaintenanceFeature.h"
#include "BackupWindows.h"
#include "ToolsWindow.h"
#include "UpgradeWindow.h"

#include "mail/EnvelopeWindow.h"
#include "shell/CommandTable.h"
#include "shell/Shell.h"

#include <QWidget>

using namespace MainCommands;

namespace {

TfrmTools *toolsOf(Shell &shell)
{
    // FindDirectChildrenOnly works because makeToolsWindow constructs the window with
    // windowParent() as its parent. The result is null until that has happened.
    return shell.windowParent()->findChild<TfrmTools *>(QString(), Qt::FindDirectChildrenOnly);
}

FileAreaWindow makeToolsWindow(Shell &shell, const FileAreaHooks &hooks)
{
    QWidget *main = shell.windowParent();
    auto *tools = new TfrmTools(main);
    // Launchers that are empty std::functions are skipped by the window's run methods.
    tools->setToolLaunchers({hooks.calculator, hooks.calendar, hooks.systemInformation});
    // Its envelope button (right and log line checked there) opens the same window as the menu.
    QObject::connect(tools, &TfrmTools::envelopeRequested, tools, [main] { openEnvelopes(main); });
    // Only a close by the user reaches closedByUser; a showing (visible true) is ignored, as is an
    // unset hook.
    QObject::connect(tools, &TfrmTools::visibilityToggledByUser, tools, [closed = hooks.closedByUser](bool visible) {
        if (!visible && closed)
            closed();
    });
    FileAreaWindow out;
    out.window = tools;
    // The lambdas capture the raw window pointer, so they are valid only while the window exists.
    out.pointAt = [tools](const QString &dir) { tools->pointAt(dir); };
    out.showBeside = [tools](const QRect &mainFrame, int topPanelHeight) { tools->showBeside(mainFrame, topPanelHeight); };
    return out;
}

} // namespace

void MaintenanceFeature::registerWith(CommandTable &table)
{
    const QString sys = QStringLiteral("系统设置");
    table.separator();
    // Each chain ends by assigning effect, so the lambda is stored on the Command that add and its
    // modifiers return.
    table.add(QStringLiteral("Act_Backup"), QStringLiteral("数据备份"), sys, QStringLiteral("系统设置-数据备份"))
        .needsRight(QStringLiteral("103"))
        .key(QKeySequence(QStringLiteral("Ctrl+B")))
        .onNavigation(sys, Art::Disk, QStringLiteral("把数据库备份到文件"))
        .effect = [](Shell &shell) { BackupWindows::openBackup(shell.windowParent()); };
    table.add(QStringLiteral("Act_Restore"), QStringLiteral("数据恢复"), sys, QStringLiteral("系统设置-数据恢复"))
        .needsRight(QStringLiteral("104"))
        .key(QKeySequence(QStringLiteral("Ctrl+R")))
        .onNavigation(sys, Art::Restore, QStringLiteral("从备份文件恢复数据库"))
        .effect = [](Shell &shell) { BackupWindows::openRestore(shell.windowParent()); };
    table.separator();
    {
        Command &c = table.add(QStringLiteral("Act_Server"), QStringLiteral("服务器设置"), sys, QStringLiteral("系统设置-服务器设置"))
                         .needsRight(QStringLiteral("107"));
        // Hidden commands are still registered with a right and an effect.
        c.hidden = true;
        c.effect = [](Shell &shell) { BackupWindows::openServerSettings(shell.windowParent()); };
    }

    // 文件管理: no right check. The log line is the menu's; the file-area window only shows its dialogs.
    const QString file = QStringLiteral("文件管理");
    table.add(QStringLiteral("Act_NewFile"), QStringLiteral("新建文件"), file, QStringLiteral("文件管理-新建文件")).effect =
        [](Shell &shell) {
            // The menu command logs the action itself, so it opens the dialog directly rather than
            // through the window's logged newFile.
            if (TfrmTools *tools = toolsOf(shell))
                tools->showNewFileDialog();
        };
    table.add(QStringLiteral("Act_CutFile"), QStringLiteral("剪切文件"), file, QStringLiteral("文件管理-剪切文件")).effect =
        [](Shell &shell) {
            // The clip mode string is what TfrmPasteFile compares against "Cut" to decide whether
            // to move the file.
            if (TfrmTools *tools = toolsOf(shell))
                tools->showPasteDialog(QStringLiteral("Cut"));
        };
    table.add(QStringLiteral("Act_CopyFile"), QStringLiteral("复制文件"), file, QStringLiteral("文件管理-复制文件")).effect =
        [](Shell &shell) {
            if (TfrmTools *tools = toolsOf(shell))
                tools->showPasteDialog(QStringLiteral("Copy"));
        };

    table.separator();
    {
        Command &c = table.add(QStringLiteral("Act_Upgrade"), QStringLiteral("软件升级..."), QStringLiteral("帮助"),
                               QStringLiteral("帮助-软件升级"));
        c.hidden = true;
        c.effect = [](Shell &shell) { TfrmUpdate1::open(shell.windowParent()); };
    }

    // The table stores the factory, not a window.
    table.windows().fileArea = makeToolsWindow;
}
