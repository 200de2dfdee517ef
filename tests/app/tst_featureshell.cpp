// QXR_BOTH_ENGINES
#include "TestEnv.h"

#include "Prompter.h"
#include "contacts/ContactWindows.h"
#include "contacts/LinkmanEditor.h"
#include "contacts/LinkmanList.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "security/CurrentRights.h"
#include "session/Session.h"
#include "shell/CommandTable.h"
#include "shell/HostedWindow.h"
#include "shell/Shell.h"

#include <QMainWindow>
#include <QtTest>

namespace {

// A shell without a main window: it shows hosted panels in a plain widget and writes down every
// request, so a feature's windows can be driven and their requests to the shell read back.
class StubShell : public Shell
{
public:
    QStringList calls;
    bool navigationShown = true;

    QWidget *windowParent() override { return &m_top; }
    QWidget *workArea() const override { return m_area; }
    void host(HostedWindow *window, const QString &navigationPage) override
    {
        calls << QStringLiteral("host %1 %2").arg(window->objectName(), navigationPage).trimmed();
        for (HostedWindow *other : m_top.findChildren<HostedWindow *>())
            if (other != window && other->contentPanel()->parentWidget() == m_area)
                HidePanel(other->contentPanel());
        ShowPanel(window->contentPanel(), m_area);
    }
    void returnToSchedule() override { calls << QStringLiteral("schedule"); }
    void setNavigationPage(const QString &page) override { calls << QStringLiteral("page ") + page; }
    bool isNavigationShown() const override { return navigationShown; }
    void setNavigationShown(bool shown) override
    {
        navigationShown = shown;
        calls << (shown ? QStringLiteral("navigation shown") : QStringLiteral("navigation hidden"));
    }
    void pointFileArea(const QString &dir) override { calls << QStringLiteral("point ") + dir; }
    void showFileAreaUnlessClosed() override { calls << QStringLiteral("file area shown"); }
    void hideFileArea(bool untick) override
    {
        calls << (untick ? QStringLiteral("file area hidden, unticked") : QStringLiteral("file area hidden"));
    }
    QString statusText(int) const override { return {}; }
    void refreshEnabling() override { calls << QStringLiteral("enabling"); }

    QStringList takeCalls() { return std::exchange(calls, {}); }

private:
    QWidget m_top;
    QWidget *m_area = new QWidget(&m_top);
};

void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

QStringList codes(RecordSet *rs)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("LinkmanID")).toString();
    return out;
}

} // namespace

// A feature's windows are built and driven against a stub shell: no main window is made, and
// every request they make of the shell is the one the main window would have carried out.
class TestFeatureShell : public QObject
{
    Q_OBJECT
private slots:
    void contactWindowsWithoutMainWindow();
    void registeredCommandRunsAgainstTheStub();
};

void TestFeatureShell::contactWindowsWithoutMainWindow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C1', '东方贸易')"));
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, SUser) VALUES ('L1', 'C1', '张三', 'Admin')"));
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, SUser) VALUES ('L2', 'C1', '李四', 'Admin')"));
    Session::setCurrentUserId(QStringLiteral("Admin"));
    CurrentRights::instance().refresh();
    ScriptedPrompter prompter;

    StubShell shell;
    ContactWindows &w = ContactWindows::of(shell);
    QCOMPARE(&ContactWindows::of(shell), &w); // one per shell
    QCOMPARE(w.list()->parent(), shell.windowParent());
    QCOMPARE(w.editor()->parent(), shell.windowParent());

    w.openList();
    QCOMPARE(shell.takeCalls(), (QStringList{"file area hidden, unticked", "host frmLinkman 业务管理"}));
    QCOMPARE(w.list()->contentPanel()->parentWidget(), shell.workArea());
    QCOMPARE(codes(w.list()->contacts()), (QStringList{"L1", "L2"}));

    // "修改": the editor takes the work area with the navigation column hidden; its "关闭"
    // brings the list and the column back.
    QVERIFY(w.list()->commands()->run(QStringLiteral("修改")));
    QCOMPARE(shell.takeCalls(), (QStringList{"navigation hidden", "host frmLinkmanNew 业务管理"}));
    QVERIFY(!shell.isNavigationShown());
    QVERIFY(w.editor()->contentPanel()->isVisibleTo(shell.windowParent()));
    QVERIFY(!w.list()->contentPanel()->isVisibleTo(shell.windowParent()));
    QVERIFY(w.editor()->commands()->run(QStringLiteral("关闭")));
    QCOMPARE(shell.takeCalls(), (QStringList{"navigation shown", "host frmLinkman 业务管理"}));
    QVERIFY(w.list()->contentPanel()->isVisibleTo(shell.windowParent()));

    // The list's "关闭" hands the work area back to the shell's schedule.
    QVERIFY(w.list()->commands()->run(QStringLiteral("关闭")));
    QCOMPARE(shell.takeCalls(), (QStringList{"page 业务管理", "schedule"}));
    QVERIFY(prompter.messages().isEmpty());

    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QMainWindow *>(top), qPrintable(top->objectName()));
}

// The command the contacts feature registered, run on the stub: its effect needs nothing of
// the main window.
void TestFeatureShell::registeredCommandRunsAgainstTheStub()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Session::setCurrentUserId(QStringLiteral("Admin"));
    CurrentRights::instance().refresh();
    ScriptedPrompter prompter;

    const MainCommands::Command *command = MainCommands::find(QStringLiteral("Act_Linkman"));
    QVERIFY(command && command->effect);
    QCOMPARE(command->logText, QStringLiteral("客户业务管理-联系人资料"));
    QCOMPARE(command->right, QStringLiteral("302"));

    StubShell shell;
    command->effect(shell);
    QCOMPARE(shell.takeCalls(), (QStringList{"file area hidden, unticked", "host frmLinkman 业务管理"}));
    QCOMPARE(ContactWindows::of(shell).list()->contentPanel()->parentWidget(), shell.workArea());
    QVERIFY(prompter.messages().isEmpty());
}

QTEST_MAIN(TestFeatureShell)
#include "tst_featureshell.moc"
