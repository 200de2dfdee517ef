/*
 * Runs the start-up login: a modal window with an editable list of user IDs and a password field,
 * where Enter in the ID moves to the password and Enter in the password presses OK. checkLogin
 * asks UserService about the pair, counts refusals through refuse, sends an account without a
 * password through TfrmChoosePassword, and only after the session user is set and the current
 * rights load does it record the user and accept. run wraps this so the caller gets a single yes
 * or no.
 */
#include "LoginDialog.h"
#include "ChoosePasswordDialog.h"
#include "FormKeys.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "security/CurrentRights.h"
#include "security/UserService.h"
#include "session/Session.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLogin::TfrmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Orvik客户管理专家4.0"));
    // Fixed border and no close box: the window is left only through its two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    m_userBox = new QComboBox;
    m_userBox->setObjectName(QStringLiteral("cmbUser"));
    m_userBox->setEditable(true);
    m_userBox->setInsertPolicy(QComboBox::NoInsert);
    m_userBox->setMinimumWidth(200);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    FormKeys::addRow(form, QStringLiteral("用户ID："), m_userBox);
    FormKeys::addRow(form, QStringLiteral("口  令："), m_password);

    m_ok = new QPushButton(QStringLiteral("确定"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_cancel = new QPushButton(QStringLiteral("取消"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    FormKeys::noAutoDefault({m_ok, m_cancel});
    connect(m_ok, &QPushButton::clicked, this, &TfrmLogin::checkLogin);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmLogin::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(14);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_userBox->installEventFilter(this);
    // While typing, the editable combo box's own line edit receives the key presses, so it is
    // filtered too.
    m_userBox->lineEdit()->installEventFilter(this);
    m_password->installEventFilter(this);

    fillUsers();
    m_userBox->setFocus();
}

void TfrmLogin::fillUsers()
{
    m_userBox->clear();
    CommandRunner::guarded(this, [this] { m_userBox->addItems(UserService::loginUserIds()); });
    // Starts with no ID chosen and an empty edit text, so the user must pick or type one.
    m_userBox->setCurrentIndex(-1);
    m_userBox->setEditText(QString());
    // The refusal count starts again with each fresh list.
    m_failures = 0;
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    // Neither button is a default one, so Enter is handled only here: outside the password it
    // moves to the password, in it it clicks OK.
    if (FormKeys::isEnter(event)) {
        if (watched == m_password)
            m_ok->click();
        else
            m_password->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::reject()
{
    m_user.clear();
    QDialog::reject();
}

void TfrmLogin::checkLogin()
{
    const QString id = m_userBox->currentText();
    if (id.isEmpty()) {
        Prompter::warn(this, QStringLiteral("请选择要登录的用户名称！"));
        m_userBox->setFocus();
        return;
    }
    // Refused is only a starting value; when the lookup fails the method returns before reading
    // it.
    UserService::LoginResult result = UserService::LoginResult::Refused;
    if (!CommandRunner::guarded(this, [&] { result = UserService::checkLogin(id, m_password->text()); }))
        return;

    if (result == UserService::LoginResult::Refused) {
        refuse();
        return;
    }
    if (result == UserService::LoginResult::Disabled) {
        // Not a wrong password: nothing to retry, so it counts no attempt.
        Prompter::warn(this, UserService::disabledMessage());
        m_userBox->setFocus();
        return;
    }
    if (result == UserService::LoginResult::NeedsPassword) {
        // Cancelling the choice leaves the account as it was and the login open at the password.
        TfrmChoosePassword choose(id, this);
        if (choose.exec() != QDialog::Accepted) {
            m_password->setFocus();
            return;
        }
        if (!CommandRunner::guarded(this, [&] { UserService::setPassword(id, choose.password()); }))
            return;
    }
    // Setting the session user and loading its rights form one step; if it fails the session user
    // is cleared again so no half-logged-in state remains.
    const bool loaded = CommandRunner::guarded(this, [&] {
        Session::setCurrentUserId(id);
        CurrentRights::instance().refresh();
    });
    if (!loaded) {
        Session::setCurrentUserId(QString());
        return;
    }
    // m_user is set only here, just before accept; run checks it as well as the exec result.
    m_user = id;
    accept();
}

void TfrmLogin::refuse()
{
    ++m_failures;
    // Example: failures 1, 2 and 3 warn and allow a retry; the fourth makes m_failures 4, above 3,
    // and rejects, so run returns false.
    if (m_failures > 3) {
        Prompter::warn(this, QStringLiteral("对不起，请与系统管理员联系！"));
        reject();
        return;
    }
    Prompter::warn(this, QStringLiteral("口令输入错误，请重新输入！"));
    // Selecting the old text lets the retry replace it by typing.
    m_password->selectAll();
    m_password->setFocus();
}

bool TfrmLogin::run(QWidget *parent)
{
    TfrmLogin dialog(parent);
    // reject clears m_user, so a rejected dialog never reports a user.
    return dialog.exec() == QDialog::Accepted && !dialog.loggedInUser().isEmpty();
}
