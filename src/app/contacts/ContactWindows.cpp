/*
 * Keeps one contact list and one contact editor per main window, found again by object name among
 * the window parent's direct children. Both are created hidden on the first of() and hosted in the
 * shell's work area under 业务管理 on request. The editor hides navigation, the list shows it again,
 * and closing the list returns to the schedule.
 */
#include "ContactWindows.h"
#include "ContactCommands.h"
#include "LinkmanEditor.h"
#include "LinkmanList.h"

#include "contacts/ContactService.h"
#include "shell/Shell.h"

namespace {
const QString kPage = QStringLiteral("业务管理");
}

ContactWindows &ContactWindows::of(Shell &shell)
{
    // Only a direct child with this object name counts, so later calls reuse the first instance.
    if (auto *existing = shell.windowParent()->findChild<ContactWindows *>(QStringLiteral("ContactWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    // Parented to the window parent, so it lives and dies with that window.
    return *new ContactWindows(shell);
}

ContactWindows::ContactWindows(Shell &shell) : QObject(shell.windowParent()), m_shell(shell)
{
    setObjectName(QStringLiteral("ContactWindows"));
    m_list = new TfrmLinkman(shell.windowParent());
    m_editor = new TfrmLinkmanNew(shell.windowParent());
    m_list->hide();
    m_editor->hide();
    connect(m_list, &TfrmLinkman::editorRequested, this, [this] { showEditor(); });
    connect(m_list, &HostedWindow::closeRequested, this, [this] {
        m_shell.setNavigationPage(kPage);
        m_shell.returnToSchedule();
    });
    connect(m_editor, &TfrmLinkmanNew::listRequested, this, [this] { showList(); });
    connect(m_editor, &HostedWindow::closeRequested, this, [this] { showList(); });
}

TfrmLinkman *ContactWindows::list() const { return m_list; }
TfrmLinkmanNew *ContactWindows::editor() const { return m_editor; }

void ContactWindows::openList()
{
    RecordSet *contacts = ContactService::prepareContactList();
    m_shell.hideFileArea(true);
    m_shell.host(m_list, kPage);
    ContactCommands::pointFiles(contacts);
}

void ContactWindows::showEditor()
{
    m_shell.setNavigationShown(false);
    m_shell.host(m_editor, kPage);
    m_editor->focusCode();
}

void ContactWindows::showList()
{
    m_shell.setNavigationShown(true);
    m_shell.host(m_list, kPage);
}
