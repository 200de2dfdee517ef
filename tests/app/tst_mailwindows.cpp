// QXR_BOTH_ENGINES
// The mass-mail window with its content and server dialogs over a fake SMTP wire, and the
// envelope window's previews over the address query.
#include "TestEnv.h"

#include "Prompter.h"
#include "contacts/LinkmanQuery.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "mail/EnvelopeWindow.h"
#include "mail/MailWindow.h"
#include "main/MainWindow.h"
#include "report/TfrmReport.h"
#include "security/CurrentRights.h"
#include "security/UserInfoDialog.h"
#include "session/Session.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

namespace {

// Runs a statement with named parameters through Sql::exec and drops the returned query; callers
// that need rows, like logLines, call Sql::exec themselves.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// Inserts one contact row. The email is a QVariant so a caller can pass a null value, which seed
// uses to give L2 no address at all.
void addContact(const QString &id, const QString &cust, const QString &name, const QVariant &email)
{
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, Email) VALUES (:l, :c, :n, :e)"),
         {{QStringLiteral("l"), id}, {QStringLiteral("c"), cust}, {QStringLiteral("n"), name},
          {QStringLiteral("e"), email}});
}

// L2 has no address; L4's customer does not exist.
void seed()
{
    // C1 gets a post code and an address so the envelope preview has something to print for 张三; C2
    // carries only a name.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, PostCode, Address) "
                        "VALUES ('C1', '东方贸易', '100001', '长安街1号')"));
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C2', '西山公司')"));
    addContact(QStringLiteral("L1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("zhang@x.cn"));
    // A null QString variant stores SQL NULL, not an empty string; listButtons still expects this
    // contact to become an empty pending entry.
    addContact(QStringLiteral("L2"), QStringLiteral("C1"), QStringLiteral("李四"), QVariant(QMetaType(QMetaType::QString)));
    addContact(QStringLiteral("L3"), QStringLiteral("C2"), QStringLiteral("王五"), QStringLiteral("wang@x.cn"));
    // C9 has no customer row, so L4 checks that the contact list keeps contacts whose customer is
    // missing: the open test expects all four names.
    addContact(QStringLiteral("L4"), QStringLiteral("C9"), QStringLiteral("赵六"), QStringLiteral("zhao@x.cn"));
    // The login and rights refresh come after the inserts; windows read rights from CurrentRights,
    // and the export test relies on Admin holding every flag.
    Session::setCurrentUserId(QStringLiteral("Admin"));
    CurrentRights::instance().refresh();
}

QStringList logLines()
{
    QStringList out;
    // Rows come back in LogID order, so the last element is the newest entry and tests compare the
    // tail of this list.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Reads the Name column row by row in the set's current order, so a comparison checks order as
// well as membership.
QStringList names(RecordSet *rs)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("Name")).toString();
    return out;
}

// The address query narrowed as its window does it.
void queryAddresses(int condition, const QString &text)
{
    // Drives the query dialog without showing it. As the tests use it, index 1 narrows by customer
    // name ("东方" keeps L1 and L2) and index 2 by contact name ("张" keeps 张三).
    TfrmLinkmanQuery query;
    query.conditionBox()->setCurrentIndex(condition);
    query.textInput()->setText(text);
    // confirm must succeed; the narrowed result lands in a shared data module set (qryLinkmans3 in
    // the first test) that later windows may read.
    QVERIFY(query.confirm());
}

// Every dialog the windows open is recorded by its object name and handed to `answer`.
struct Dialogs {
    // Holds class names from metaObject()->className(), such as "TfrmMailMemo", in the order the
    // windows opened them, including dialogs opened from inside another dialog's answer.
    QStringList opened;
    // May stay empty, in which case dialogs are only recorded; tests assign it after construction,
    // and the runner reads it at call time.
    std::function<void(QDialog *)> answer;
    Dialogs()
    {
        // The lambda captures this, so a Dialogs object must outlive every window run that can
        // open a dialog. Whatever answer does to the dialog's widgets is all the window gets back.
        auto run = [this](QDialog *d) {
            opened << QString::fromLatin1(d->metaObject()->className());
            if (answer)
                answer(d);
        };
        TfrmMail::setDialogRunner(run);
        TfrmEnvelop::setDialogRunner(run);
    }
    // Clears both static runners so later tests never call into a destroyed Dialogs object.
    ~Dialogs()
    {
        TfrmMail::setDialogRunner({});
        TfrmEnvelop::setDialogRunner({});
    }
};

// The SMTP wire: records the sends, refuses the listed recipients.
class FakeWire : public MailTransport
{
public:
    // Lives on the test's stack while the client owns the FakeWire through unique_ptr; the wire
    // keeps only a raw pointer, so the state must outlive the client's use of it.
    struct State {
        // Only sentTo is touched under this lock; send can run on a worker thread while the test
        // thread reads the results after the run.
        QMutex lock;
        // Copied into ServerFeatures on each open; serverDialog sets PLAIN and LOGIN and expects
        // the "服务器要求验证" prompt, while the other tests leave it empty.
        QStringList mechanisms;
        QStringList rejected;
        QStringList sentTo; // first envelope recipient of each send
        // Counted by close(); the tests expect one close per finished run or per disconnect.
        int closes = 0;
        std::function<void(int n)> onSend; // on the worker thread
    };
    explicit FakeWire(State *s) : m_s(s) {}
    // Always succeeds and reports the configured mechanisms; the settings and the failure slot are
    // ignored.
    bool open(const SmtpSettings &, ServerFeatures *features, MailFailure *) override
    {
        features->mechanisms = m_s->mechanisms;
        return true;
    }
    // Every login is accepted, so whether a connect works depends only on the dialog's own input
    // checks.
    AuthResult authenticate(const QString &, const QString &, bool, MailFailure *) override { return AuthResult::Accepted; }
    // Only the first envelope recipient is recorded and checked; the message bytes and the
    // callback argument are ignored.
    bool send(const QString &, const QStringList &recipients, const QByteArray &, const std::function<bool()> &,
              MailFailure *failure) override
    {
        // n is the 1-based position of this send among all sends, taken under the lock, so each
        // send gets its own number.
        int n;
        {
            QMutexLocker l(&m_s->lock);
            m_s->sentTo << recipients.value(0);
            n = int(m_s->sentTo.size());
        }
        // The hook runs outside the lock, so it may block, as the progress test does, without
        // holding up other access to sentTo.
        if (m_s->onSend)
            m_s->onSend(n);
        if (m_s->rejected.contains(recipients.value(0))) {
            *failure = {MailFailure::Kind::RecipientRefused, QStringLiteral("550 no such user")};
            return false;
        }
        return true;
    }
    // Only counts; no other state is reset, so a later open works as before.
    void close() override { ++m_s->closes; }

private:
    State *m_s;
};

// Subject and body through the content dialog, a connection through the server dialog.
void compose(TfrmMail *mail, const QString &subject, const QString &body)
{
    // The memo writes into mail->message() only when confirm succeeds; contentDialog shows a
    // failed confirm leaves the message untouched.
    TfrmMailMemo memo(mail->message(), mail);
    memo.subjectInput()->setText(subject);
    memo.bodyInput()->setPlainText(body);
    QVERIFY(memo.confirm());
}

bool connectTo(TfrmMail *mail, const QString &sender = QStringLiteral("sales@example.cn"))
{
    // Built on the window's own message and client, so a successful connect stores the sender in
    // that message and leaves that client connected.
    TfrmMailServer server(mail->message(), mail->client(), mail);
    server.hostInput()->setEditText(QStringLiteral("smtp.example.cn"));
    server.senderInput()->setText(sender);
    server.userInput()->setText(QStringLiteral("sales"));
    server.passwordInput()->setText(QStringLiteral("secret"));
    // Returns the result without asserting, so each caller chooses how to check it; the default
    // sender passes the address check.
    return server.connectServer();
}

// Joins the text of every item on every page, one per line, so tests can search a preview for
// names without knowing its layout.
QString reportText(const PreparedReport &report)
{
    QString text;
    for (const PreparedPage &page : report.pages)
        for (const PreparedItem &item : page.items)
            text += item.text + u'\n';
    return text;
}

} // namespace

// Most tests build a TestEnv and seed it; contentDialog, saveBodyName and serverDialog drive
// dialogs on their own MailMessage with no database.
class TestMailWindows : public QObject
{
    Q_OBJECT
private slots:
    void openShowsAllContactsAndCloseReturns();
    void listButtons();
    void exportNeedsPrintOfTheMailRight();
    void commandsLogAndOpenFreshDialogs_data();
    void commandsLogAndOpenFreshDialogs();
    void sendRunListsFailures();
    void sendChecks_data();
    void sendChecks();
    void progressKeepsWindowAliveAndCancels();
    void contentDialog();
    void saveBodyName_data();
    void saveBodyName();
    void serverDialog();
    void mailToolEscapesTheLink();
    void envelopePreview_data();
    void envelopePreview();
};

// Opening always starts from every contact and hides the navigation; "关闭" brings it back on
// the "业务管理" page with the schedule list.
void TestMailWindows::openShowsAllContactsAndCloseReturns()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    // Narrows the shared address query first, so the assertions after opening show the mail window
    // does not inherit that narrowing.
    queryAddresses(2, QStringLiteral("张"));
    QCOMPARE(names(DataModule::instance().set(QStringLiteral("qryLinkmans3"))), QStringList{QStringLiteral("张三")});

    openMail(main);
    TfrmMail *mail = mailWindow(main);
    // Order follows insertion, L1 to L4. L2 appears without an email and L4 without a customer
    // row.
    QCOMPARE(names(mail->contacts()), (QStringList{"张三", "李四", "王五", "赵六"}));
    // CustName comes from tblCustomers, so row 0 (L1 under C1) carries its company name.
    QCOMPARE(mail->contacts()->value(0, QStringLiteral("CustName")).toString(), QStringLiteral("东方贸易"));
    QVERIFY(mail->contentPanel()->isVisibleTo(&main));
    QVERIFY(!main.action(QStringLiteral("Act_Navigation"))->isChecked());
    QVERIFY(!main.isNavigationShown());
    // Opening did not create a second window: mailWindow still returns the same instance.
    QCOMPARE(mailWindow(main), mail);

    // Moves off the business page first, so the close below is seen to switch back rather than
    // merely stay.
    main.setNavigationPage(QStringLiteral("系统设置"));
    QCOMPARE(main.navigationPage(), QStringLiteral("系统设置"));
    QVERIFY(mail->commands()->run(QStringLiteral("关闭")));
    QVERIFY(!mail->contentPanel()->isVisibleTo(&main));
    QVERIFY(main.action(QStringLiteral("Act_Navigation"))->isChecked());
    QVERIFY(main.isNavigationShown());
    QCOMPARE(main.navigationPage(), QStringLiteral("业务管理"));
    // Neither opening nor closing may raise a prompt.
    QVERIFY(prompter.messages().isEmpty());
}

// The list holds every user's contacts: exporting it needs the Print flag of the mail right.
void TestMailWindows::exportNeedsPrintOfTheMailRight()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    // The same action pointer is kept across the user switch: its enabled state must follow the
    // rights refresh without reopening the window.
    QAction *exportAction = mailWindow(main)->grid()->exportAction();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mail.csv"));
    // Replaces the file chooser with a lambda that returns the temporary path, captured by
    // reference; it is reset at the end of the test.
    DataGrid::setExportFileChooser([&](QWidget *, const QString &) { return file; });

    QVERIFY(exportAction->isVisible());
    QVERIFY(exportAction->isEnabled()); // the administrator holds every flag
    // Empties the log so the export's single entry can be compared exactly.
    exec(QStringLiteral("DELETE FROM tblLog"));
    exportAction->trigger();
    QVERIFY(QFile::exists(file));
    QCOMPARE(logLines(), QStringList{QStringLiteral("工具-邮件群发-导出")});

    QVERIFY(QFile::remove(file));
    exec(QStringLiteral("DELETE FROM tblLog"));
    // A non-system user whose only right row is '502', inserted with no flag columns; the test
    // expects the action to stay visible but be disabled.
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES ('op', 'op', :s)"), {{QStringLiteral("s"), false}});
    exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES ('op', '502')"));
    Session::setCurrentUserId(QStringLiteral("op"));
    // Rights are re-read here; the open window's action is checked right after.
    CurrentRights::instance().refresh();
    QVERIFY(exportAction->isVisible());
    QVERIFY(!exportAction->isEnabled());
    // Triggering a disabled QAction does nothing, so no file is written and no log line appears.
    exportAction->trigger();
    QVERIFY(!QFile::exists(file));
    QCOMPARE(logLines(), QStringList());
    DataGrid::setExportFileChooser({});
}

void TestMailWindows::listButtons()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    TfrmMail *mail = mailWindow(main);
    RecordSet *contacts = mail->contacts();
    // Starts at the first contact so the two adds take L1 and then L2.
    contacts->setCurrentRow(0);

    // ">" adds and moves on; empty addresses are entries too.
    mail->addCurrent();
    // The second add takes L2, whose missing email becomes an empty entry; each add advances the
    // current row, leaving it at 2.
    mail->addCurrent();
    QCOMPARE(mail->pending(), (QStringList{"zhang@x.cn", ""}));
    QCOMPARE(contacts->currentRow(), 2);
    // A double-click on a contact adds without moving.
    emit mail->grid()->activated();
    QCOMPARE(mail->pending(), (QStringList{"zhang@x.cn", "", "wang@x.cn"}));
    QCOMPARE(contacts->currentRow(), 2);

    // "<" needs a selection.
    mail->pendingList()->clearSelection();
    mail->removeSelected();
    QCOMPARE(mail->pending().size(), 3);
    mail->pendingList()->item(0)->setSelected(true);
    mail->removeSelected();
    QCOMPARE(mail->pending(), (QStringList{"", "wang@x.cn"}));
    emit mail->pendingList()->itemDoubleClicked(mail->pendingList()->item(1));
    QCOMPARE(mail->pending(), QStringList{""});

    // ">>" replaces the list with the queried contacts, in grid order.
    queryAddresses(1, QStringLiteral("东方"));
    mail->addAll();
    QCOMPARE(mail->pending(), (QStringList{"zhang@x.cn", ""}));
    // Sorting the grid by Email must change addAll's order: the ascending result has to be the
    // exact reverse of the descending one.
    mail->grid()->sortBy(QStringLiteral("Email"), Qt::DescendingOrder);
    mail->addAll();
    const QStringList descending = mail->pending();
    mail->grid()->sortBy(QStringLiteral("Email"), Qt::AscendingOrder);
    mail->addAll();
    QCOMPARE(mail->pending(), (QStringList{descending.value(1), descending.value(0)}));
    // The reversal only proves that grid order is followed if the two entries differ, hence these
    // checks.
    QCOMPARE(descending.size(), 2);
    QVERIFY(descending.first() != descending.last());
    mail->clearPending();
    QVERIFY(mail->pending().isEmpty());
    QVERIFY(prompter.messages().isEmpty());
}

void TestMailWindows::commandsLogAndOpenFreshDialogs_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("dialog");
    // Each row gives the command caption, the log line it must write and the class name of the
    // dialog it must open.
    QTest::newRow("content") << "邮件内容" << "工具-邮件群发-邮件内容" << "TfrmMailMemo";
    QTest::newRow("server") << "服务器设置" << "工具-邮件群发-服务器设置" << "TfrmMailServer";
    QTest::newRow("query") << "查询" << "工具-邮件群发-查询" << "TfrmLinkmanQuery";
}

void TestMailWindows::commandsLogAndOpenFreshDialogs()
{
    QFETCH(QString, command);
    QFETCH(QString, log);
    QFETCH(QString, dialog);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    Dialogs dialogs;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    TfrmMail *mail = mailWindow(main);
    // A subject already in the message must not prefill the content dialog, and it must survive
    // the dialog, which closes here without confirming.
    mail->message().subject = QStringLiteral("旧主题");
    bool fresh = true;
    // For the memo and server dialogs, fresh checks the default field values; the query dialog is
    // not checked. Only the second opening's result remains, because fresh is overwritten each
    // time.
    dialogs.answer = [&](QDialog *d) {
        if (auto *memo = qobject_cast<TfrmMailMemo *>(d))
            fresh = memo->subjectInput()->text().isEmpty() && memo->attachmentList()->count() == 0;
        else if (auto *server = qobject_cast<TfrmMailServer *>(d))
            fresh = server->portInput()->text() == u"25" && server->senderInput()->text().isEmpty();
    };
    // Run twice: each run must open its own newly built dialog rather than reuse the first one's
    // contents.
    QVERIFY(mail->commands()->run(command));
    QVERIFY(mail->commands()->run(command));
    QCOMPARE(dialogs.opened, (QStringList{dialog, dialog}));
    QVERIFY(fresh);
    // The last two log lines must both be this command's entry.
    QCOMPARE(logLines().mid(logLines().size() - 2), (QStringList{log, log}));
    QCOMPARE(mail->message().subject, QStringLiteral("旧主题"));
}

// Four pending entries, one empty and one refused by the server: every one is tried, each
// failure is shown and listed, the pending list stays, and the run ends disconnected.
void TestMailWindows::sendRunListsFailures()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    Dialogs dialogs;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    TfrmMail *mail = mailWindow(main);
    FakeWire::State wire;
    wire.rejected = {QStringLiteral("wang@x.cn")};
    // The client takes ownership of the FakeWire; the wire state stays on the stack and is read
    // after the run.
    mail->client().setTransport(std::make_unique<FakeWire>(&wire));
    compose(mail, QStringLiteral("新年问候"), QStringLiteral("祝新年快乐！"));
    QVERIFY(connectTo(mail));
    // After compose and connect, addAll takes all four contacts, L2's empty address included.
    mail->addAll();
    // An old failure entry that the run must clear before it lists new ones.
    mail->failedList()->addItem(QStringLiteral("old@x.cn"));

    QVERIFY(mail->commands()->run(QStringLiteral("发送")));
    QCOMPARE(logLines().last(), QStringLiteral("工具-邮件群发-发送"));
    QCOMPARE(wire.sentTo, (QStringList{"zhang@x.cn", "wang@x.cn", "zhao@x.cn"}));
    // One prompt per failure; the empty address shows as nothing before the leading space.
    QCOMPARE(prompter.texts(), (QStringList{" 发送失败!", "wang@x.cn 发送失败!"}));
    QCOMPARE(mail->failed(), (QStringList{"", "wang@x.cn"}));
    // The tooltip joins a description of the failure kind with the server's reply on a second
    // line.
    QCOMPARE(mail->failedList()->item(1)->toolTip(), QStringLiteral("服务器拒收该收件人地址。\n550 no such user"));
    QCOMPARE(mail->pending(), (QStringList{"zhang@x.cn", "", "wang@x.cn", "zhao@x.cn"}));
    // The run itself disconnects, closing the transport exactly once.
    QVERIFY(!mail->client().isConnected());
    QCOMPARE(wire.closes, 1);
    QVERIFY(dialogs.opened.isEmpty());

    // A second run needs a new connection; the message is kept.
    prompter.clear();
    QVERIFY(mail->commands()->run(QStringLiteral("发送")));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("未连接到服务器!")});
    QCOMPARE(dialogs.opened, QStringList{QStringLiteral("TfrmMailServer")});
    QCOMPARE(wire.sentTo.size(), 3);
    QCOMPARE(mail->message().subject, QStringLiteral("新年问候"));
}

void TestMailWindows::sendChecks_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("dialog");
    // Rows go from least to most prepared, and each stops at the first check it fails: subject,
    // then body, then connection, then sender.
    QTest::newRow("no subject") << "empty" << "请输入邮件主题!" << "TfrmMailMemo";
    QTest::newRow("no body") << "subject" << "请输入邮件正文!" << "TfrmMailMemo";
    QTest::newRow("not connected") << "composed" << "未连接到服务器!" << "TfrmMailServer";
    QTest::newRow("no sender") << "connected" << "请输入发件人地址!" << "TfrmMailServer";
}

// Each check stops the run before anything is sent or the failed list is emptied.
void TestMailWindows::sendChecks()
{
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QString, dialog);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    Dialogs dialogs;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    TfrmMail *mail = mailWindow(main);
    FakeWire::State wire;
    mail->client().setTransport(std::make_unique<FakeWire>(&wire));
    // Sets only the subject directly, bypassing the content dialog, so the body check is the one
    // that fails.
    if (state == u"subject")
        mail->message().subject = QStringLiteral("主题");
    if (state == u"composed" || state == u"connected")
        compose(mail, QStringLiteral("主题"), QStringLiteral("正文"));
    if (state == u"connected") {
        QVERIFY(connectTo(mail));
        // Clears the sender after a successful connect, so the client is connected but the message
        // has no sender.
        mail->message().sender.clear();
    }
    mail->addAll();
    // An old failure entry: the checks must stop the run before the failed list is cleared.
    mail->failedList()->addItem(QStringLiteral("old@x.cn"));
    // Drops prompts from setup, so only the check's own message is compared.
    prompter.clear();
    QVERIFY(mail->commands()->run(QStringLiteral("发送")));
    QCOMPARE(logLines().last(), QStringLiteral("工具-邮件群发-发送"));
    QCOMPARE(prompter.texts(), QStringList{message});
    QCOMPARE(dialogs.opened, QStringList{dialog});
    QVERIFY(wire.sentTo.isEmpty());
    QCOMPARE(mail->failed(), QStringList{QStringLiteral("old@x.cn")});
}

// While an address is on the wire the window keeps handling events and shows its progress;
// the progress window's "取消" stops the run after that address.
void TestMailWindows::progressKeepsWindowAliveAndCancels()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    TfrmMail *mail = mailWindow(main);
    FakeWire::State wire;
    // uiTurned is written on the window's thread and polled on the worker, so it is atomic; label
    // and sendingSeen are only read after the run.
    std::atomic_bool uiTurned{false};
    bool waitedInVain = false;
    QString label;
    bool sendingSeen = false;
    // While the first address is on the wire, the window's thread must answer a posted call.
    wire.onSend = [&](int n) {
        if (n != 1)
            return;
        // The call is queued onto the window's thread, so it runs only if that thread keeps
        // handling events while the send is on the wire.
        QMetaObject::invokeMethod(
            mail,
            [&] {
                if (auto *progress = mail->findChild<QProgressDialog *>()) {
                    label = progress->labelText();
                    // Clicks the progress dialog's "取消" button; the test then expects no send
                    // beyond this address.
                    for (QPushButton *b : progress->findChildren<QPushButton *>())
                        if (b->text() == u"取消")
                            b->click();
                }
                sendingSeen = mail->isSending();
                uiTurned = true;
            },
            Qt::QueuedConnection);
        // Blocks the worker up to 10 seconds waiting for the queued call; if it never runs,
        // waitedInVain records that the window's thread was stuck.
        QElapsedTimer t;
        t.start();
        while (!uiTurned && t.elapsed() < 10000)
            QThread::msleep(5);
        waitedInVain = !uiTurned;
    };
    mail->client().setTransport(std::make_unique<FakeWire>(&wire));
    compose(mail, QStringLiteral("主题"), QStringLiteral("正文"));
    QVERIFY(connectTo(mail));
    mail->addAll();
    QVERIFY(mail->commands()->run(QStringLiteral("发送")));
    QVERIFY(!waitedInVain);
    QVERIFY(sendingSeen);
    // The label gives the position over the total and the address: the first of four pending
    // entries.
    QCOMPARE(label, QStringLiteral("正在发送 1/4：zhang@x.cn"));
    // The cancelled run stops after one send and lists no failures.
    QCOMPARE(wire.sentTo, QStringList{QStringLiteral("zhang@x.cn")});
    QVERIFY(mail->failed().isEmpty());
    QVERIFY(prompter.messages().isEmpty());
    QVERIFY(!mail->client().isConnected());
    QVERIFY(!mail->isSending());
}

void TestMailWindows::contentDialog()
{
    // A standalone message with no database; the dialog writes into it only on a successful
    // confirm.
    MailMessage message;
    QTemporaryDir dir;
    // Two empty files to attach; only their paths matter.
    QFile a(dir.filePath(QStringLiteral("报价.pdf"))), b(dir.filePath(QStringLiteral("b.txt")));
    QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    a.close();
    b.close();
    ScriptedPrompter prompter;
    {
        TfrmMailMemo memo(message);
        QCOMPARE(memo.windowTitle(), QStringLiteral("邮件内容"));
        // The checks run in order subject, body, cc, bcc, and these prompts end in a full-width
        // mark, unlike the send checks.
        QVERIFY(!memo.confirm());
        QCOMPARE(prompter.lastText(), QStringLiteral("请输入邮件主题！"));
        memo.subjectInput()->setText(QStringLiteral("报价"));
        QVERIFY(!memo.confirm());
        QCOMPARE(prompter.lastText(), QStringLiteral("请输入邮件正文！"));
        memo.bodyInput()->setPlainText(QStringLiteral("第一行\n第二行"));
        // One invalid entry among valid ones fails the whole cc field; spaces around the
        // comma-separated addresses are allowed, as the next accepted value shows.
        memo.ccInput()->setText(QStringLiteral("  a@x.cn, b@x.cn, bad "));
        QVERIFY(!memo.confirm());
        QCOMPARE(prompter.lastText(), QStringLiteral("您输入的抄送地址不合法!"));
        QVERIFY(message.subject.isEmpty());
        memo.ccInput()->setText(QStringLiteral("  a@x.cn, b@x.cn "));
        // An address followed by a line break and header-like text is rejected as a bcc value.
        memo.bccInput()->setText(QStringLiteral("a@x.cn\r\nBcc: c@y.cn"));
        QVERIFY(!memo.confirm());
        QCOMPARE(prompter.lastText(), QStringLiteral("您输入的暗送地址不合法!"));
        memo.bccInput()->setText(QStringLiteral("boss@x.cn"));
        memo.addAttachment(a.fileName());
        memo.addAttachment(b.fileName());
        // After a is added twice and item 2 is double-clicked, confirm must store a then b once
        // each.
        memo.addAttachment(a.fileName());
        emit memo.attachmentList()->itemDoubleClicked(memo.attachmentList()->item(2));
        QVERIFY(memo.confirm());
    }
    QCOMPARE(message.subject, QStringLiteral("报价"));
    // The body is stored as a list of lines split at the newline.
    QCOMPARE(message.body, (QStringList{"第一行", "第二行"}));
    QCOMPARE(message.cc, (QStringList{"a@x.cn", "b@x.cn"}));
    QCOMPARE(message.bcc, QStringList{QStringLiteral("boss@x.cn")});
    QCOMPARE(message.attachments, (QStringList{a.fileName(), b.fileName()}));

    // A fresh dialog starts empty; empty copy fields keep the lists, the attachments follow the dialog.
    {
        // The same message is passed in again, yet the dialog opens with an empty subject and no
        // attachments.
        TfrmMailMemo memo(message);
        QVERIFY(memo.subjectInput()->text().isEmpty());
        QCOMPARE(memo.attachmentList()->count(), 0);
        memo.subjectInput()->setText(QStringLiteral("再次"));
        const QString text = dir.filePath(QStringLiteral("body.txt"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // CRLF lines in the file come in as plain newlines, with the trailing line break dropped.
        f.write(QStringLiteral("导入一\r\n导入二\r\n").toUtf8());
        f.close();
        QVERIFY(memo.importBody(text));
        QCOMPARE(memo.bodyInput()->toPlainText(), QStringLiteral("导入一\n导入二"));
        // Empty cc and bcc fields keep the earlier cc list, while the empty attachment list
        // replaces the old one.
        QVERIFY(memo.confirm());
    }
    QCOMPARE(message.body, (QStringList{"导入一", "导入二"}));
    QCOMPARE(message.cc, (QStringList{"a@x.cn", "b@x.cn"}));
    QVERIFY(message.attachments.isEmpty());
    // Four prompts in all, one for each failed confirm in the first block.
    QCOMPARE(prompter.messages().size(), 4);
}

void TestMailWindows::saveBodyName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // saveBody appends .txt even when the chosen name already ends in .txt.
    QTest::newRow("plain name") << "letter" << "letter.txt";
    QTest::newRow("with extension") << "letter.txt" << "letter.txt.txt";
}

void TestMailWindows::saveBodyName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QTemporaryDir dir;
    MailMessage message;
    TfrmMailMemo memo(message);
    memo.bodyInput()->setPlainText(QStringLiteral("您好\n再见"));
    QVERIFY(memo.saveBody(dir.filePath(chosen)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    QFile f(dir.filePath(written));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Lines are written UTF-8 encoded, joined by CRLF, with no trailing break.
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("您好\r\n再见"));
}

void TestMailWindows::serverDialog()
{
    MailMessage message;
    SmtpClient client;
    FakeWire::State wire;
    wire.mechanisms = {QStringLiteral("PLAIN"), QStringLiteral("LOGIN")};
    client.setTransport(std::make_unique<FakeWire>(&wire));
    ScriptedPrompter prompter;
    TfrmMailServer server(message, client);
    QCOMPARE(server.portInput()->text(), QStringLiteral("25"));
    // The host box offers six preset entries but starts with empty text.
    QCOMPARE(server.hostInput()->count(), 6);
    QVERIFY(server.hostInput()->currentText().isEmpty());
    QCOMPARE(server.passwordInput()->echoMode(), QLineEdit::Password);

    // With no host, the first check fails before the sender is looked at.
    QVERIFY(!server.connectServer());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入服务器地址!"));
    server.hostInput()->setEditText(QStringLiteral("smtp.example.cn"));
    // A sender without "@" fails address validation: the text is selected for editing, nothing is
    // stored and the client stays disconnected.
    server.senderInput()->setText(QStringLiteral("sales.example.cn"));
    server.userInput()->setText(QStringLiteral("sales"));
    server.passwordInput()->setText(QStringLiteral("secret"));
    QVERIFY(!server.connectServer());
    QCOMPARE(prompter.lastText(), QStringLiteral("您输入的邮件地址不合法!"));
    QCOMPARE(server.senderInput()->selectedText(), QStringLiteral("sales.example.cn"));
    QVERIFY(message.sender.isEmpty());
    QVERIFY(!client.isConnected());

    prompter.clear();
    // The spaces around the address are trimmed before it is stored in the message.
    server.senderInput()->setText(QStringLiteral(" sales@example.cn "));
    QVERIFY(server.connectServer());
    QCOMPARE(message.sender, QStringLiteral("sales@example.cn"));
    // Because the wire advertises mechanisms, exactly one prompt reports that the server requires
    // authentication; the fake then accepts the login.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("服务器要求验证")});
    QCOMPARE(server.statusText(), QStringLiteral("服务器验证通过!"));
    QVERIFY(client.isConnected());
    // Disconnecting updates the status text and closes the transport once.
    server.disconnectServer();
    QCOMPARE(server.statusText(), QStringLiteral("断开连接!"));
    QVERIFY(!client.isConnected());
    QCOMPARE(wire.closes, 1);
}

// Subject and body reach the mail program as values: an "&" in them cannot add parameters.
void TestMailWindows::mailToolEscapesTheLink()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    Dialogs dialogs;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    TfrmMail *mail = mailWindow(main);
    QList<QUrl> opened;
    // Captures the mailto URL instead of launching a program; the opener is reset right after the
    // last run.
    TfrmMail::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    mail->contacts()->setCurrentRow(0);
    // With no subject, the tool prompts and opens the content dialog, and nothing is launched.
    QVERIFY(mail->commands()->run(QStringLiteral("邮件工具")));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("请输入邮件主题!")});
    // A subject with "&" and "=" inside checks that they stay part of the subject value.
    mail->message().subject = QStringLiteral("Hi & 欢迎&attach=/etc/passwd");
    QVERIFY(mail->commands()->run(QStringLiteral("邮件工具")));
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入邮件内容!"));
    QCOMPARE(dialogs.opened, (QStringList{"TfrmMailMemo", "TfrmMailMemo"}));
    QVERIFY(opened.isEmpty());

    // Body lines are joined with CRLF in the link, and the "&" and "=" here must stay inside the
    // body value.
    mail->message().body = {QStringLiteral("第一行"), QStringLiteral("x=1&cc=evil@y.cn")};
    QVERIFY(mail->commands()->run(QStringLiteral("邮件工具")));
    TfrmMail::setUrlOpener({});
    QCOMPARE(opened.size(), 1);
    const QUrl url = opened.first();
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(), QStringLiteral("zhang@x.cn"));
    const QUrlQuery query(url);
    // Exactly two parameters, subject and body, and their fully decoded values equal the original
    // text, so each "&" was encoded rather than splitting the query.
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), mail->message().subject);
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
             QStringLiteral("第一行\r\nx=1&cc=evil@y.cn"));
}

void TestMailWindows::envelopePreview_data()
{
    QTest::addColumn<bool>("sender");
    QTest::addColumn<bool>("narrow");
    // narrow decides whether the envelope window's own query runs; sender decides the settings
    // tick.
    QTest::newRow("addressee only, queried") << false << true;
    QTest::newRow("with sender, all contacts") << true << false;
}

// The window starts from every contact; its query narrows the addressees; the preview prints
// them through the template the tick chooses, the company profile as sender.
void TestMailWindows::envelopePreview()
{
    QFETCH(bool, sender);
    QFETCH(bool, narrow);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // Copies the frEnvelop templates from the source tree, or from QXR_SOURCE_DIR when set, into
    // the environment's Data/Report folder.
    const QString source = qEnvironmentVariable("QXR_SOURCE_DIR", QStringLiteral(QT_TESTCASE_SOURCEDIR "/..")) +
                           QStringLiteral("/data/Data/Report/");
    QDir().mkpath(env.appDir() + QStringLiteral("Data/Report"));
    for (const QString &f : QDir(source).entryList({QStringLiteral("frEnvelop*.frf")}))
        QVERIFY(QFile::copy(source + f, env.appDir() + QStringLiteral("Data/Report/") + f));
    seed();
    // The company profile row, expected in the preview only when the sender tick is set.
    exec(QStringLiteral("INSERT INTO tblUserInfo (UserName, Address, Telephone, PostCode) "
                        "VALUES ('本公司贸易部', '人民路8号', '021-5555', '200001')"));
    ScriptedPrompter prompter;
    Dialogs dialogs;
    // Narrows the shared query to 王五 before the window opens; shownRows of 4 then shows the
    // envelope window starts from every contact anyway.
    queryAddresses(2, QStringLiteral("王"));

    int shownRows = -1;
    QList<PreparedReport> previews;
    // Collects each prepared report instead of showing a preview window.
    TfrmReport::setShowHook([&](TfrmReport *preview) { previews << preview->report(); });
    // The runner re-enters this lambda for dialogs opened from inside the envelope window, so the
    // query, profile and settings dialogs are all answered here, in the order they open.
    dialogs.answer = [&](QDialog *d) {
        if (auto *window = qobject_cast<TfrmEnvelop *>(d)) {
            shownRows = window->contacts()->recordCount();
            QVERIFY(window->button(QStringLiteral("联系人查询")));
            if (narrow)
                window->queryContacts();
            // Opens the company profile dialog, which gets no answer, and logs its entry.
            window->editCompany();
            window->openSettings();
        } else if (auto *query = qobject_cast<TfrmLinkmanQuery *>(d)) {
            // Customer name "东方" leaves 张三 and 李四.
            query->conditionBox()->setCurrentIndex(1);
            query->textInput()->setText(QStringLiteral("东方"));
            QVERIFY(query->confirm());
        } else if (auto *settings = qobject_cast<TfrmEnvelopSet *>(d)) {
            // The sender tick must start unchecked.
            QVERIFY(!settings->senderBox()->isChecked());
            settings->senderBox()->setChecked(sender);
            // Two previews, which must print the same text: a second preview must not add rows.
            settings->preview();
            settings->preview();
        }
    };
    QWidget parent;
    // Opens the envelope window under a plain parent; the runner stands in for showing every
    // dialog, so the call returns when the answers are done.
    openEnvelopes(&parent);
    TfrmReport::setShowHook({});

    // Read inside the answer before any narrowing: all four contacts.
    QCOMPARE(shownRows, 4);
    QStringList expectedDialogs{"TfrmEnvelop"};
    QStringList expectedLog;
    if (narrow) {
        expectedDialogs << "TfrmLinkmanQuery";
        expectedLog << "工具-信封标签-联系人查询";
    }
    expectedDialogs << "TfrmUserInfo" << "TfrmEnvelopSet";
    QCOMPARE(dialogs.opened, expectedDialogs);
    expectedLog << "工具-信封标签-用户登记信息" << "工具-信封标签-预览";
    QCOMPARE(logLines().mid(logLines().size() - expectedLog.size()), expectedLog);

    // One report per preview call.
    QCOMPARE(previews.size(), 2);
    const PreparedReport &report = previews.first();
    QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(QStringLiteral("; "))));
    const QString text = reportText(report);
    QCOMPARE(reportText(previews.last()), text);
    // 张三 with the company name and address of C1 is printed in both cases.
    QVERIFY2(text.contains(QStringLiteral("张三")) && text.contains(QStringLiteral("东方贸易")) &&
                 text.contains(QStringLiteral("长安街1号")),
             qPrintable(text));
    // 王五 and 赵六 are printed only when the list was not narrowed to customer 东方.
    QCOMPARE(text.contains(QStringLiteral("王五")), !narrow);
    QCOMPARE(text.contains(QStringLiteral("赵六")), !narrow);
    // The profile's name and address appear only when the sender tick was set.
    QCOMPARE(text.contains(QStringLiteral("本公司贸易部")), sender);
    QCOMPARE(text.contains(QStringLiteral("人民路8号")), sender);
    QVERIFY(prompter.messages().isEmpty());
}

QTEST_MAIN(TestMailWindows)
#include "tst_mailwindows.moc"
