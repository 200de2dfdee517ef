#include "UserInfoDialog.h"
#include "FormKeys.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "security/CompanyProfile.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUserInfo::TfrmUserInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserInfo"));
    setWindowTitle(QStringLiteral("用户登记信息"));
    setModal(true);

    auto edit = [](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_name = edit("edtUserName");
    m_address = edit("edtAddress");
    m_telephone = edit("edtTelephone");
    m_fax = edit("edtFax");
    m_homePage = edit("edtHomePage");
    m_email = edit("edtEmail");
    m_postCode = edit("edtPostCode");
    m_name->setMinimumWidth(320);

    auto *form = new QFormLayout;
    FormKeys::addRow(form, QStringLiteral("用户名称："), m_name);
    FormKeys::addRow(form, QStringLiteral("地　　址："), m_address);
    FormKeys::addRow(form, QStringLiteral("电　　话："), m_telephone);
    FormKeys::addRow(form, QStringLiteral("传　　真："), m_fax);
    FormKeys::addRow(form, QStringLiteral("网　　址："), m_homePage);
    FormKeys::addRow(form, QStringLiteral("联系EMail："), m_email);
    FormKeys::addRow(form, QStringLiteral("邮政编码："), m_postCode);

    m_save = new QPushButton(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    auto *close = new QPushButton(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("btnClose"));
    FormKeys::noAutoDefault({m_save, close});
    connect(m_save, &QPushButton::clicked, this, &TfrmUserInfo::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject); // Escape presses it too

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(12);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_enterOrder = {m_name, m_address, m_telephone, m_fax, m_postCode, m_email, m_homePage};
    for (QWidget *w : m_enterOrder)
        w->installEventFilter(this);

    // An empty table gets its row on the first save; until then the inputs start empty.
    CommandRunner::guarded(this, [this] {
        if (const auto info = CompanyProfile::load()) {
            m_name->setText(info->userName);
            m_address->setText(info->address);
            m_telephone->setText(info->telephone);
            m_fax->setText(info->fax);
            m_homePage->setText(info->homePage);
            m_email->setText(info->email);
            m_postCode->setText(info->postCode);
        }
    });
    m_name->setFocus();
}

bool TfrmUserInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (FormKeys::isEnter(event)) {
        const int i = m_enterOrder.indexOf(qobject_cast<QWidget *>(watched));
        if (i >= 0) {
            (i + 1 < m_enterOrder.size() ? m_enterOrder.at(i + 1) : static_cast<QWidget *>(m_save))->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmUserInfo::save()
{
    CommandRunner::run(this, QStringLiteral("系统设置-用户信息-保存"), [this] {
        const CompanyInfo info{m_name->text(),    m_address->text(), m_telephone->text(), m_fax->text(),
                               m_homePage->text(), m_email->text(),  m_postCode->text()};
        const CompanyProfile::Missing missing = CompanyProfile::firstMissing(info);
        if (missing.field != CompanyProfile::Field::None) {
            Prompter::warn(this, missing.message);
            QLineEdit *target = missing.field == CompanyProfile::Field::UserName    ? m_name
                                : missing.field == CompanyProfile::Field::Address   ? m_address
                                : missing.field == CompanyProfile::Field::Telephone ? m_telephone
                                                                                    : m_postCode;
            target->setFocus();
            return;
        }
        CompanyProfile::save(info);
    });
}
