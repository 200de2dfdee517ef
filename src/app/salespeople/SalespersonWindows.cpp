/*
 * Keeps one list and one editor per main window, found again by object name among the window
 * parent's direct children. The list's editorRequested and the editor's listRequested swap which
 * of the two the shell hosts on "业务管理". The list's close request returns the shell to the schedule
 * page.
 */
#include "SalespersonWindows.h"
#include "OperaterEditor.h"
#include "OperaterList.h"

#include "shell/Shell.h"
#include "salespeople/SalespersonService.h"

namespace {
const QString kPage = QStringLiteral("业务管理");
}

SalespersonWindows &SalespersonWindows::of(Shell &shell)
{
    // Only a direct child with the name set in the constructor is found. A new instance is
    // parented to the window parent, so the next call finds it and it lives as long as that
    // parent.
    if (auto *existing =
            shell.windowParent()->findChild<SalespersonWindows *>(QStringLiteral("SalespersonWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new SalespersonWindows(shell);
}

SalespersonWindows::SalespersonWindows(Shell &shell) : QObject(shell.windowParent()), m_shell(shell)
{
    setObjectName(QStringLiteral("SalespersonWindows"));
    m_list = new TfrmOperaters(shell.windowParent());
    m_editor = new TfrmOperaterNew(shell.windowParent());
    // Both windows stay hidden until the shell hosts one of them.
    m_list->hide();
    m_editor->hide();
    connect(m_list, &TfrmOperaters::editorRequested, this, [this] { showEditor(); });
    connect(m_list, &HostedWindow::closeRequested, this, [this] {
        m_shell.setNavigationPage(kPage);
        m_shell.returnToSchedule();
    });
    connect(m_editor, &TfrmOperaterNew::listRequested, this, [this] { showList(); });
}

TfrmOperaters *SalespersonWindows::list() const { return m_list; }
TfrmOperaterNew *SalespersonWindows::editor() const { return m_editor; }

void SalespersonWindows::openList()
{
    SalespersonService::prepareList();
    m_shell.hideFileArea(true);
    m_shell.host(m_list, kPage);
    m_list->pointFiles();
}

void SalespersonWindows::showEditor()
{
    // Navigation is hidden while editing and shown again by showList. begin() runs only after the
    // editor is hosted.
    m_shell.setNavigationShown(false);
    m_shell.host(m_editor, kPage);
    m_editor->begin();
}

void SalespersonWindows::showList()
{
    m_shell.setNavigationShown(true);
    m_shell.host(m_list, kPage);
}
