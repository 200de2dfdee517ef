/*
 * Narrows a customer set with one condition chosen from CustomerQuery's list and an optional text.
 * On "确定" the pending edit is cancelled and the filter is built from the condition, the text, the
 * current user and whether that user is an administrator. The window closes only when
 * CustomerQuery::apply reports a match. TfrmCustomerQuery4 is the same window on tblCustomers2.
 */
#include "TfrmCustomerQuery3.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "customers/CustomerLists.h"
#include "customers/CustomerQuery.h"
#include "db/DataModule.h"
#include "session/Session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmCustomerQuery3::TfrmCustomerQuery3(RecordSet *customers, QWidget *parent)
    : QDialog(parent), m_customers(customers), m_condition(new QComboBox(this)), m_text(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setObjectName(QStringLiteral("frmCustomerQuery3"));
    setWindowTitle(QStringLiteral("客户查询"));
    m_condition->addItems(CustomerQuery::conditions());
    auto *condLabel = new QLabel(QStringLiteral("请选择查询条件："), this);
    auto *textLabel = new QLabel(QStringLiteral("请输入查询条件："), this);
    labelInput(condLabel, m_condition);
    labelInput(textLabel, m_text);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    m_ok->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(condLabel, 0, 0);
    grid->addWidget(m_condition, 0, 1);
    grid->addWidget(textLabel, 1, 0);
    grid->addWidget(m_text, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // The signal is connected first, and conditionChanged is then called once by hand, so the text
    // input starts in the state that suits the first condition.
    connect(m_condition, &QComboBox::currentIndexChanged, this, &TfrmCustomerQuery3::conditionChanged);
    connect(m_ok, &QPushButton::clicked, this, &TfrmCustomerQuery3::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    conditionChanged();
    m_condition->setFocus();
}

void TfrmCustomerQuery3::conditionChanged()
{
    m_text->clear();
    // The text is cleared on every change of condition and disabled only for the all-customers
    // condition.
    m_text->setEnabled(m_condition->currentText() != CustomerQuery::allCustomers());
}

void TfrmCustomerQuery3::confirm()
{
    CommandRunner::guarded(this, [this] {
        const bool admin = CustomerLists::currentUserIsAdministrator();
        const QString condition = m_condition->currentText();
        // When the condition needs a text and none is given, a warning is shown and nothing is
        // queried; only administrators get the focus back in the text input.
        if (CustomerQuery::needsText(condition, m_text->text())) {
            Prompter::warn(this, CustomerQuery::needsTextMessage());
            if (admin)
                m_text->setFocus();
            return;
        }
        // The pending edit is cancelled before the filter is applied.
        m_customers->cancel();
        const auto filter = CustomerQuery::build(condition, m_text->text(), Session::currentUserId(), admin);
        // With no match, the window stays open and shows a warning instead of closing.
        if (CustomerQuery::apply(m_customers, filter))
            accept();
        else
            Prompter::warn(this, CustomerQuery::noMatchMessage());
    });
}

TfrmCustomerQuery4::TfrmCustomerQuery4(QWidget *parent)
    : TfrmCustomerQuery3(DataModule::instance().set(QStringLiteral("tblCustomers2")), parent)
{
    setObjectName(QStringLiteral("frmCustomerQuery4"));
}
