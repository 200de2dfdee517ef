/*
 * Lets the session's current user change his password: save verifies the typed old password
 * through UserService, checks the new one typed twice with FormKeys, stores it and closes. Enter
 * moves from old to new to confirm and then focuses Save without pressing it.
 */
#include "PasswordDialog.h"
#include "FormKeys.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "security/UserService.h"
#include "session/Session.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmPassword::TfrmPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("口令设置"));
    setModal(true);

    m_old = FormKeys::lineInput("edtOld", true);
    m_new = FormKeys::lineInput("edtNew", true);
    m_confirm = FormKeys::lineInput("edtConfirm", true);
    for (QLineEdit *e : {m_old, m_new, m_confirm})
        e->setMinimumWidth(200);

    auto *form = new QFormLayout;
    FormKeys::addRow(form, QStringLiteral("旧口令："), m_old);
    FormKeys::addRow(form, QStringLiteral("新口令："), m_new);
    FormKeys::addRow(form, QStringLiteral("确认口令："), m_confirm);

    m_save = FormKeys::button(QStringLiteral("保存"), "btnSave");
    auto *cancel = FormKeys::button(QStringLiteral("取消"), "btnCancel");
    connect(m_save, &QPushButton::clicked, this, &TfrmPassword::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FormKeys::layOutFixed(this, form, FormKeys::buttonRow({m_save, cancel}));

    FormKeys::chainEnter(this, {m_old, m_new, m_confirm}, [this] { m_save->setFocus(); });
    m_old->setFocus();
}

void TfrmPassword::save()
{
    // The user is the session's current ID, read at the moment of saving.
    const QString user = Session::currentUserId();
    if (m_old->text().isEmpty()) {
        Prompter::warn(this, QStringLiteral("对不起，请输入旧口令！"));
        m_old->selectAll();
        m_old->setFocus();
        return;
    }
    bool oldOk = false;
    // A failed check call stops here; only a completed check that says no leads to the
    // wrong-password warning.
    if (!CommandRunner::guarded(this, [&] { oldOk = UserService::verifyPassword(user, m_old->text()); }))
        return;
    if (!oldOk) {
        Prompter::warn(this, QStringLiteral("对不起，输入的旧口令不正确！"));
        m_old->selectAll();
        m_old->setFocus();
        return;
    }
    if (!FormKeys::checkNewPassword(this, m_new, m_confirm))
        return;
    // The dialog closes only after the store succeeds; on failure it stays open with the typed
    // values.
    if (!CommandRunner::guarded(this, [&] { UserService::setPassword(user, m_new->text()); }))
        return;
    Prompter::info(this, QStringLiteral("口令修改成功！"));
    accept();
}
