/*
 * A modal dialog for a user who has no password yet, which asks for a new password twice. OK goes
 * through FormKeys::checkNewPassword and accepts the dialog only when that check passes, so
 * password() is meant to be read after acceptance.
 */
#include "ChoosePasswordDialog.h"
#include "FormKeys.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmChoosePassword::TfrmChoosePassword(const QString &userId, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChoosePassword"));
    setWindowTitle(QStringLiteral("设置口令"));
    setModal(true);

    auto *intro = new QLabel(QStringLiteral("用户“%1”尚未设置口令，请设置登录口令并再输入一次确认。").arg(userId));
    intro->setWordWrap(true);

    m_new = FormKeys::lineInput("edtNew", true);
    m_confirm = FormKeys::lineInput("edtConfirm", true);

    auto *form = new QFormLayout;
    FormKeys::addRow(form, QStringLiteral("新口令："), m_new);
    FormKeys::addRow(form, QStringLiteral("确认口令："), m_confirm);

    m_ok = FormKeys::button(QStringLiteral("确定"), "btnOk");
    auto *cancel = FormKeys::button(QStringLiteral("取消"), "btnCancel");
    connect(m_ok, &QPushButton::clicked, this, &TfrmChoosePassword::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(FormKeys::buttonRow({m_ok, cancel}));
    setMinimumWidth(340);

    // Enter is chained through the two inputs and ends in a click on "确定", which runs the same
    // check as the button.
    FormKeys::chainEnter(this, {m_new, m_confirm}, [this] { m_ok->click(); });
    m_new->setFocus();
}

QString TfrmChoosePassword::password() const { return m_new->text(); }

void TfrmChoosePassword::confirm()
{
    // When the check fails, the dialog stays open.
    if (FormKeys::checkNewPassword(this, m_new, m_confirm))
        accept();
}
