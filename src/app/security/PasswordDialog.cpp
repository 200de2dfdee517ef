#include "PasswordDialog.h"
#include "FormKeys.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "security/UserService.h"
#include "session/Session.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPassword::TfrmPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPassword"));
    setWindowTitle(QStringLiteral("口令设置"));
    setModal(true);

    auto masked = [](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(200);
        return e;
    };
    m_old = masked("edtOld");
    m_new = masked("edtNew");
    m_confirm = masked("edtConfirm");

    auto *form = new QFormLayout;
    FormKeys::addRow(form, QStringLiteral("旧口令："), m_old);
    FormKeys::addRow(form, QStringLiteral("新口令："), m_new);
    FormKeys::addRow(form, QStringLiteral("确认口令："), m_confirm);

    m_save = new QPushButton(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    FormKeys::noAutoDefault({m_save, cancel});
    connect(m_save, &QPushButton::clicked, this, &TfrmPassword::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(12);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QLineEdit *e : {m_old, m_new, m_confirm})
        e->installEventFilter(this);
    m_old->setFocus();
}

bool TfrmPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (FormKeys::isEnter(event)) {
        if (watched == m_old)
            m_new->setFocus();
        else if (watched == m_new)
            m_confirm->setFocus();
        else
            m_save->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPassword::save()
{
    const QString user = Session::currentUserId();
    if (m_old->text().isEmpty()) {
        Prompter::warn(this, QStringLiteral("对不起，请输入旧口令！"));
        m_old->selectAll();
        m_old->setFocus();
        return;
    }
    bool oldOk = false;
    if (!CommandRunner::guarded(this, [&] { oldOk = UserService::verifyPassword(user, m_old->text()); }))
        return;
    if (!oldOk) {
        Prompter::warn(this, QStringLiteral("对不起，输入的旧口令不正确！"));
        m_old->selectAll();
        m_old->setFocus();
        return;
    }
    if (m_new->text().isEmpty()) {
        Prompter::warn(this, QStringLiteral("对不起，请输入新口令！"));
        m_new->setFocus();
        return;
    }
    if (m_confirm->text().isEmpty()) {
        Prompter::warn(this, QStringLiteral("对不起，请输入确认口令！"));
        m_confirm->setFocus();
        return;
    }
    if (m_new->text() != m_confirm->text()) {
        Prompter::warn(this, QStringLiteral("对不起，输入的确认口令与新口令不一致！"));
        m_confirm->clear();
        m_confirm->setFocus();
        return;
    }
    if (!CommandRunner::guarded(this, [&] { UserService::setPassword(user, m_new->text()); }))
        return;
    Prompter::info(this, QStringLiteral("口令修改成功！"));
    accept();
}
