/*
 * Hosts the customer editor over the shared tblCustomers set in place of the list. A CustomerForm
 * holds the customer's fields, a CommandBar the record commands plus print and close, a
 * RecordNavigator the moves, and a tab widget the tabs that buildTabs fills. Before a move and on
 * close, the form's confirmClose asks about a pending change. After a move, the region is
 * refreshed and the file area is pointed at the new current customer.
 */
#include "TfrmCustomerNew.h"
#include "CustomerActions.h"
#include "CustomerForm.h"
#include "TfrmCustomers.h"

#include "CommandRunner.h"
#include "customers/CustomerLists.h"
#include "customers/CustomerRules.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmCustomerNew::TfrmCustomerNew(QWidget *parent)
    : HostedWindow(parent)
    , m_records(DataModule::instance().set(QStringLiteral("tblCustomers")))
    , m_fields(new CustomerForm(m_records, false, contentPanel()))
    , m_bar(new CommandBar(contentPanel()))
    , m_nav(new RecordNavigator(contentPanel()))
    , m_tabs(new QTabWidget(contentPanel()))
{
    setObjectName(QStringLiteral("frmCustomerNew"));
    setWindowTitle(QStringLiteral("客户资料"));
    QLabel *banner = CustomerActions::banner(contentPanel());

    m_fields->addRecordCommands(m_bar, this, [this] { begin(); });
    m_bar->add({QStringLiteral("打印"), QKeySequence(), QStringLiteral("301"), RightFlag::Print,
                TfrmCustomers::logText(QStringLiteral("打印")), {}, [this] { CustomerActions::print(this, QStringLiteral("CustomerDetail"), m_records); }});
    m_bar->add({QStringLiteral("关闭"), QKeySequence(), QString(), RightFlag::None, QString(), {}, [this] { requestClose(); }});
    m_bar->addStretch();
    m_nav->setRecordSet(m_records);

    // Editing the country refreshes the region on the same form.
    connect(m_fields, &CustomerForm::countryEdited, m_fields, &CustomerForm::updateRegion);
    m_nav->setBeforeMove([this] { return m_fields->form()->confirmClose(this, CustomerRules::customerCloseQuestion()); });
    connect(m_nav, &RecordNavigator::moved, this, &TfrmCustomerNew::afterMove);

    buildTabs();

    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    // The inputs keep their height and the tabs room for a few rows; a window smaller than that
    // scrolls instead of squeezing the remarks to one line.
    QVBoxLayout *page = editorFrame(layout, m_bar, m_nav);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_fields);
    // For example, with a line spacing of 16 px the tabs keep at least 224 px. Added with stretch
    // 1, they also take any extra height.
    m_tabs->setMinimumHeight(m_tabs->fontMetrics().lineSpacing() * 14);
    page->addWidget(m_tabs, 1);
}

void TfrmCustomerNew::begin()
{
    // The region is brought up to date with the country before the focus goes into the code.
    m_fields->updateRegion();
    m_fields->focusCode();
}

void TfrmCustomerNew::afterMove()
{
    // The region follows the newly current customer before the file area is pointed at it.
    m_fields->updateRegion();
    // Pointing the file area may fail (a folder that cannot be made): the change is abandoned.
    if (!CommandRunner::guarded(this, [this] { CustomerLists::pointFileAreaAtCurrent(m_records); }))
        m_records->cancel();
}

bool TfrmCustomerNew::requestClose()
{
    // When the user declines, the editor stays and false is returned; closeRequested is emitted
    // only after confirmClose agrees.
    if (!m_fields->form()->confirmClose(this, CustomerRules::customerCloseQuestion()))
        return false;
    emit closeRequested();
    return true;
}
