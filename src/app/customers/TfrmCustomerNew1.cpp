/*
 * A dialog version of the customer editor on the tblCustomers2 set. It has the same CustomerForm,
 * built with true as its second argument, and its record commands plus close, but no navigator or
 * tabs. Closing goes through mayClose, which asks the customer close question.
 */
#include "TfrmCustomerNew1.h"
#include "CustomerActions.h"
#include "CustomerForm.h"
#include "TfrmCustomers.h"

#include "customers/CustomerRules.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"

#include <QVBoxLayout>

TfrmCustomerNew1::TfrmCustomerNew1(QWidget *parent)
    : ClosingDialog(parent)
    , m_records(DataModule::instance().set(QStringLiteral("tblCustomers2")))
    , m_fields(new CustomerForm(m_records, true, this))
    , m_bar(new CommandBar(this))
{
    setObjectName(QStringLiteral("frmCustomerNew1"));
    setWindowTitle(QStringLiteral("客户资料"));
    // The record commands' callback puts the focus into the code and then refreshes the region.
    m_fields->addRecordCommands(m_bar, this, [this] {
        m_fields->focusCode();
        m_fields->updateRegion();
    });
    m_bar->add({QStringLiteral("关闭"), QKeySequence(), QString(), RightFlag::None, QString(), {}, [this] { requestClose(); }});
    m_bar->addStretch();
    // Here the region stays enabled whatever country is chosen; only "新增" sets it.
    m_fields->setRegionEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_fields);
    resize(720, 520);
}

void TfrmCustomerNew1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The code input gets the focus on every show, after the base show has run.
    m_fields->focusCode();
}

bool TfrmCustomerNew1::mayClose()
{
    return m_fields->form()->confirmClose(this, CustomerRules::customerCloseQuestion());
}
