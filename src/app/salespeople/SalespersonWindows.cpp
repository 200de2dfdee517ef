#include "SalespersonWindows.h"
#include "OperaterEditor.h"
#include "OperaterList.h"

#include "main/MainWindow.h"
#include "salespeople/SalespersonService.h"

namespace {
const QString kPage = QStringLiteral("业务管理");
}

SalespersonWindows &SalespersonWindows::of(TfrmMain &main)
{
    if (auto *existing =
            main.findChild<SalespersonWindows *>(QStringLiteral("SalespersonWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new SalespersonWindows(main);
}

SalespersonWindows::SalespersonWindows(TfrmMain &main) : QObject(&main), m_main(main)
{
    setObjectName(QStringLiteral("SalespersonWindows"));
    m_list = new TfrmOperaters(&main);
    m_editor = new TfrmOperaterNew(&main);
    m_list->hide();
    m_editor->hide();
    connect(m_list, &TfrmOperaters::editorRequested, this, [this] { showEditor(); });
    connect(m_list, &HostedWindow::closeRequested, this, [this] {
        m_main.setNavigationPage(kPage);
        m_main.returnToSchedule();
    });
    connect(m_editor, &TfrmOperaterNew::listRequested, this, [this] { showList(); });
}

TfrmOperaters *SalespersonWindows::list() const { return m_list; }
TfrmOperaterNew *SalespersonWindows::editor() const { return m_editor; }

void SalespersonWindows::openList()
{
    SalespersonService::prepareList();
    m_main.hideFileArea(true);
    m_main.host(m_list, kPage);
    m_list->pointFiles();
}

void SalespersonWindows::showEditor()
{
    if (m_main.isNavigationShown())
        m_main.toggleNavigationFromMenu();
    m_main.host(m_editor, kPage);
    m_editor->begin();
}

void SalespersonWindows::showList()
{
    if (!m_main.isNavigationShown())
        m_main.toggleNavigationFromMenu();
    m_main.host(m_list, kPage);
}
