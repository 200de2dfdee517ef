#include "ContactWindows.h"
#include "ContactCommands.h"
#include "LinkmanEditor.h"
#include "LinkmanList.h"

#include "contacts/ContactService.h"
#include "main/MainWindow.h"

namespace {
const QString kPage = QStringLiteral("业务管理");
}

ContactWindows &ContactWindows::of(TfrmMain &main)
{
    if (auto *existing = main.findChild<ContactWindows *>(QStringLiteral("ContactWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new ContactWindows(main);
}

ContactWindows::ContactWindows(TfrmMain &main) : QObject(&main), m_main(main)
{
    setObjectName(QStringLiteral("ContactWindows"));
    m_list = new TfrmLinkman(&main);
    m_editor = new TfrmLinkmanNew(&main);
    m_list->hide();
    m_editor->hide();
    connect(m_list, &TfrmLinkman::editorRequested, this, [this] { showEditor(); });
    connect(m_list, &HostedWindow::closeRequested, this, [this] {
        m_main.setNavigationPage(kPage);
        m_main.returnToSchedule();
    });
    connect(m_editor, &TfrmLinkmanNew::listRequested, this, [this] { showList(); });
    connect(m_editor, &HostedWindow::closeRequested, this, [this] { showList(); });
}

TfrmLinkman *ContactWindows::list() const { return m_list; }
TfrmLinkmanNew *ContactWindows::editor() const { return m_editor; }

void ContactWindows::openList()
{
    RecordSet *contacts = ContactService::prepareContactList();
    m_main.hideFileArea(true);
    m_main.host(m_list, kPage);
    ContactCommands::pointFiles(contacts);
}

void ContactWindows::showEditor()
{
    if (m_main.isNavigationShown())
        m_main.toggleNavigationFromMenu();
    m_main.host(m_editor, kPage);
    m_editor->focusCode();
}

void ContactWindows::showList()
{
    if (!m_main.isNavigationShown())
        m_main.toggleNavigationFromMenu();
    m_main.host(m_list, kPage);
}
