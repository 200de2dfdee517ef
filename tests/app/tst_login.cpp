// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "Prompter.h"
#include "db/Sql.h"
#include "security/ChoosePasswordDialog.h"
#include "security/CurrentRights.h"
#include "security/LoginDialog.h"
#include "security/PasswordHash.h"
#include "security/UserService.h"
#include "session/Session.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// Texts expected from the prompter, kept in one place so the data rows stay short.
const QString retry = QStringLiteral("口令输入错误，请重新输入！");
const QString contactAdmin = QStringLiteral("对不起，请与系统管理员联系！");
const QString chooseUser = QStringLiteral("请选择要登录的用户名称！");
const QString disabled = QStringLiteral("该用户已停用，不能登录，请与系统管理员联系！");

// An empty password leaves the account's password unset, as for "fresh".
void addUser(const QString &id, const QString &state, const QString &password)
{
    UserRow r;
    r.userId = id;
    r.userName = id;
    r.deptId = QStringLiteral("D1");
    r.duty = QStringLiteral("x");
    r.state = state;
    UserService::insertUser(r, false);
    if (!password.isEmpty())
        UserService::setPassword(id, password);
}

// Accounts of every login test: bob (pw "bob-pw"), hidden (State "No"), lower (State "no"),
// fresh (password never set).
void addAccounts()
{
    addUser(QStringLiteral("bob"), QStringLiteral("Yes"), QStringLiteral("bob-pw"));
    addUser(QStringLiteral("hidden"), QStringLiteral("No"), QStringLiteral("h-pw"));
    addUser(QStringLiteral("lower"), QStringLiteral("no"), QStringLiteral("l-pw"));
    addUser(QStringLiteral("fresh"), QStringLiteral("Yes"), QString());
    // No account counts as logged in before a test begins.
    Session::setCurrentUserId(QString());
}

// A wrong object name stops the run at once, instead of crashing later on a null pointer.
template <typename T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("missing child %s", name);
    return c;
}

// One click on the OK button. The id is typed into the combo's edit text rather than picked from
// its list. The password box is cleared first so a retry doesn't append to the previous password.
void attempt(TfrmLogin &dlg, const QString &user, const QString &password)
{
    child<QComboBox>(&dlg, "cmbUser")->setEditText(user);
    QLineEdit *pw = child<QLineEdit>(&dlg, "edtPassword");
    pw->clear();
    QTest::keyClicks(pw, password);
    QTest::mouseClick(child<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
}

// Runs `body` on the next modal dialog of type T once it is showing (nested exec loops).
template <typename T> void onModal(std::function<void(T *)> body)
{
    // exec() of a modal dialog blocks the caller, so a 10 ms timer polls for it from inside the
    // nested loop. Matching on T lets two waiters for different dialog types run side by side. The
    // timer stops before body runs, so a body that opens its own nested loop isn't entered twice.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget()); d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            body(d);
        }
    });
    timer->start();
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void offersEveryoneButExactNo();
    void pickedAccountDisabledMeanwhile();
    void attempts_data();
    void attempts();
    void enterOrder();
    void runCancelEndsProgram();
    void runFourthFailureEndsAfterMessage();
    void unsetPasswordMustBeChosen();
    void choosingCancelledStaysInLogin();
};

// Only State spelled exactly "No" is left out of the list: "lower", with "no", is offered,
// "hidden" is not. No user is preselected, there is no close button, and the password is masked.
void TestLogin::offersEveryoneButExactNo()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addAccounts();
    TfrmLogin dlg;
    QComboBox *box = child<QComboBox>(&dlg, "cmbUser");
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        offered << box->itemText(i);
    QCOMPARE(offered, QStringList({"Admin", "bob", "fresh", "lower"}));
    QCOMPARE(box->currentText(), QString());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Orvik客户管理专家4.0"));
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(child<QLineEdit>(&dlg, "edtPassword")->echoMode(), QLineEdit::Password);
}

// The list was filled before another workstation set the account to "No": picking it from the
// list is refused like typing it.
void TestLogin::pickedAccountDisabledMeanwhile()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addAccounts();
    ScriptedPrompter prompter;
    TfrmLogin dlg;
    dlg.show();
    QComboBox *box = child<QComboBox>(&dlg, "cmbUser");
    const int bob = box->findText(QStringLiteral("bob"));
    QVERIFY(bob >= 0);
    // Changes the account after the list was filled, as another workstation would.
    Sql::exec(QStringLiteral("UPDATE tblUser SET State = 'No' WHERE UserID = 'bob'"));
    box->setCurrentIndex(bob);
    QTest::keyClicks(child<QLineEdit>(&dlg, "edtPassword"), QStringLiteral("bob-pw"));
    QTest::mouseClick(child<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
    QCOMPARE(prompter.texts(), QStringList{disabled});
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Warning);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.loggedInUser(), QString());
    QCOMPARE(Session::currentUserId(), QString());
    // The refusal of a disabled account doesn't count as a failed attempt.
    QCOMPARE(dlg.failures(), 0);
}

void TestLogin::attempts_data()
{
    QTest::addColumn<QStringList>("tries");       // "user/password" per click on 确定
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("loggedIn");        // empty: nobody
    QTest::addColumn<bool>("stillOpen");
    const QStringList three{"bob/x", "bob/y", "bob/z"};
    // Three wrong tries use up all but one attempt. On the fourth try success logs in, while
    // failure shows contactAdmin and closes the dialog rejected.
    QTest::newRow("success on the fourth attempt")
        << (three + QStringList{"bob/bob-pw"}) << QStringList{retry, retry, retry} << "bob" << false;
    QTest::newRow("four failures end it")
        << (three + QStringList{"bob/w"}) << QStringList{retry, retry, retry, contactAdmin} << "" << false;
    // An empty user box warns without counting, so bob still has all four tries afterwards.
    QTest::newRow("empty user box is not counted")
        << QStringList{"/x", "/x", "/x", "/x", "bob/1", "bob/2", "bob/3", "bob/bob-pw"}
        << QStringList{chooseUser, chooseUser, chooseUser, chooseUser, retry, retry, retry} << "bob" << false;
    QTest::newRow("unknown id counts like a wrong password")
        << QStringList{"nobody/x", "nobody/x", "nobody/x", "nobody/x"} << QStringList{retry, retry, retry, contactAdmin}
        << "" << false;
    QTest::newRow("typed State No refused") << QStringList{"hidden/h-pw"} << QStringList{disabled} << "" << true;
    QTest::newRow("State No counts no attempt")
        << QStringList{"hidden/h-pw", "hidden/h-pw", "hidden/h-pw", "hidden/h-pw", "bob/bob-pw"}
        << QStringList{disabled, disabled, disabled, disabled} << "bob" << false;
    QTest::newRow("State No with a wrong password is just wrong")
        << QStringList{"hidden/x"} << QStringList{retry} << "" << true;
    QTest::newRow("lower-case no logs in") << QStringList{"lower/l-pw"} << QStringList{} << "lower" << false;
    // A change of case or a trailing space makes the id unknown, which counts as a wrong password.
    QTest::newRow("id must match exactly") << QStringList{"Bob/bob-pw", "bob /bob-pw"} << QStringList{retry, retry}
                                           << "" << true;
    QTest::newRow("empty password against a set one") << QStringList{"bob/"} << QStringList{retry} << "" << true;
    QTest::newRow("wrong password for an unset one") << QStringList{"fresh/anything"} << QStringList{retry} << ""
                                                     << true;
}

void TestLogin::attempts()
{
    QFETCH(QStringList, tries);
    QFETCH(QStringList, messages);
    QFETCH(QString, loggedIn);
    QFETCH(bool, stillOpen);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addAccounts();
    ScriptedPrompter prompter;
    TfrmLogin dlg;
    dlg.show();
    for (const QString &t : tries) {
        QVERIFY(dlg.isVisible());
        // section 0 is the text before the first slash and section 1 everything after it, so
        // "bob/" gives an empty password and "/x" an empty user.
        attempt(dlg, t.section(QLatin1Char('/'), 0, 0), t.section(QLatin1Char('/'), 1));
    }
    QCOMPARE(prompter.texts(), messages);
    for (const auto &m : prompter.messages()) {
        QCOMPARE(m.title, QStringLiteral("系统提示"));
        QCOMPARE(m.icon, QMessageBox::Warning);
    }
    QCOMPARE(dlg.isVisible(), stillOpen);
    QCOMPARE(dlg.loggedInUser(), loggedIn);
    QCOMPARE(Session::currentUserId(), loggedIn);
    if (!stillOpen)
        QCOMPARE(dlg.result(), loggedIn.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
    if (!loggedIn.isEmpty())
        QCOMPARE(CurrentRights::instance().isAdmin(), false);
}

// Return in the user box moves focus to the password instead of submitting. After a failure the
// password is selected, so typing replaces it. The keypad Enter key submits the same way Return
// does.
void TestLogin::enterOrder()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addAccounts();
    ScriptedPrompter prompter;
    TfrmLogin dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QComboBox *box = child<QComboBox>(&dlg, "cmbUser");
    QLineEdit *pw = child<QLineEdit>(&dlg, "edtPassword");
    box->setFocus();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("bob"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), pw);
    QTest::keyClicks(pw, QStringLiteral("nope"));
    QTest::keyClick(pw, Qt::Key_Return);
    QCOMPARE(prompter.texts(), QStringList{retry});
    QCOMPARE(dlg.failures(), 1);
    // The password is selected for retyping.
    QCOMPARE(pw->selectedText(), QStringLiteral("nope"));
    QCOMPARE(QApplication::focusWidget(), pw);
    QTest::keyClicks(pw, QStringLiteral("bob-pw"));
    QTest::keyClick(pw, Qt::Key_Enter);
    QCOMPARE(dlg.loggedInUser(), QStringLiteral("bob"));
}

// Escape in the password box cancels the dialog: run() returns false, nobody is logged in, and no
// message appears.
void TestLogin::runCancelEndsProgram()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addAccounts();
    ScriptedPrompter prompter;
    onModal<TfrmLogin>([](TfrmLogin *d) {
        d->findChild<QComboBox *>(QStringLiteral("cmbUser"))->setEditText(QStringLiteral("bob"));
        QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("edtPassword")), Qt::Key_Escape);
    });
    QCOMPARE(TfrmLogin::run(), false);
    QCOMPARE(Session::currentUserId(), QString());
    QVERIFY(prompter.texts().isEmpty());
}

// run() returns false only after the fourth failure has shown its message.
void TestLogin::runFourthFailureEndsAfterMessage()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addAccounts();
    ScriptedPrompter prompter;
    onModal<TfrmLogin>([](TfrmLogin *d) {
        for (int i = 0; i < 4; ++i)
            attempt(*d, QStringLiteral("Admin"), QStringLiteral("guess"));
    });
    QCOMPARE(TfrmLogin::run(), false);
    QCOMPARE(prompter.texts(), (QStringList{retry, retry, retry, contactAdmin}));
    QCOMPARE(Session::currentUserId(), QString());
}

// Two waiters are queued: the login dialog appears first, and logging in as "fresh" with an empty
// password then opens the choose-password dialog. Each of the first three OK clicks gives a
// warning, in this order: no new password, no confirmation, mismatch.
void TestLogin::unsetPasswordMustBeChosen()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addAccounts();
    ScriptedPrompter prompter;
    onModal<TfrmChoosePassword>([](TfrmChoosePassword *c) {
        auto *first = c->findChild<QLineEdit *>(QStringLiteral("edtNew"));
        auto *second = c->findChild<QLineEdit *>(QStringLiteral("edtConfirm"));
        auto *ok = c->findChild<QPushButton *>(QStringLiteral("btnOk"));
        QTest::mouseClick(ok, Qt::LeftButton); // nothing typed
        QTest::keyClicks(first, QStringLiteral("neu-pw"));
        QTest::mouseClick(ok, Qt::LeftButton); // no confirmation
        QTest::keyClicks(second, QStringLiteral("neu-PW"));
        // On a mismatch only the confirmation is emptied; the new password stays.
        QTest::mouseClick(ok, Qt::LeftButton); // mismatch: confirmation emptied
        QVERIFY(second->text().isEmpty());
        QVERIFY(c->isVisible());
        QTest::keyClicks(second, QStringLiteral("neu-pw"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    onModal<TfrmLogin>([](TfrmLogin *d) { attempt(*d, QStringLiteral("fresh"), QString()); });
    QCOMPARE(TfrmLogin::run(), true);
    QCOMPARE(prompter.texts(), (QStringList{"对不起，请输入新口令！", "对不起，请输入确认口令！",
                                            "对不起，输入的确认口令与新口令不一致！"}));
    QCOMPARE(Session::currentUserId(), QStringLiteral("fresh"));
    const QString stored = Sql::scalar(QStringLiteral("SELECT Password FROM tblUser WHERE UserID = 'fresh'")).toString();
    // The chosen password is stored as a hash that PasswordHash::verify accepts.
    QVERIFY(PasswordHash::verify(QStringLiteral("neu-pw"), stored));
    // From now on the chosen password is needed.
    QCOMPARE(UserService::checkLogin(QStringLiteral("fresh"), QString()), UserService::LoginResult::Refused);
    QCOMPARE(UserService::checkLogin(QStringLiteral("fresh"), QStringLiteral("neu-pw")), UserService::LoginResult::Ok);
}

// Cancelling the choice of a password leaves the login dialog open, with no failure counted and
// the password still unset. A second attempt that does choose one logs Admin in with full rights.
void TestLogin::choosingCancelledStaysInLogin()
{
    TestEnv env(true, QString()); // Admin without a password, as on a new database
    QXR_REQUIRE_ENV(env);
    Session::setCurrentUserId(QString());
    ScriptedPrompter prompter;
    TfrmLogin dlg;
    dlg.show();
    onModal<TfrmChoosePassword>([](TfrmChoosePassword *c) { c->reject(); });
    attempt(dlg, QStringLiteral("Admin"), QString());
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.failures(), 0);
    QCOMPARE(Session::currentUserId(), QString());
    QCOMPARE(UserService::checkLogin(QStringLiteral("Admin"), QString()), UserService::LoginResult::NeedsPassword);

    onModal<TfrmChoosePassword>([](TfrmChoosePassword *c) {
        QTest::keyClicks(c->findChild<QLineEdit *>(QStringLiteral("edtNew")), QStringLiteral("adm"));
        QTest::keyClicks(c->findChild<QLineEdit *>(QStringLiteral("edtConfirm")), QStringLiteral("adm"));
        // Return in the confirmation box submits the choice.
        QTest::keyClick(c->findChild<QLineEdit *>(QStringLiteral("edtConfirm")), Qt::Key_Return);
    });
    attempt(dlg, QStringLiteral("Admin"), QString());
    QCOMPARE(dlg.loggedInUser(), QStringLiteral("Admin"));
    QVERIFY(CurrentRights::instance().isAdmin());
    QVERIFY(CurrentRights::instance().holds(QStringLiteral("102")));
    QVERIFY(prompter.texts().isEmpty());
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
