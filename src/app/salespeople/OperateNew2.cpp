/*
 * Modal view of one salesperson's operations over the shared tblOperates2. A command bar and a
 * navigator sit above a scrolling page that holds the Scoped OperateForm. Below it, one tab shows
 * the tblOperateDetail sub-items and the other a customer card built from the form's customer row.
 * Every command hands off to the OperateForm. Insert and close settle pending changes with the
 * scoped close question. A navigator move points the file area at the new row and refreshes
 * whether the links can be used.
 */
#include "OperateNew2.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "customers/CustomerCard.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "operations/OperateForm.h"
#include "operations/OperationRules.h"
#include "operations/SubItemTab.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The prefix of this view's log lines; "新增" and "打印" add their own suffix.
const QString kLog = QStringLiteral("客户业务管理-业务资料");


} // namespace

TfrmOperateNew2::TfrmOperateNew2(QWidget *parent)
    : ClosingDialog(parent), m_ops(DataModule::instance().set(QStringLiteral("tblOperates2")))
{
    setObjectName(QStringLiteral("frmOperateNew2"));
    setWindowTitle(QStringLiteral("业务资料"));
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_bar = new CommandBar(this);
    m_bar->setRecordSet(m_ops);
    const QString code = QStringLiteral("301");
    // "新增" needs right 301 with the Insert flag and is enabled only while not inserting. "保存"
    // below is enabled only while editing.
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), code, RightFlag::Insert,
                kLog + QStringLiteral("-新增"), [](const CommandContext &c) { return !c.inserting; },
                [this] { insertOperation(); }});
    // "保存" writes its own log line: the close question's save path writes none.
    m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, RightFlag::None, {},
                [](const CommandContext &c) { return c.editing; }, [this] { saveOperation(); }});
    // Printing needs right 304 with the Print flag.
    m_bar->add({QStringLiteral("打印"), {}, QStringLiteral("304"), RightFlag::Print, kLog + QStringLiteral("-打印"), {},
                [this] { printOperation(); }});
    // "关闭" goes through requestClose, so mayClose settles any pending change before the view
    // closes.
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { requestClose(); }});
    m_bar->addStretch();
    // Key only: the shortcuts live on the bar, which stays visible.
    m_bar->button(QStringLiteral("新增"))->hide();
    m_bar->button(QStringLiteral("保存"))->hide();
    top->addWidget(m_bar, 1);
    m_nav = new RecordNavigator(this);
    m_nav->setRecordSet(m_ops);
    top->addWidget(m_nav);
    outer->addLayout(top);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
    auto *pageLayout = new QVBoxLayout(page);
    auto *inputs = new QWidget(page);
    m_inputs = new OperateForm(OperateForm::Variant::Scoped, m_ops, inputs);
    pageLayout->addWidget(inputs);

    m_tabs = new QTabWidget(page);
    m_subItems = new SubItemTab(DataModule::instance().set(QStringLiteral("tblOperateDetail")), m_tabs);
    m_tabs->addTab(m_subItems, QStringLiteral("业务子项列表（报价统计）"));
    m_tabs->addTab(CustomerCard::build(m_inputs->customerRow(), CustomerCard::operationFields(), m_tabs), QStringLiteral("客户资料"));
    pageLayout->addWidget(m_tabs, 1);

    // pointFiles runs under a guard, so a failure there still lets the link state be refreshed.
    connect(m_nav, &RecordNavigator::moved, this, [this] {
        CommandRunner::guarded(this, [this] { m_inputs->pointFiles(); });
        m_inputs->updateLinkEnabled();
    });
    resize(820, 640);
}

void TfrmOperateNew2::showEvent(QShowEvent *event)
{
    ClosingDialog::showEvent(event);
    m_inputs->focusCode();
    m_inputs->updateLinkEnabled();
}

void TfrmOperateNew2::insertOperation()
{
    // The salesperson whose operations these are; the set is narrowed to him by a bound value.
    const QVariant salesperson = m_ops->filterParams().value(QStringLiteral("OperaterID"));
    // startNew returns false when the settle question or its checks stop the insert; nothing is
    // appended then.
    if (!m_inputs->startNew(OperationRules::scopedCloseQuestion()))
        return;
    // An empty filter value means the set is not narrowed, and the new row keeps the OperaterID
    // the form gives it.
    if (!salesperson.toString().isEmpty())
        m_ops->setValue(QStringLiteral("OperaterID"), salesperson);
}

bool TfrmOperateNew2::saveOperation() { return m_inputs->save(); }

// Sub-items print with the "OperaterOperateDetail" report.
void TfrmOperateNew2::printOperation() { m_inputs->printSubItems(QStringLiteral("OperaterOperateDetail")); }

// Closing uses the same scoped question as "新增", so both ways settle a pending change alike.
bool TfrmOperateNew2::mayClose() { return m_inputs->settleBeforeClose(OperationRules::scopedCloseQuestion()); }
