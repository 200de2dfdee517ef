/*
 * Keeps the operation list and main editor of one shell as a single OperationWindows object, found
 * by its object name among the window parent's direct children or made on first use. The list and
 * editor are created hidden under the window parent; the object wires the list's editorRequested()
 * to hosting the editor with the navigation hidden, the editor's listRequested() back to the list,
 * the list's close to the schedule, and "查询" to the query window. A static initializer also gives
 * CustomerActions the customer-scoped editor.
 */
#include "OperationWindows.h"
#include "OperateEditor.h"
#include "OperateList.h"
#include "OperateQuery.h"

#include "form/CommandBar.h"

#include "customers/CustomerActions.h"
#include "db/RecordSet.h"
#include "shell/Shell.h"
#include "operations/OperationRules.h"

namespace {
const QString kPage = QStringLiteral("业务管理");

// The customer editor's operation tab opens the customer-scoped editor; installed with the
// program (this file is linked in through its feature's command registration).
const bool kScopedEditorInstalled = [] {
    CustomerActions::setOperationWindow([](QWidget *parent) {
        TfrmOperateNew1 editor(parent);
        editor.exec();
    });
    return true;
}();
} // namespace

OperationWindows &OperationWindows::of(Shell &shell)
{
    // The lookup depends on the object name set in the constructor; a new instance is parented to
    // the window parent, which then owns it.
    if (auto *existing = shell.windowParent()->findChild<OperationWindows *>(QStringLiteral("OperationWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new OperationWindows(shell);
}

OperationWindows::OperationWindows(Shell &shell) : QObject(shell.windowParent()), m_shell(shell)
{
    setObjectName(QStringLiteral("OperationWindows"));
    m_list = new TfrmOperates(shell.windowParent());
    m_editor = new TfrmOperateNew(shell.windowParent());
    m_list->hide();
    m_editor->hide();
    connect(m_list, &TfrmOperates::editorRequested, this, [this] { showEditor(); });
    connect(m_list, &HostedWindow::closeRequested, this, [this] {
        m_shell.setNavigationPage(kPage);
        m_shell.returnToSchedule();
    });
    connect(m_editor, &TfrmOperateNew::listRequested, this, [this] { showList(); });
    // With m_list as context, the connection ends when the list is destroyed.
    connect(m_list, &TfrmOperates::queryRequested, m_list, [list = m_list.data()] { TfrmOperateQuery1::open(list); });
    // Needed after the connect above: the "查询" predicate asks whether queryRequested has a
    // receiver, so the enabling must be evaluated again.
    m_list->commands()->updateEnabled(); // "查询" is offered once its window is connected
}

TfrmOperates *OperationWindows::list() const { return m_list; }
TfrmOperateNew *OperationWindows::editor() const { return m_editor; }

void OperationWindows::openList()
{
    OperationRules::prepareList();
    m_shell.hideFileArea(true);
    m_shell.host(m_list, kPage);
    // The files are pointed only when the list has rows.
    if (!m_list->operations()->isEmpty())
        m_list->pointFiles();
}

void OperationWindows::showEditor()
{
    m_shell.setNavigationShown(false);
    m_shell.host(m_editor, kPage);
    // begin() is called after hosting, so the editor starts its work once it is the shown window.
    m_editor->begin();
}

void OperationWindows::showList()
{
    m_shell.setNavigationShown(true);
    m_shell.host(m_list, kPage);
}
