// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "Prompter.h"
#include "customers/CustomerController.h"
#include "customers/CustomerForm.h"
#include "customers/TfrmCustomerNew.h"
#include "customers/TfrmCustomerNew1.h"
#include "customers/TfrmCustomers.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "duplicates/DuplicatePrompt.h"
#include "duplicates/TfrmDuplicates.h"
#include "form/CommandBar.h"
#include "form/DateEdit.h"
#include "form/RecordForm.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// exec discards the query, and count reads the first value of a scalar query as an int.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
int count(const QString &sql) { return Sql::scalar(sql).toInt(); }

// Adds one entry to each reference list. fill picks these same names in the combo boxes, and
// findText in enter must find them or the check fails.
void seedReferenceLists()
{
    exec(QStringLiteral("INSERT INTO tblVocation (VocationId, VocationName) VALUES ('V1', '制造业')"));
    exec(QStringLiteral("INSERT INTO tblCustOrigin (OriginID, OriginName) VALUES ('O1', '展会')"));
    exec(QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('L1', '重要')"));
    exec(QStringLiteral("INSERT INTO tblCustState (StateID, StateName) VALUES ('S1', '正常')"));
}

// Sets the session user and rebuilds the cached rights. It must be called again after tblUserRight
// changes before any new window can see the change.
void login(const QString &id)
{
    Session::setCurrentUserId(id);
    CurrentRights::instance().refresh();
}

// Stores only the code, name, owner and telephone. With no telephone argument, the default empty
// QString is bound.
void addCustomer(const QString &id, const QString &name, const QString &owner, const QString &telephone = QString())
{
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser, Telephone) VALUES (:id, :name, :owner, :tel)"),
         {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("owner"), owner},
          {QStringLiteral("tel"), telephone}});
}

// Finds the widget that takes focus for the column and sets the value according to its type. A
// combo box is set by its shown text, which must exist. A DateEdit is set from an ISO date. A line
// edit gets select-all and then insert, so the new text replaces the old as typing would. Widgets
// of any other type are left as they are.
void enter(CustomerForm *f, const QString &column, const QString &value)
{
    QWidget *w = f->form()->input(column)->focusTarget();
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        const int i = combo->findText(value);
        QVERIFY2(i >= 0, qPrintable(value));
        combo->setCurrentIndex(i);
    } else if (auto *date = qobject_cast<DateEdit *>(w)) {
        date->setDate(QDate::fromString(value, Qt::ISODate));
    } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->setFocus();
        line->selectAll();
        line->insert(value);
    }
}

// Only the code, name and telephone differ from row to row. The reference fields and creation date
// are always the seeded entries.
void fill(CustomerForm *f, const QString &code, const QString &name, const QString &telephone)
{
    enter(f, QStringLiteral("CustId"), code);
    enter(f, QStringLiteral("CustName"), name);
    enter(f, QStringLiteral("Telephone"), telephone);
    enter(f, QStringLiteral("VocationID"), QStringLiteral("制造业"));
    enter(f, QStringLiteral("OriginID"), QStringLiteral("展会"));
    enter(f, QStringLiteral("LevelID"), QStringLiteral("重要"));
    enter(f, QStringLiteral("StateId"), QStringLiteral("正常"));
    enter(f, QStringLiteral("CreateDate"), QStringLiteral("2024-03-01"));
}

// Answers the modal windows that come up, in order, each by its object name.
class ModalScript
{
public:
    using Step = std::function<void(QWidget *)>;
    // Steps run in the order they were added.
    void then(const QString &objectName, Step step) { m_steps << qMakePair(objectName, std::move(step)); }
    // Counts the steps that have been started, not the ones that have finished.
    int done() const { return m_done; }

    ModalScript()
    {
        // Polls every 10 ms. Only the step at m_done can run, and only when the visible active
        // modal window carries its object name. Any other modal window is left alone.
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (m_done >= m_steps.size() || !modal || !modal->isVisible() || modal->objectName() != m_steps.at(m_done).first)
                return;
            // Run outside this timer's handler: a step that opens a window of its own runs a
            // nested loop in which this timer must still fire (Qt never re-enters a timer).
            const Step step = m_steps.at(m_done++).second;
            // Uses the modal window as the context, so the step is dropped if that window is
            // destroyed before the zero-delay timer fires.
            QTimer::singleShot(0, modal, [step, modal] { step(modal); });
        });
        m_timer.start();
    }

private:
    QList<QPair<QString, Step>> m_steps;
    int m_done = 0;
    // The timer lives as long as the script; it stops when the script goes out of scope at the end
    // of the test.
    QTimer m_timer;
};

// Collects the text of column c in every row; it reads the codes listed in the duplicate prompt.
QStringList column(QTableWidget *t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, c)->text();
    return out;
}

// area is declared before controller, so the controller is destroyed first while its host area
// still exists.
struct Fixture {
    QWidget area;
    std::unique_ptr<CustomerController> controller;
    Fixture()
    {
        CustomerController::Host host;
        // Hides whichever of the list and the editor is not being hosted, then shows the requested
        // one inside area. Only one of them is ever on screen.
        host.host = [this](HostedWindow *w) {
            for (HostedWindow *o : {static_cast<HostedWindow *>(controller->list()), static_cast<HostedWindow *>(controller->editor())})
                if (o != w)
                    HidePanel(o->contentPanel());
            ShowPanel(w->contentPanel(), &area);
        };
        host.setNavigationShown = [](bool) {};
        host.returnToSchedule = [] {};
        controller = std::make_unique<CustomerController>(host, &area);
        area.resize(1000, 720);
        area.show();
        // Opens the list last, after the host callbacks and the area are ready.
        controller->openList();
    }
};

} // namespace

class TestDuplicateWindows : public QObject
{
    Q_OBJECT
private slots:
    // Clears the session before each test and each data row. Each test builds its own TestEnv.
    void init() { Session::reset(); }
    void newCustomerAsksFirst_data();
    void newCustomerAsksFirst();
    void changedCustomerIsNotAsked();
    void windowListsAndMerges();
};

// quick picks the standalone quick dialog instead of the editor inside Fixture. listed holds the
// codes the duplicate prompt must show, and stored tells whether NEW1 must end up saved.
void TestDuplicateWindows::newCustomerAsksFirst_data()
{
    QTest::addColumn<bool>("quick");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<QString>("answer"); // what is pressed in the question; empty: no question
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("stored");
    const QStringList both{QStringLiteral("OLD1"), QStringLiteral("OLD2")};
    QTest::newRow("editor, cancel keeps it pending") << false << "星光贸易" << "" << "取消" << QStringList{"OLD1"} << false;
    QTest::newRow("editor, save anyway") << false << "星光贸易" << "" << "仍然保存" << QStringList{"OLD1"} << true;
    QTest::newRow("editor, open then cancel") << false << "星光贸易" << "" << "打开" << QStringList{"OLD1"} << false;
    // The name brings up OLD1, and the number, written here in another form, brings up OLD2, so
    // both are listed.
    QTest::newRow("editor, name and number") << false << "星光贸易" << "+86 21 5555 0000" << "取消" << both << false;
    QTest::newRow("editor, nothing alike") << false << "月亮食品" << "020-12345678" << "" << QStringList() << true;
    QTest::newRow("quick editor, cancel") << true << "星光贸易有限公司" << "" << "取消" << QStringList{"OLD1"} << false;
    QTest::newRow("quick editor, save anyway") << true << "" << "021-55550000" << "仍然保存" << QStringList{"OLD2"} << true;
}

void TestDuplicateWindows::newCustomerAsksFirst()
{
    QFETCH(bool, quick);
    QFETCH(QString, name);
    QFETCH(QString, telephone);
    QFETCH(QString, answer);
    QFETCH(QStringList, listed);
    QFETCH(bool, stored);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    addCustomer(QStringLiteral("OLD1"), QStringLiteral("上海星光贸易有限公司"), QStringLiteral("Admin"));
    addCustomer(QStringLiteral("OLD2"), QStringLiteral("别家"), QStringLiteral("Admin"), QStringLiteral("021-55550000"));
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;

    std::unique_ptr<Fixture> fx;
    std::unique_ptr<TfrmCustomerNew1> dialog;
    CustomerForm *form = nullptr;
    CommandBar *bar = nullptr;
    if (quick) {
        // The quick path opens the tblCustomers2 set of the DataModule before it builds
        // TfrmCustomerNew1.
        DataModule::instance().set(QStringLiteral("tblCustomers2"))->open();
        dialog = std::make_unique<TfrmCustomerNew1>();
        dialog->show();
        form = dialog->customerForm();
        bar = dialog->commands();
    } else {
        fx = std::make_unique<Fixture>();
        form = fx->controller->editor()->customerForm();
        bar = fx->controller->editor()->commands();
        // The editor path starts a new record with the list's 新增 command; the quick path uses 新增
        // on the dialog's own bar below.
        QVERIFY(fx->controller->list()->commands()->run(QStringLiteral("新增")));
    }
    if (quick)
        QVERIFY(bar->run(QStringLiteral("新增")));
    // The quick editor's row must have a name; its duplicate is found by the number alone.
    fill(form, QStringLiteral("NEW1"), name.isEmpty() ? QStringLiteral("全新名称") : name, telephone);

    ModalScript script;
    QStringList shown;
    QString opened;
    // 打开 needs two steps: the prompt, and then the existing customer's window that it opens.
    const bool open = answer == QStringLiteral("打开");
    if (!answer.isEmpty()) {
        script.then(QStringLiteral("frmDuplicatePrompt"), [&](QWidget *w) {
            auto *prompt = qobject_cast<TfrmDuplicatePrompt *>(w);
            shown = column(prompt->table(), 0);
            if (open) {
                prompt->openButton()->click();
                prompt->cancelButton()->click(); // after the customer's window has closed
            } else if (answer == QStringLiteral("仍然保存")) {
                prompt->saveButton()->click();
            } else {
                prompt->cancelButton()->click();
            }
        });
        if (open)
            script.then(QStringLiteral("frmDuplicateCustomer"), [&](QWidget *w) {
                const auto edits = w->findChildren<QLineEdit *>();
                for (QLineEdit *e : edits)
                    if (e->text() == QLatin1String("OLD1"))
                        opened = e->text();
                QVERIFY(edits.size() > 1);
                for (QLineEdit *e : edits)
                    QVERIFY(e->isReadOnly());
                qobject_cast<QDialog *>(w)->accept();
            });
    }

    // 保存 does not return while modal windows are up. ModalScript answers them from its timer
    // during those nested loops.
    QVERIFY(bar->run(QStringLiteral("保存")));
    // For example, the 打开 row expects 2 steps, a row with a plain answer expects 1, and "nothing
    // alike" expects 0.
    QCOMPARE(script.done(), answer.isEmpty() ? 0 : (open ? 2 : 1));
    QCOMPARE(shown, listed);
    QCOMPARE(opened, open ? QStringLiteral("OLD1") : QString());
    // No row shows any message through the prompter; every outcome comes from the duplicate prompt
    // alone.
    QVERIFY(prompter.texts().isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE CustId = 'NEW1'")), stored ? 1 : 0);
    RecordSet *records = form->records();
    if (stored) {
        QCOMPARE(records->state(), RecordSet::State::Browse);
        // The owner was never entered, so SUser comes from the logged-in user.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT SUser FROM tblCustomers WHERE CustId = 'NEW1'")).toString(), QStringLiteral("Admin"));
        // Its keys are there at once: the next new customer of that name finds it.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM qxrDupKey WHERE CustID = 'NEW1'")) > 0, true);
        // After saving, no entries remain in qxrDupDirty.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM qxrDupDirty")), 0);
    } else {
        // Cancelled: the new customer stays pending, as typed, and no folder was made for it.
        QCOMPARE(records->state(), RecordSet::State::Insert);
        QCOMPARE(form->form()->input(QStringLiteral("CustName"))->shownText(), name.isEmpty() ? QStringLiteral("全新名称") : name);
        QVERIFY(!QDir(Session::filesDir() + QStringLiteral("NEW1")).exists());
    }
}

// Editing an existing customer whose name resembles another one must save without a duplicate
// question. The script would reject a prompt if one appeared, and done() == 0 proves that none
// did.
void TestDuplicateWindows::changedCustomerIsNotAsked()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seedReferenceLists();
    addCustomer(QStringLiteral("OLD1"), QStringLiteral("星光贸易"), QStringLiteral("Admin"));
    // OLD2 is inserted with every reference field and a creation date, unlike the rows made by
    // addCustomer.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser, VocationID, OriginID, LevelID, StateId, CreateDate) "
                        "VALUES ('OLD2', '星光贸易有限公司', 'Admin', 'V1', 'O1', 'L1', 'S1', '2024-01-01')"));
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    Fixture fx;
    RecordSet *customers = fx.controller->list()->records();
    QVERIFY(customers->locate(QStringLiteral("CustId"), QStringLiteral("OLD2")));
    QVERIFY(fx.controller->list()->commands()->run(QStringLiteral("修改")));
    ModalScript script;
    script.then(QStringLiteral("frmDuplicatePrompt"), [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    enter(fx.controller->editor()->customerForm(), QStringLiteral("City"), QStringLiteral("上海"));
    QVERIFY(fx.controller->editor()->commands()->run(QStringLiteral("保存")));
    QCOMPARE(script.done(), 0);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT City FROM tblCustomers WHERE CustId = 'OLD2'")).toString(), QStringLiteral("上海"));
}

// A and B have similar names and form one group of two, and C stands alone. Merging B into A moves
// B's contact L1 to A and deletes B.
void TestDuplicateWindows::windowListsAndMerges()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addCustomer(QStringLiteral("A"), QStringLiteral("星光贸易有限公司"), QStringLiteral("Admin"));
    addCustomer(QStringLiteral("B"), QStringLiteral("星光贸易"), QStringLiteral("Admin"));
    addCustomer(QStringLiteral("C"), QStringLiteral("独一家"), QStringLiteral("Admin"));
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name) VALUES ('L1', 'B', '张三')"));
    login(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    TfrmDuplicates w;
    w.reload();
    QCOMPARE(w.groups().size(), 1);
    QCOMPARE(w.tree()->topLevelItemCount(), 1);
    QCOMPARE(w.tree()->topLevelItem(0)->childCount(), 2);
    QVERIFY(w.mergeButton()->isEnabled());

    // Cancel on the question changes nothing.
    prompter.answer(QMessageBox::Cancel);
    QVERIFY(!w.mergeCustomers(QStringLiteral("A"), QStringLiteral("B")));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")), 3);

    prompter.clear();
    prompter.answer(QMessageBox::Ok);
    QVERIFY(w.mergeCustomers(QStringLiteral("A"), QStringLiteral("B")));
    // The first message is the question, with Cancel as its default button; the second reports
    // completion.
    QCOMPARE(prompter.messages().size(), 2);
    QCOMPARE(prompter.messages().at(0).defaultButton, QMessageBox::Cancel);
    QCOMPARE(prompter.lastText(), QStringLiteral("客户合并完成！"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblLinkmans WHERE CustID = 'A'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE CustId = 'B'")), 0);
    QCOMPARE(w.tree()->topLevelItemCount(), 0);

    // Without the delete right of the customer records: the command is greyed and refused.
    exec(QStringLiteral("UPDATE tblUserRight SET %1 = %2 WHERE UserID = 'Admin' AND RightID = '301'")
             .arg(Database::dialect().ident(QStringLiteral("Delete")), Database::dialect().boolLiteral(false)));
    addCustomer(QStringLiteral("D"), QStringLiteral("独一家有限公司"), QStringLiteral("Admin"));
    login(QStringLiteral("Admin"));
    TfrmDuplicates again;
    again.reload();
    QVERIFY(!again.mergeButton()->isEnabled());
    prompter.clear();
    // C and D form a new group, yet the merge is refused with a message and D remains.
    QVERIFY(!again.mergeCustomers(QStringLiteral("C"), QStringLiteral("D")));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("对不起，您没有删除客户资料的权限，不能合并客户！")});
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE CustId = 'D'")), 1);
}

QTEST_MAIN(TestDuplicateWindows)
#include "tst_duplicatewindows.moc"
