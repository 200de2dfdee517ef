/*
 * Builds the two operation editors on top of a shared OperateForm. The hosted main editor works on
 * tblOperates2 and adds a record navigator plus tabs for sub-items and the customer card. The
 * modal customer-scoped editor works on tblOperates or on a set the caller passes in. Each editor
 * fills a CommandBar: every entry gives a caption, a shortcut, a right code and flag, a log text,
 * an enable test and an action. All pending-edit handling lives in OperateForm, so closing, moving
 * and starting a new record each go through its settle methods, passing the editor's own close
 * question.
 */
#include "OperateEditor.h"
#include "OperateForm.h"
#include "SubItemTab.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "customers/CustomerCard.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "maintenance/FileArea.h"
#include "operations/OperationRules.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Prefix of the log text for 新增, 删除 and 打印 in both editors. Each command appends its own suffix,
// such as -删除.
const QString kLog = QStringLiteral("客户业务管理-业务资料");

// "删除" of an editor after its log line: refused while sub-items hang under the operation.
void deleteCurrent(QWidget *parent, RecordSet *ops, const QString &question)
{
    // With no current row there is nothing to delete, and the refusal lookup is skipped too.
    if (ops->isEmpty() || ops->currentRow() < 0)
        return;
    // A non-empty refusal blocks the delete before any question is asked. An empty string lets the
    // delete go on to the question.
    const QString refusal = OperationRules::deleteRefusal(ops->value(QStringLiteral("OperateID")).toString());
    if (!refusal.isEmpty()) {
        Prompter::warn(parent, refusal);
        return;
    }
    // remove acts only on OK, and on the current row checked above.
    if (Prompter::okCancel(parent, question))
        ops->remove();
}



} // namespace

// ---------------------------------------------------------------- main editor

TfrmOperateNew::TfrmOperateNew(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmOperateNew"));
    setWindowTitle(QStringLiteral("新增业务"));
    // Taken by name from DataModule, so this editor works on the same set object as the list. The
    // list's cursor and filter therefore carry over.
    m_ops = DataModule::instance().set(QStringLiteral("tblOperates2"));

    auto *outer = new QVBoxLayout(contentPanel());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(windowBanner(QStringLiteral("业务资料"), contentPanel()));

    m_bar = new CommandBar(contentPanel());
    m_bar->setRecordSet(m_ops);
    // 新增, 删除 and 打印 are checked against this right code. 保存 and 关闭 carry no code and
    // RightFlag::None.
    const QString code = QStringLiteral("304");
    // Disabled while the set is inserting, so 新增 cannot be pressed again in the middle of an
    // insert.
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), code, RightFlag::Insert,
                kLog + QStringLiteral("-新增"), [](const CommandContext &c) { return !c.inserting; },
                [this] { insertOperation(); }});
    // "保存" writes its own log line: the close question's save path writes none.
    m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, RightFlag::None, {},
                [](const CommandContext &c) { return c.editing; }, [this] { saveOperation(); }});
    m_bar->add({QStringLiteral("删除"), {}, code, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                [this] { deleteOperation(); }});
    m_bar->add({QStringLiteral("打印"), {}, code, RightFlag::Print, kLog + QStringLiteral("-打印"), {},
                [this] { printOperation(); }});
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { closeEditor(); }});
    m_bar->addStretch();
    m_nav = new RecordNavigator(contentPanel());
    m_nav->setRecordSet(m_ops);
    // Before each navigator move, pending input is settled: an edit with nothing pending is
    // cancelled, and a pending one goes through the close question. The bool result is handed back
    // to the navigator.
    m_nav->setBeforeMove([this] { return m_inputs->settlePending(OperationRules::mainCloseQuestion()); });
    QVBoxLayout *pageLayout = editorFrame(outer, m_bar, m_nav);
    QWidget *page = pageLayout->parentWidget();
    auto *inputs = new QWidget(page);
    m_inputs = new OperateForm(OperateForm::Variant::Main, m_ops, inputs);
    m_inputs->form()->setLastTarget(m_bar->button(QStringLiteral("保存")));
    pageLayout->addWidget(inputs);

    m_tabs = new QTabWidget(page);
    // The sub-item tab works on the shared tblOperateDetail set.
    m_tabs->addTab(new SubItemTab(DataModule::instance().set(QStringLiteral("tblOperateDetail")), m_tabs),
                   QStringLiteral("业务子项列表（报价统计）"));
    // The customer card is built on OperateForm's private customer row. showCustomer re-filters
    // that row, so the card follows the operation's CustID.
    m_tabs->addTab(CustomerCard::build(m_inputs->customerRow(), CustomerCard::operationFields(), m_tabs), QStringLiteral("客户资料"));
    pageLayout->addWidget(m_tabs, 1);

    // After each move, the file area is pointed at the new operation's customer. This runs inside
    // guarded, so a failure there still lets the link enablement below run.
    connect(m_nav, &RecordNavigator::moved, this, [this] {
        CommandRunner::guarded(this, [this] { m_inputs->pointFiles(); });
        m_inputs->updateLinkEnabled();
    });
}

void TfrmOperateNew::begin()
{
    // Called once the list has positioned the cursor, so the link state reflects the record that
    // is now current.
    m_inputs->focusCode();
    m_inputs->updateLinkEnabled();
}

// A pending edit is settled with the main close question before the new record is appended.
void TfrmOperateNew::insertOperation() { m_inputs->startNew(OperationRules::mainCloseQuestion()); }

bool TfrmOperateNew::saveOperation() { return m_inputs->save(); }

// The main editor asks the list's delete question, while the scoped editor asks the customer one.
void TfrmOperateNew::deleteOperation() { deleteCurrent(this, m_ops, OperationRules::listDeleteQuestion()); }

// Prints the current operation's sub-items through the OperateDetail catalogue entry.
void TfrmOperateNew::printOperation() { m_inputs->printSubItems(QStringLiteral("OperateDetail")); }

bool TfrmOperateNew::closeEditor()
{
    // A failed check keeps the editor open. Answering no to the question cancels the edit, and the
    // editor closes anyway.
    if (!m_inputs->settleBeforeClose(OperationRules::mainCloseQuestion()))
        return false;
    // Emitted only after pending input is settled, so the list never takes over while an edit is
    // open.
    emit listRequested();
    return true;
}

// ---------------------------------------------------------------- customer-scoped editor

TfrmOperateNew1::TfrmOperateNew1(QWidget *parent, RecordSet *operations)
    : ClosingDialog(parent),
      m_ops(operations ? operations : DataModule::instance().set(QStringLiteral("tblOperates")))
{
    setObjectName(QStringLiteral("frmOperateNew1"));
    setWindowTitle(QStringLiteral("业务资料"));
    auto *layout = new QVBoxLayout(this);
    m_bar = new CommandBar(this);
    m_bar->setRecordSet(m_ops);
    // The scoped editor checks 新增 and 删除 against 301, but 打印 below uses 304, the main editor's
    // code.
    const QString code = QStringLiteral("301");
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), code, RightFlag::Insert,
                kLog + QStringLiteral("-新增"), [](const CommandContext &c) { return !c.inserting; }, [this] {
                    // A new operation of this customer: the set's link to its customer fills CustID.
                    m_inputs->startNew(OperationRules::scopedCloseQuestion());
                }});
    m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, RightFlag::None, {},
                [](const CommandContext &c) { return c.editing; }, [this] { saveOperation(); }});
    m_bar->add({QStringLiteral("删除"), {}, code, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                [this] { deleteCurrent(this, m_ops, OperationRules::customerDeleteQuestion()); }});
    m_bar->add({QStringLiteral("打印"), {}, QStringLiteral("304"), RightFlag::Print, kLog + QStringLiteral("-打印"), {},
                [this] {
                    // Nothing is shown when the catalogue lacks the entry. The report data is the
                    // whole operations set, not only the current row.
                    if (const PrintEntry *entry = PrintCatalogue::find(QStringLiteral("CustomerOperateDetail")))
                        ReportJob::preview(this, *entry, ReportData::fromModel(*m_ops));
                }});
    // requestClose belongs to ClosingDialog. The mayClose override below settles pending input
    // with the scoped question.
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { requestClose(); }});
    m_bar->addStretch();
    layout->addWidget(m_bar);
    auto *inputs = new QWidget(this);
    m_inputs = new OperateForm(OperateForm::Variant::Scoped, m_ops, inputs);
    m_inputs->form()->setLastTarget(m_bar->button(QStringLiteral("保存")));
    layout->addWidget(inputs, 1);
    resize(760, 520);
}

void TfrmOperateNew1::showEvent(QShowEvent *event)
{
    // The base class handles the event first, and the focus and link state are then set on every
    // show, because the caller sets up the record before showing.
    ClosingDialog::showEvent(event);
    m_inputs->focusCode();
    m_inputs->updateLinkEnabled();
}

bool TfrmOperateNew1::saveOperation() { return m_inputs->save(); }

// A false result means the check failed, and the dialog stays open.
bool TfrmOperateNew1::mayClose() { return m_inputs->settleBeforeClose(OperationRules::scopedCloseQuestion()); }
