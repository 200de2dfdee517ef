// QXR_BOTH_ENGINES
// The mass-mail window end to end against a local SMTP server with TLS (smtp_test_server.py):
// merge fields, "不接收邮件", a refused address listed and logged, cancel mid-run, the send log
// window with its re-send and export, the server dialog's security choices and refusals.
#include "SmtpTestServer.h"
#include "TestEnv.h"

#include "Prompter.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "mail/MailLog.h"
#include "mail/MailLogWindow.h"
#include "mail/MailWindow.h"
#include "main/MainWindow.h"
#include "security/CurrentRights.h"
#include "session/Session.h"
#include "session/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Thin wrapper so the seed and the tests can run statements with named parameters; the query that
// Sql::exec returns is dropped, so only the write matters here.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// Inserts one tblLinkmans row with each column bound by name; email is a QVariant so a caller can
// store a NULL of string type rather than an empty text, as the second contact does.
void addContact(const QString &id, const QString &cust, const QString &name, const QString &nick, const QString &duty,
                const QVariant &email)
{
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, NickName, Duty, Email) "
                        "VALUES (:l, :c, :n, :k, :d, :e)"),
         {{QStringLiteral("l"), id}, {QStringLiteral("c"), cust}, {QStringLiteral("n"), name},
          {QStringLiteral("k"), nick}, {QStringLiteral("d"), duty}, {QStringLiteral("e"), email}});
}

// L2 has no address, L3's address is refused by the server, L4 is marked in the test.
void seed()
{
    // Salesperson Y1 is linked to customer C1 only; C2 gets no OperaterID, which is why {业务员}
    // comes out empty for C2's contacts in the run test.
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name) VALUES ('Y1', '周业务')"));
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, OperaterID) VALUES ('C1', '东方贸易', 'Y1')"));
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C2', '西山公司')"));
    addContact("L1", "C1", "张三", "张经理", "采购经理", "zhang@example.cn");
    // A QVariant of the QString metatype holding no value, so the Email column is stored as NULL
    // and L2 reaches the queue with an empty address.
    addContact("L2", "C1", "李四", "", "", QVariant(QMetaType(QMetaType::QString)));
    addContact("L3", "C2", "王五", "王总", "总经理", "nobody@example.cn");
    addContact("L4", "C2", "赵六", "", "", "zhao@example.cn");
    // The duty holds "{姓名}" on purpose: the run test checks that a value which contains a field
    // name is put in as it stands and not merged again.
    addContact("L5", "C2", "孙七", "孙工", "工程师 {姓名}", "sun@example.cn");
    // Tests act as Admin unless they switch user; refreshing CurrentRights right after setting the
    // user makes any rights check in the test see that user.
    Session::setCurrentUserId(QStringLiteral("Admin"));
    CurrentRights::instance().refresh();
}

// Returns the Operate text of every tblLog row in LogID order, so a test can compare the newest
// entry with last() or look for an action anywhere in the list.
QStringList logLines()
{
    QStringList out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// One qxrMailRecipient row read as strings; outcome is the stored code such as "sent" or
// "refused", and reply is the server's answer for that address.
struct Recipient {
    QString address, linkman, outcome, reply;
};

// Recipient rows of one run ordered by Seq, the order in which addresses were queued; tests pick
// rows by position, so this ordering is what they rely on.
QList<Recipient> recipients(int runId)
{
    QList<Recipient> out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Address, LinkmanID, Outcome, Reply FROM qxrMailRecipient "
                                           "WHERE RunID = :r ORDER BY Seq"),
                            {{QStringLiteral("r"), runId}});
    while (q.next())
        out << Recipient{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    return out;
}

// Only the outcome codes of a run, in the same Seq order, for a one-line comparison.
QStringList outcomes(int runId)
{
    QStringList out;
    for (const Recipient &r : recipients(runId))
        out << r.outcome;
    return out;
}

// RunID, Total, SentCount, FailedCount, NotSentCount, OptedOutCount of every run, oldest first.
QList<QList<int>> runs()
{
    // Each inner list has six numbers; tests take mid(1) to compare the five counts without the
    // RunID.
    QList<QList<int>> out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT RunID, Total, SentCount, FailedCount, NotSentCount, OptedOutCount "
                                           "FROM qxrMailRun ORDER BY RunID"));
    while (q.next())
        out << QList<int>{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(),
                          q.value(4).toInt(), q.value(5).toInt()};
    return out;
}

// Catches each dialog the mail window shows through TfrmMail's dialog runner: the dialog's object
// name goes into opened, and answer, when set, inspects or drives the dialog in the user's place.
struct Dialogs {
    QStringList opened;
    std::function<void(QDialog *)> answer;
    Dialogs()
    {
        // The runner captures this, so a Dialogs must outlive every dialog shown while it is
        // installed; the destructor puts back an empty runner so no later dialog calls into a
        // destroyed object.
        TfrmMail::setDialogRunner([this](QDialog *d) {
            opened << d->objectName();
            if (answer)
                answer(d);
        });
    }
    ~Dialogs() { TfrmMail::setDialogRunner({}); }
};

// Fills the subject and body dialog as a user would and needs confirm() to accept it; the dialog
// is built on mail->message(), the message that preview and send use afterwards. A failed QVERIFY
// here returns from this helper only.
void compose(TfrmMail *mail, const QString &subject, const QString &body)
{
    TfrmMailMemo memo(mail->message(), mail);
    memo.subjectInput()->setText(subject);
    memo.bodyInput()->setPlainText(body);
    QVERIFY(memo.confirm());
}

// The server dialog as a user fills it; security: its index in the pick list.
bool connectTo(TfrmMail *mail, int security, int port, const QString &caFile, QString *status = nullptr)
{
    // The dialog works on the window's message and SMTP client, so after connectServer succeeds
    // mail->client() is the connection the send command uses. The security indexes are 0 STARTTLS,
    // 1 SSL/TLS and 2 unencrypted, as plainModeOnlyAfterWarning shows.
    TfrmMailServer server(mail->message(), mail->client(), mail);
    server.hostInput()->setEditText(QStringLiteral("127.0.0.1"));
    server.securityInput()->setCurrentIndex(security);
    server.portInput()->setText(QString::number(port));
    server.senderInput()->setText(QStringLiteral("sales@example.cn"));
    server.userInput()->setText(SmtpTestServer::user());
    server.passwordInput()->setText(SmtpTestServer::password());
    server.caFileInput()->setText(caFile);
    // statusText is read after the attempt so callers can check the line the dialog shows, on
    // success as on failure.
    const bool ok = server.connectServer();
    if (status)
        *status = server.statusText();
    return ok;
}

// Each captured entry holds its envelope recipients under rcpt_tos and the parsed message under
// message; returns the message of the first entry sent to address, or an empty object, which tests
// use to show that an address got nothing.
QJsonObject messageTo(const QList<QJsonObject> &got, const QString &address)
{
    for (const QJsonObject &e : got)
        if (e.value(QStringLiteral("rcpt_tos")).toArray().contains(QJsonValue(address)))
            return e.value(QStringLiteral("message")).toObject();
    return {};
}

QString bodyText(const QJsonObject &message)
{
    // Text of the first part only; tests compare it with "\r\n" line ends where the composed body
    // had "\n".
    return message.value(QStringLiteral("parts")).toArray().at(0).toObject().value(QStringLiteral("text")).toString();
}

} // namespace

class TestMailSend : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void runWithMergeOptOutAndRefusal();
    void sendLogWindowResendsAndExports();
    void logCommandNeedsTheMailRight_data();
    void logCommandNeedsTheMailRight();
    void cancelMidRunLeavesTheRestUnsent();
    void serverDialogSecurity_data();
    void serverDialogSecurity();
    void plainModeOnlyAfterWarning();
    void sizeOverServerLimitRefusedBeforeRun();

private:
    // One server for the whole class, started once in initTestCase and emptied of captured
    // messages by cleanup after each test.
    std::unique_ptr<SmtpTestServer> m_server;
};

void TestMailSend::initTestCase()
{
    SmtpTestServer::Options o;
    // The server refuses this address at RCPT, which gives L3 the "refused" outcome and the 550
    // reply the tests look for.
    o.reject = {QStringLiteral("nobody@example.cn")};
    m_server = std::make_unique<SmtpTestServer>(o);
    QXR_REQUIRE_SMTP(*m_server);
}

// Qt Test calls this after each test function, so message counts in the next test start from zero.
void TestMailSend::cleanup() { m_server->clearMessages(); }

// Five pending contacts over STARTTLS: the marked one is left out and counted, the one without
// an address and the refused one are listed (with the server's reply) and logged, the others
// get their own message with the merge fields replaced as plain text.
void TestMailSend::runWithMergeOptOutAndRefusal()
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

    // "不接收邮件" follows the current contact and is logged.
    mail->contacts()->setCurrentRow(mail->contacts()->find(QStringLiteral("LinkmanID"), QStringLiteral("L4")));
    QVERIFY(mail->optOutBox()->isEnabled());
    QVERIFY(!mail->optOutBox()->isChecked());
    // Clicking goes through the same handler as a user's click; the next two checks show that it
    // both logs the action and stores L4 in qxrMailOptOut.
    mail->optOutBox()->click();
    QCOMPARE(logLines().last(), QStringLiteral("工具-邮件群发-不接收邮件"));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT LinkmanID FROM qxrMailOptOut")).toString(), QStringLiteral("L4"));
    // Moving to another row and back shows the box is reloaded for each contact, not left as it
    // was clicked.
    mail->contacts()->setCurrentRow(0);
    QVERIFY(!mail->optOutBox()->isChecked());
    mail->contacts()->setCurrentRow(mail->contacts()->find(QStringLiteral("LinkmanID"), QStringLiteral("L4")));
    QVERIFY(mail->optOutBox()->isChecked());

    // Five merge fields plus {未知}, which is no field and must stay as it is. For L1: {称呼} gives
    // 张经理 from NickName, {姓名} 张三, {公司} 东方贸易, {职务} 采购经理, and {业务员} 周业务 through C1's OperaterID Y1.
    compose(mail, QStringLiteral("{称呼}，您好"),
            QStringLiteral("尊敬的{姓名}（{公司} {职务}）：\n您的业务员是{业务员}。{未知}"));
    // Index 0 against the STARTTLS port; on failure the prompter's texts are printed to show why.
    QVERIFY2(connectTo(mail, 0, m_server->startTlsPort(), m_server->caFile()), qPrintable(prompter.texts().join('|')));
    // addAll queues every contact, the one with no address and the opted-out one included, so five
    // are pending.
    mail->addAll();
    QCOMPARE(mail->pending().size(), 5);

    // The preview shows the first address's own message.
    dialogs.answer = [](QDialog *d) {
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("previewTo"))->text(), QStringLiteral("zhang@example.cn"));
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("previewSubject"))->text(), QStringLiteral("张经理，您好"));
        QCOMPARE(d->findChild<QPlainTextEdit *>(QStringLiteral("previewBody"))->toPlainText(),
                 QStringLiteral("尊敬的张三（东方贸易 采购经理）：\n您的业务员是周业务。{未知}"));
    };
    QVERIFY(mail->commands()->run(QStringLiteral("预览")));
    QCOMPARE(dialogs.opened, QStringList{QStringLiteral("frmMailPreview")});
    // From here on, dialogs are recorded but not inspected.
    dialogs.answer = {};

    prompter.clear();
    // Expected: L1 and L5 sent, L2 failed for lack of an address, L3 refused, L4 left out as opted
    // out, which gives sent 2, failed 2, not sent 0, opted out 1.
    QVERIFY(mail->commands()->run(QStringLiteral("发送")));
    QCOMPARE(logLines().last(), QStringLiteral("工具-邮件群发-发送"));
    // One prompt for each failure, headed by its address; the empty address makes the first text
    // start with a space.
    QCOMPARE(prompter.texts(), (QStringList{" 发送失败!", "nobody@example.cn 发送失败!"}));
    QVERIFY2(prompter.messages().at(1).detail.contains(QStringLiteral("550 5.1.1 <nobody@example.cn>")),
             qPrintable(prompter.messages().at(1).detail));
    // failed() keeps queue order, so the empty address comes first.
    QCOMPARE(mail->failed(), (QStringList{"", "nobody@example.cn"}));
    QVERIFY(mail->failedList()->item(1)->toolTip().startsWith(QStringLiteral("服务器拒收该收件人地址。")));
    QCOMPARE(mail->summaryText(), QStringLiteral("上次发送：已发送 2，失败 2，未发送 0，不接收邮件 1"));
    // The client is disconnected once the run is over.
    QVERIFY(!mail->client().isConnected());

    // Only L1 and L5 reach the server, so two messages are awaited.
    const QList<QJsonObject> got = m_server->waitForMessages(2);
    QCOMPARE(got.size(), 2);
    const QJsonObject zhang = messageTo(got, QStringLiteral("zhang@example.cn"));
    QCOMPARE(zhang.value(QStringLiteral("subject")).toString(), QStringLiteral("张经理，您好"));
    QCOMPARE(bodyText(zhang), QStringLiteral("尊敬的张三（东方贸易 采购经理）：\r\n您的业务员是周业务。{未知}"));
    // A value holding a field's name stays as it is; a customer without salesperson gives nothing.
    const QJsonObject sun = messageTo(got, QStringLiteral("sun@example.cn"));
    QCOMPARE(sun.value(QStringLiteral("subject")).toString(), QStringLiteral("孙工，您好"));
    QCOMPARE(bodyText(sun), QStringLiteral("尊敬的孙七（西山公司 工程师 {姓名}）：\r\n您的业务员是。{未知}"));
    QVERIFY(messageTo(got, QStringLiteral("zhao@example.cn")).isEmpty());

    const QList<QList<int>> logged = runs();
    QCOMPARE(logged.size(), 1);
    // Total 5 counts the opted-out contact too: 2 sent + 2 failed + 0 not sent + 1 opted out = 5.
    QCOMPARE(logged.first().mid(1), (QList<int>{5, 2, 2, 0, 1}));
    // The run stores the subject as composed, fields not merged.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT Subject FROM qxrMailRun")).toString(), QStringLiteral("{称呼}，您好"));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT UserID FROM qxrMailRun")).toString(), QStringLiteral("Admin"));
    const QList<Recipient> rows = recipients(logged.first().first());
    // The run keeps "failed" (no address) apart from "refused" (the server said no), while the
    // totals count both as failed.
    QCOMPARE(outcomes(logged.first().first()), (QStringList{"sent", "failed", "refused", "optout", "sent"}));
    QCOMPARE(rows.at(2).address, QStringLiteral("nobody@example.cn"));
    QCOMPARE(rows.at(2).linkman, QStringLiteral("L3"));
    QVERIFY2(rows.at(2).reply.contains(QStringLiteral("User unknown")), qPrintable(rows.at(2).reply));
    // A delivered address keeps no reply text.
    QVERIFY(rows.at(0).reply.isEmpty());
}

// The log lists the run and its addresses; "重发失败邮件" puts the unsent addresses back and
// sends them as a run of their own; the address list exports with the outcomes in words.
void TestMailSend::sendLogWindowResendsAndExports()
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
    compose(mail, QStringLiteral("报价"), QStringLiteral("附上报价。"));
    // Index 1 with the SMTPS port, TLS from the first byte.
    QVERIFY(connectTo(mail, 1, m_server->smtpsPort(), m_server->caFile()));
    mail->addAll();
    QVERIFY(mail->commands()->run(QStringLiteral("发送")));
    // No one is opted out in this test, so L1, L4 and L5 get through: three messages.
    QCOMPARE(m_server->waitForMessages(3).size(), 3);
    m_server->clearMessages();

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("log.csv"));
    // The chooser hands back the temporary path, so exportList writes there without asking.
    DataGrid::setExportFileChooser([&](QWidget *, const QString &) { return csv; });
    int runRows = -1;
    QStringList shown;
    // The log window is driven entirely from inside answer, while it is on screen; runRows and
    // shown are captured by reference to carry its contents out.
    dialogs.answer = [&](QDialog *d) {
        auto *log = qobject_cast<TfrmMailLog *>(d);
        QVERIFY(log);
        runRows = log->runs()->recordCount();
        for (int r = 0; r < log->recipients()->recordCount(); ++r)
            shown << log->recipients()->value(r, QStringLiteral("Address")).toString() + u'=' +
                         log->recipients()->value(r, QStringLiteral("OutcomeText")).toString();
        log->exportList();
        // The first run left the client disconnected, so the re-send needs a fresh connection
        // first.
        QVERIFY(connectTo(mail, 1, m_server->smtpsPort(), m_server->caFile()));
        for (QPushButton *button : log->findChildren<QPushButton *>())
            if (button->text() == u"重发失败邮件")
                button->click();
        // The re-send request holds the run's two unsent entries: the empty address and the
        // refused one.
        QCOMPARE(log->resendRequest().entries.size(), 2);
    };
    prompter.clear();
    QVERIFY(mail->commands()->run(QStringLiteral("发送记录")));
    DataGrid::setExportFileChooser({});
    QCOMPARE(runRows, 1);
    // OutcomeText turns the codes into words: sent 已发送, failed 发送失败, refused 被拒收.
    QCOMPARE(shown, (QStringList{"zhang@example.cn=已发送", "=发送失败", "nobody@example.cn=被拒收",
                                 "zhao@example.cn=已发送", "sun@example.cn=已发送"}));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(f.readAll());
    // The export has the column headings, the outcome words and the server's reply text.
    QVERIFY2(exported.contains(QStringLiteral("邮件地址")) && exported.contains(QStringLiteral("被拒收")) &&
                 exported.contains(QStringLiteral("User unknown")),
             qPrintable(exported));
    QVERIFY(logLines().contains(QStringLiteral("工具-发送记录-导出")));
    QVERIFY(logLines().contains(QStringLiteral("工具-发送记录-重发失败邮件")));

    // The re-send: the run's unsent addresses as logged, both refused again.
    QCOMPARE(mail->pending(), (QStringList{"", "nobody@example.cn"}));
    const QList<QList<int>> logged = runs();
    QCOMPARE(logged.size(), 2);
    // Two entries, none sent, two failed: the refused address counts as failed in a run's totals.
    QCOMPARE(logged.last().mid(1), (QList<int>{2, 0, 2, 0, 0}));
    // In order: the export count, the connect prompt from reconnecting inside the log window, then
    // the two failure prompts of the re-send.
    QCOMPARE(prompter.texts(),
             (QStringList{"已导出 5 条记录。", "服务器要求验证", " 发送失败!", "nobody@example.cn 发送失败!"}));

    // The main window's command opens the same log, logged under its own text.
    dialogs.opened.clear();
    dialogs.answer = [](QDialog *d) {
        auto *log = qobject_cast<TfrmMailLog *>(d);
        QVERIFY(log);
        QCOMPARE(log->runs()->recordCount(), 2);
        QCOMPARE(log->recipients()->recordCount(), 2); // newest first
    };
    // Enabling is refreshed before the action is checked, so its state reflects the current
    // rights.
    main.refreshEnabling();
    QVERIFY(main.action(QStringLiteral("Act_MailLog"))->isEnabled());
    QVERIFY(main.runCommand(QStringLiteral("Act_MailLog")));
    QCOMPARE(dialogs.opened, QStringList{QStringLiteral("frmMailLog")});
    QCOMPARE(logLines().last(), QStringLiteral("工具-发送记录"));
}

void TestMailSend::logCommandNeedsTheMailRight_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("opens");
    // Only the row with RightID "502" expects the log to open; the "501" row expects the refusal.
    QTest::newRow("mass-mail right") << "502" << true;
    QTest::newRow("another right") << "501" << false;
}

// The main window's "发送记录" is logged first and then needs the mass-mail right.
void TestMailSend::logCommandNeedsTheMailRight()
{
    QFETCH(QString, right);
    QFETCH(bool, opens);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    // A non-system user holding only the row's right, so the outcome depends on that right alone.
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES ('op', 'op', :s)"), {{QStringLiteral("s"), false}});
    exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES ('op', :r)"), {{QStringLiteral("r"), right}});
    Session::setCurrentUserId(QStringLiteral("op"));
    CurrentRights::instance().refresh();
    // An ordinary user's log holds his own runs only.
    MailLog::startRun(QStringLiteral("别人的"), QStringLiteral("Admin"), {{QStringLiteral("a@example.cn"), {}, false}},
                      QStringLiteral("2026-12-01 09:00:00"));
    MailLog::startRun(QStringLiteral("自己的"), QStringLiteral("op"), {{QStringLiteral("b@example.cn"), {}, false}},
                      QStringLiteral("2026-12-01 10:00:00"));
    ScriptedPrompter prompter;
    Dialogs dialogs;
    QStringList subjects;
    dialogs.answer = [&](QDialog *d) {
        auto *log = qobject_cast<TfrmMailLog *>(d);
        QVERIFY(log);
        for (int r = 0; r < log->runs()->recordCount(); ++r)
            subjects << log->runs()->value(r, QStringLiteral("Subject")).toString();
    };
    TfrmMain main;
    QVERIFY(main.firstShow());
    QVERIFY(main.runCommand(QStringLiteral("Act_MailLog")));
    // On refusal the dialog never opens, so subjects stays empty.
    QCOMPARE(subjects, opens ? QStringList{QStringLiteral("自己的")} : QStringList());
    // The command is logged in both rows, whether or not the right then lets it open.
    QCOMPARE(logLines().last(), QStringLiteral("工具-发送记录"));
    QCOMPARE(dialogs.opened, opens ? QStringList{QStringLiteral("frmMailLog")} : QStringList());
    QCOMPARE(prompter.texts(), opens ? QStringList() : QStringList{QStringLiteral("对不起，您没有使用该功能的权限！")});
}

// With a pause between messages, "取消" during the pause after the first message ends the run:
// the rest are logged as not sent.
void TestMailSend::cancelMidRunLeavesTheRestUnsent()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    TfrmMail *mail = mailWindow(main);
    // A 30-second pause after each message; the elapsed-time check below shows that cancel cuts
    // the pause short rather than waiting it out.
    Settings::setValue(QStringLiteral("Mail/PauseSeconds"), 30);
    compose(mail, QStringLiteral("通知"), QStringLiteral("正文"));
    QVERIFY(connectTo(mail, 0, m_server->startTlsPort(), m_server->caFile()));
    prompter.clear();
    // Rows 0, 3 and 4 queue L1, L4 and L5, as the pending list confirms.
    for (const int row : {0, 3, 4}) {
        mail->contacts()->setCurrentRow(row);
        mail->addCurrent();
    }
    QCOMPARE(mail->pending(), (QStringList{"zhang@example.cn", "zhao@example.cn", "sun@example.cn"}));
    QTimer watch;
    bool clicked = false;
    // Every 20 ms while run() handles events: once the server holds a message, the progress
    // dialog's 取消 is clicked, and clicked stops any second click.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (clicked || m_server->messages().isEmpty())
            return;
        if (auto *progress = mail->findChild<QProgressDialog *>())
            for (QPushButton *b : progress->findChildren<QPushButton *>())
                if (b->text() == u"取消") {
                    b->click();
                    clicked = true;
                }
    });
    watch.start(20);
    QElapsedTimer t;
    t.start();
    QVERIFY(mail->commands()->run(QStringLiteral("发送")));
    watch.stop();
    QVERIFY(clicked);
    // 20 seconds is below the 30-second pause, so a run that waited out the pause fails here.
    QVERIFY2(t.elapsed() < 20000, "the pause was not cut short");
    QCOMPARE(m_server->messages().size(), 1);
    const QList<QList<int>> logged = runs();
    QCOMPARE(logged.size(), 1);
    // Total 3, sent 1, failed 0, not sent 2; unsent entries are not failures, so failed() stays
    // empty and no prompt appears.
    QCOMPARE(logged.first().mid(1), (QList<int>{3, 1, 0, 2, 0}));
    QCOMPARE(outcomes(logged.first().first()), (QStringList{"sent", "notsent", "notsent"}));
    QCOMPARE(mail->summaryText(), QStringLiteral("上次发送：已发送 1，失败 0，未发送 2，不接收邮件 0"));
    QVERIFY(mail->failed().isEmpty());
    QVERIFY(prompter.messages().isEmpty());
    QVERIFY(!mail->client().isConnected());
}

void TestMailSend::serverDialogSecurity_data()
{
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("ca");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("detail");
    // Ports are named by key and resolved in the test; the two failing rows expect a reason in the
    // message text and a word in its detail, matched case-insensitively.
    QTest::newRow("STARTTLS, our CA") << 0 << "starttls" << "ours" << "" << "";
    QTest::newRow("SSL/TLS, our CA") << 1 << "smtps" << "ours" << "" << "";
    QTest::newRow("untrusted certificate") << 1 << "smtps" << "other" << "服务器证书不受信任" << "certificate";
    QTest::newRow("no STARTTLS offered") << 0 << "plain" << "ours" << "服务器不支持 STARTTLS" << "STARTTLS";
}

// The trusted certificate file decides whose certificates are accepted; a failure says why in
// the message and carries what the server or TLS said as its detail.
void TestMailSend::serverDialogSecurity()
{
    QFETCH(int, security);
    QFETCH(QString, port);
    QFETCH(QString, ca);
    QFETCH(QString, reason);
    QFETCH(QString, detail);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    TfrmMail *mail = mailWindow(main);
    // Maps the row's key to the server's listener: STARTTLS, SMTPS, or the plain port.
    const int number = port == u"starttls" ? m_server->startTlsPort()
                       : port == u"smtps"  ? m_server->smtpsPort()
                                           : m_server->plainPort();
    QString status;
    // "other" offers a CA file that the server's certificate does not chain to, so the TLS check
    // fails.
    const bool ok = connectTo(mail, security, number, ca == u"ours" ? m_server->caFile() : m_server->otherCaFile(), &status);
    QCOMPARE(ok, reason.isEmpty());
    if (reason.isEmpty()) {
        QCOMPARE(status, QStringLiteral("服务器验证通过!"));
        QCOMPARE(prompter.texts(), QStringList{QStringLiteral("服务器要求验证")});
        // The file is a setting of its own, offered the next time.
        TfrmMailServer again(mail->message(), mail->client(), mail);
        QCOMPARE(again.caFileInput()->text(), m_server->caFile());
        return;
    }
    QCOMPARE(status, QStringLiteral("无法连接到服务器!"));
    QCOMPARE(prompter.messages().size(), 1);
    const Prompter::Message &m = prompter.messages().first();
    // The message opens with the general line and then names the reason; the server's or TLS's
    // words go into detail.
    QVERIFY2(m.text.startsWith(QStringLiteral("无法连接到服务器!\n")) && m.text.contains(reason), qPrintable(m.text));
    QVERIFY2(m.detail.contains(detail, Qt::CaseInsensitive), qPrintable(m.detail));
    QCOMPARE(m.icon, QMessageBox::Warning);
}

// "不加密（仅限内网）" needs a yes to its warning; it reaches the loopback relay, and is
// refused, saying why, by a server that wants a login and offers STARTTLS.
void TestMailSend::plainModeOnlyAfterWarning()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    MailMessage message;
    SmtpClient client;
    TfrmMailServer server(message, client);
    // Defaults: STARTTLS on port 25.
    QCOMPARE(server.securityInput()->currentText(), QStringLiteral("STARTTLS"));
    QCOMPARE(server.portInput()->text(), QStringLiteral("25"));
    // activated is emitted by hand because a programmatic setCurrentIndex does not emit it;
    // choosing SSL/TLS moves the port to 465.
    emit server.securityInput()->activated(1);
    QCOMPARE(server.portInput()->text(), QStringLiteral("465"));

    // Answering No to the warning puts the pick back to index 1, so security stays SslTls; the
    // warning's default button is No.
    prompter.answer(QMessageBox::No);
    server.securityInput()->setCurrentIndex(2);
    emit server.securityInput()->activated(2);
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.messages().first().defaultButton, QMessageBox::No);
    QCOMPARE(server.securityInput()->currentIndex(), 1);
    QCOMPARE(server.security(), SmtpSecurity::SslTls);

    // With Yes the mode becomes unencrypted and the port goes back to 25.
    prompter.answer(QMessageBox::Yes);
    server.securityInput()->setCurrentIndex(2);
    emit server.securityInput()->activated(2);
    QCOMPARE(server.security(), SmtpSecurity::None);
    QCOMPARE(server.portInput()->text(), QStringLiteral("25"));

    server.hostInput()->setEditText(QStringLiteral("127.0.0.1"));
    server.senderInput()->setText(QStringLiteral("sales@example.cn"));
    server.userInput()->setText(SmtpTestServer::user());
    server.passwordInput()->setText(SmtpTestServer::password());
    // This listener wants a login and offers STARTTLS, so the unencrypted mode refuses rather than
    // send the password in clear.
    server.portInput()->setText(QString::number(m_server->startTlsPort()));
    prompter.clear();
    QVERIFY(!server.connectServer());
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY2(prompter.lastText().contains(QStringLiteral("不能以不加密方式发送密码")), qPrintable(prompter.lastText()));

    // The plain listener needs no login, so the unencrypted mode connects and reports that no
    // login is required.
    server.portInput()->setText(QString::number(m_server->plainPort()));
    prompter.clear();
    QVERIFY(server.connectServer());
    QCOMPARE(server.statusText(), QStringLiteral("服务器不需要验证"));
    QVERIFY(prompter.messages().isEmpty());
    message.subject = QStringLiteral("内网通知");
    message.body = {QStringLiteral("正文")};
    // Sends straight through the client, with no mail window; an empty failed list means the one
    // address was accepted.
    QVERIFY(client.sendAll(message, {QStringLiteral("li@example.cn")}, {}).failed.isEmpty());
    const QList<QJsonObject> got = m_server->waitForMessages(1);
    QCOMPARE(got.size(), 1);
    // The server records which listener took the message, showing it came in over the plain port.
    QCOMPARE(got.first().value(QStringLiteral("listener")).toString(), QStringLiteral("plain"));
}

// A message larger than the SIZE the server announced is refused before the run: nothing is
// sent and no run is logged.
void TestMailSend::sizeOverServerLimitRefusedBeforeRun()
{
    SmtpTestServer::Options o;
    // A server of its own that announces an 8000-byte SIZE; the 9000-byte attachment is over it
    // even before encoding.
    o.sizeLimit = 8000;
    SmtpTestServer small(o);
    QXR_REQUIRE_SMTP(small);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    Dialogs dialogs;
    TfrmMain main;
    QVERIFY(main.firstShow());
    openMail(main);
    TfrmMail *mail = mailWindow(main);
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("目录.bin"));
    QFile f(big);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(9000, 'x'));
    f.close();
    compose(mail, QStringLiteral("目录"), QStringLiteral("见附件"));
    // The attachment is set on the message directly, bypassing any file dialog.
    mail->message().attachments = {big};
    QVERIFY(connectTo(mail, 0, small.startTlsPort(), small.caFile()));
    mail->addAll();
    prompter.clear();
    QVERIFY(mail->commands()->run(QStringLiteral("发送")));
    QCOMPARE(prompter.messages().size(), 1);
    // The size is checked against the server's limit before the run starts, so runs stays empty
    // and the server gets nothing.
    QVERIFY2(prompter.lastText().contains(QStringLiteral("超过服务器允许")), qPrintable(prompter.lastText()));
    QVERIFY(runs().isEmpty());
    QCOMPARE(small.messages().size(), 0);
    // The run stops at the size check, so neither preview nor any other dialog is opened.
    QVERIFY(dialogs.opened.isEmpty());
}

QTEST_MAIN(TestMailSend)
#include "tst_mailsend.moc"
