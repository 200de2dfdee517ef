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
    auto *banner = new QLabel(QStringLiteral("客户资料"), contentPanel());
    banner->setObjectName(QStringLiteral("banner"));
    banner->setStyleSheet(QStringLiteral("QLabel#banner { font-size: 16pt; font-weight: bold; color: white;"
                                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f5d8a, stop:1 #8fb3d9);"
                                         " padding: 6px 12px; }"));

    using F = RightFlag::Flag;
    const QString right = QStringLiteral("301");
    m_bar->setRecordSet(m_records);
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), right, F::Insert,
                TfrmCustomers::logText(QStringLiteral("新增")),
                [](const CommandContext &c) { return !c.inserting; }, [this] {
                    // A pending change is stored first, without the checks of "保存".
                    if (m_fields->form()->isPending())
                        m_records->post();
                    else
                        m_records->cancel();
                    m_records->append();
                    begin();
                }});
    // "保存" logs inside RecordForm::save, after which its checks run.
    QPushButton *save = m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), QString(), F::None, QString(),
                                    [](const CommandContext &c) { return c.editing; },
                                    [this] { m_fields->form()->save(TfrmCustomers::logText(QStringLiteral("保存"))); }});
    m_bar->add({QStringLiteral("删除"), QKeySequence(), right, F::Delete, TfrmCustomers::logText(QStringLiteral("删除")), {},
                [this] { CustomerActions::deleteCurrent(this, m_records); }});
    m_bar->add({QStringLiteral("打印"), QKeySequence(), right, F::Print, TfrmCustomers::logText(QStringLiteral("打印")), {},
                [this] { CustomerActions::print(this, QStringLiteral("CustomerDetail"), m_records); }});
    m_bar->add({QStringLiteral("关闭"), QKeySequence(), QString(), F::None, QString(), {}, [this] { requestClose(); }});
    m_bar->addStretch();
    m_nav->setRecordSet(m_records);
    m_fields->form()->setLastTarget(save);

    connect(m_fields, &CustomerForm::countryEdited, m_fields, &CustomerForm::updateRegion);
    connect(m_nav, &RecordNavigator::moved, this, &TfrmCustomerNew::afterMove);

    buildTabs();

    auto *top = new QHBoxLayout;
    top->addWidget(m_bar, 1);
    top->addWidget(m_nav);
    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    layout->addLayout(top);
    layout->addWidget(m_fields);
    layout->addWidget(m_tabs, 1);
}

void TfrmCustomerNew::begin()
{
    m_fields->updateRegion();
    m_fields->focusCode();
}

void TfrmCustomerNew::afterMove()
{
    m_fields->updateRegion();
    // Pointing the file area may fail (a folder that cannot be made): the change is abandoned.
    if (!CommandRunner::guarded(this, [this] { CustomerLists::pointFileAreaAtCurrent(m_records); }))
        m_records->cancel();
}

bool TfrmCustomerNew::requestClose()
{
    if (!m_fields->form()->confirmClose(this, CustomerRules::customerCloseQuestion()))
        return false;
    emit closeRequested();
    return true;
}
