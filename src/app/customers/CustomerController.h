#pragma once
#include <QObject>
#include <functional>

class HostedWindow;
class TfrmCustomerNew;
class TfrmCustomers;
class Shell;

// The customer list and editor in the main window's work area: the "客户资料" command's
// preparation, the hand-over between list and editor, and "关闭" back to the schedule.
class CustomerController : public QObject
{
    Q_OBJECT
public:
    // What the controller needs of the host window.
    struct Host {
        std::function<void(HostedWindow *)> host;       // show this panel, hide the others
        std::function<void(bool)> setNavigationShown;    // with the "系统导航" tick
        std::function<void()> returnToSchedule;
        std::function<void()> hideFileArea;              // and untick "文件管理及工具栏"
    };

    CustomerController(Host host, QWidget *windowParent, QObject *parent = nullptr);

    // The one controller of a main window, made on first use.
    static CustomerController &of(Shell &shell);

    // The "客户资料" command after its log line.
    void openList();

    TfrmCustomers *list() const { return m_list; }
    TfrmCustomerNew *editor() const { return m_editor; }

private:
    Host m_host;
    TfrmCustomers *m_list;
    TfrmCustomerNew *m_editor;
};
