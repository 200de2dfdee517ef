/*
 * Owns the customer list and editor windows and passes control between them through Host
 * callbacks. When the list asks for the editor, navigation is hidden and the editor is hosted.
 * Closing the editor brings navigation back and re-hosts the list. Closing the list returns to the
 * schedule. Each callback is checked before use, so a partly filled Host simply skips the missing
 * steps, and of() keeps one controller per shell by parenting it to the window parent and finding
 * it there again.
 */
#include "CustomerController.h"
#include "TfrmCustomerNew.h"
#include "TfrmCustomerQuery.h"
#include "TfrmCustomers.h"

#include "contacts/ContactCommands.h"
#include "customers/CustomerLists.h"
#include "shell/Shell.h"

CustomerController::CustomerController(Host host, QWidget *windowParent, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_list(new TfrmCustomers(windowParent)),
      m_editor(new TfrmCustomerNew(windowParent))
{
    // Both windows start hidden and only appear once hosted.
    m_list->hide();
    m_editor->hide();
    const QString page = QStringLiteral("业务管理");
    connect(m_list, &TfrmCustomers::editorRequested, this, [this](bool) {
        if (m_host.setNavigationShown)
            m_host.setNavigationShown(false);
        if (m_host.host)
            m_host.host(m_editor);
        // The editor is hosted before begin is called on it.
        m_editor->begin();
    });
    connect(m_list, &HostedWindow::closeRequested, this, [this] {
        if (m_host.setNavigationShown)
            m_host.setNavigationShown(true);
        if (m_host.returnToSchedule)
            m_host.returnToSchedule();
    });
    connect(m_editor, &HostedWindow::closeRequested, this, [this] {
        if (m_host.setNavigationShown)
            m_host.setNavigationShown(true);
        if (m_host.host)
            m_host.host(m_list);
    });
}

namespace {
// The contact editor's "查询..." opens the customer picker for contacts; installed with the
// program (this file is linked in through its feature's command registration).
const bool kContactPickerInstalled = [] {
    // Each call opens a modal contact picker that exists only for the length of exec; its result
    // is ignored.
    ContactCommands::setCustomerPicker([](QWidget *parent) {
        TfrmCustomerQuery picker(CustomerPick::Picker::Contact, parent);
        picker.exec();
    });
    return true;
}();
} // namespace

CustomerController &CustomerController::of(Shell &shell)
{
    QWidget *main = shell.windowParent();
    // Only direct children of the window parent are searched, which is where the controller made
    // below is parented.
    if (auto *c = main->findChild<CustomerController *>(QString(), Qt::FindDirectChildrenOnly))
        return *c;
    Shell *w = &shell;
    Host host;
    host.host = [w](HostedWindow *window) { w->host(window, QStringLiteral("业务管理")); };
    host.setNavigationShown = [w](bool shown) { w->setNavigationShown(shown); };
    host.returnToSchedule = [w] {
        w->setNavigationPage(QStringLiteral("业务管理"));
        w->returnToSchedule();
    };
    host.hideFileArea = [w] { w->hideFileArea(true); };
    // The main window becomes the parent and owner of the new controller, so the lookup above
    // finds it on every later call.
    return *new CustomerController(host, main, main);
}

void CustomerController::openList()
{
    // The list is prepared before it is hosted, and the file area is pointed at the current record
    // only after the list is shown.
    CustomerLists::prepareCustomerList();
    if (m_host.hideFileArea)
        m_host.hideFileArea();
    if (m_host.host)
        m_host.host(m_list);
    CustomerLists::pointFileAreaAtCurrent(m_list->records());
}
