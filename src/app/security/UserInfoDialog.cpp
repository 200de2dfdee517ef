/*
 * Builds a modal dialog that edits the single company profile through seven line inputs in a form.
 * The inputs are filled from CompanyProfile::load when a stored profile exists. save writes them
 * back after CompanyProfile::firstMissing has checked the required fields. Enter walks the inputs
 * in its own chain and ends on the save button. Loading runs through CommandRunner::guarded, and
 * saving runs through CommandRunner::run under its log text.
 */
#include "UserInfoDialog.h"
#include "FormKeys.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "security/CompanyProfile.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmUserInfo::TfrmUserInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserInfo"));
    setWindowTitle(QStringLiteral("用户登记信息"));
    setModal(true);

    m_name = FormKeys::lineInput("edtUserName");
    m_address = FormKeys::lineInput("edtAddress");
    m_telephone = FormKeys::lineInput("edtTelephone");
    m_fax = FormKeys::lineInput("edtFax");
    m_homePage = FormKeys::lineInput("edtHomePage");
    m_email = FormKeys::lineInput("edtEmail");
    m_postCode = FormKeys::lineInput("edtPostCode");
    m_name->setMinimumWidth(320);

    auto *form = new QFormLayout;
    FormKeys::addRow(form, QStringLiteral("用户名称："), m_name);
    FormKeys::addRow(form, QStringLiteral("地　　址："), m_address);
    FormKeys::addRow(form, QStringLiteral("电　　话："), m_telephone);
    FormKeys::addRow(form, QStringLiteral("传　　真："), m_fax);
    FormKeys::addRow(form, QStringLiteral("网　　址："), m_homePage);
    FormKeys::addRow(form, QStringLiteral("联系EMail："), m_email);
    FormKeys::addRow(form, QStringLiteral("邮政编码："), m_postCode);

    m_save = FormKeys::button(QStringLiteral("保存"), "btnSave");
    auto *close = FormKeys::button(QStringLiteral("关闭"), "btnClose");
    connect(m_save, &QPushButton::clicked, this, &TfrmUserInfo::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject); // Escape presses it too
    FormKeys::layOutFixed(this, form, FormKeys::buttonRow({m_save, close}));

    // Enter keeps its own order (the post code right after the fax), not the rows' order.
    FormKeys::chainEnter(this, {m_name, m_address, m_telephone, m_fax, m_postCode, m_email, m_homePage},
                         [this] { m_save->setFocus(); });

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
    // Initial focus goes to the name input, where the Enter chain starts.
    m_name->setFocus();
}

void TfrmUserInfo::save()
{
    CommandRunner::run(this, QStringLiteral("系统设置-用户信息-保存"), [this] {
        // The brace initialiser relies on CompanyInfo's member order: name, address, telephone,
        // fax, home page, email, post code. Reordering either side would silently store values in
        // the wrong fields.
        const CompanyInfo info{m_name->text(),    m_address->text(), m_telephone->text(), m_fax->text(),
                               m_homePage->text(), m_email->text(),  m_postCode->text()};
        // firstMissing reports the first field the profile check refuses, together with its
        // message. Field::None means the info may be stored.
        const CompanyProfile::Missing missing = CompanyProfile::firstMissing(info);
        if (missing.field != CompanyProfile::Field::None) {
            Prompter::warn(this, missing.message);
            // Only UserName, Address and Telephone map to their own inputs; every other reported
            // field focuses the post code input. For example, a Missing with Field::Telephone puts
            // the cursor in m_telephone after the warning.
            QLineEdit *target = missing.field == CompanyProfile::Field::UserName    ? m_name
                                : missing.field == CompanyProfile::Field::Address   ? m_address
                                : missing.field == CompanyProfile::Field::Telephone ? m_telephone
                                                                                    : m_postCode;
            target->setFocus();
            // Leaving the lambda here stores nothing and keeps the dialog open with the user's
            // input intact.
            return;
        }
        // The dialog stays open after storing; only "关闭" or Escape closes it.
        CompanyProfile::save(info);
    });
}
