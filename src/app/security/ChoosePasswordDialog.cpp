#include "ChoosePasswordDialog.h"
#include "FormKeys.h"

#include "Prompter.h"

#include <QFormLayout>
#include <QHBoxLayout>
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

    m_new = new QLineEdit;
    m_new->setObjectName(QStringLiteral("edtNew"));
    m_new->setEchoMode(QLineEdit::Password);
    m_confirm = new QLineEdit;
    m_confirm->setObjectName(QStringLiteral("edtConfirm"));
    m_confirm->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    FormKeys::addRow(form, QStringLiteral("新口令："), m_new);
    FormKeys::addRow(form, QStringLiteral("确认口令："), m_confirm);

    m_ok = new QPushButton(QStringLiteral("确定"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    FormKeys::noAutoDefault({m_ok, cancel});
    connect(m_ok, &QPushButton::clicked, this, &TfrmChoosePassword::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(340);

    m_new->installEventFilter(this);
    m_confirm->installEventFilter(this);
    m_new->setFocus();
}

QString TfrmChoosePassword::password() const { return m_new->text(); }

bool TfrmChoosePassword::eventFilter(QObject *watched, QEvent *event)
{
    if (FormKeys::isEnter(event)) {
        if (watched == m_new)
            m_confirm->setFocus();
        else
            m_ok->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmChoosePassword::confirm()
{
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
    accept();
}
