/*
 * Builds the hosted salesperson list over the shared tblOperaters set, plus the helpers that the
 * list and the editor both use for deleting and for narrowing tblOperates2. The constructor gives
 * the command bar entries with a right code, a right flag and a log line. It also sets up a grid
 * whose double click runs "修改" and whose row click points the file area at the clicked
 * salesperson. "新增" and "修改" put tblOperaters into append or edit state before emitting
 * editorRequested, so the editor is shown with the cursor already on the row it works on.
 */
#include "OperaterList.h"
#include "OperaterQuery.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "maintenance/FileArea.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"
#include "salespeople/SalespersonService.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kCode = QStringLiteral("303");
const QString kLog = QStringLiteral("客户业务管理-业务员资料");
const QString kOperaterId = QStringLiteral("OperaterID");
} // namespace

// Does nothing on an empty set or when no row is current. A non-empty refusal from the service is
// shown as a warning and leaves the row alone. The row is removed only after OK, so true means
// remove() was reached.
bool SalespersonCommands::deleteCurrent(QWidget *parent, RecordSet *salespeople)
{
    if (salespeople->isEmpty() || salespeople->currentRow() < 0)
        return false;
    const QString refusal = SalespersonService::deleteRefusal(salespeople->value(kOperaterId).toString());
    if (!refusal.isEmpty()) {
        Prompter::warn(parent, refusal);
        return false;
    }
    if (!Prompter::okCancel(parent, SalespersonService::deleteQuestion()))
        return false;
    salespeople->remove();
    return true;
}

void SalespersonCommands::showOperationsOfCurrent(RecordSet *salespeople)
{
    // With no current row the shared tblOperates2 is closed instead of being left on the previous
    // salesperson's operations.
    RecordSet *ops = DataModule::instance().set(QStringLiteral("tblOperates2"));
    if (salespeople->currentRow() < 0) {
        ops->close();
        return;
    }
    SalespersonService::showOperationsOf(ops, salespeople->value(kOperaterId).toString());
}

TfrmOperaters::TfrmOperaters(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmOperaters"));
    setWindowTitle(QStringLiteral("业务员资料"));
    m_salespeople = DataModule::instance().set(QStringLiteral("tblOperaters"));

    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *banner = windowBanner(QStringLiteral("业务员资料"), contentPanel());
    layout->addWidget(banner);

    m_bar = new CommandBar(contentPanel());
    m_bar->setRecordSet(m_salespeople);
    // Only "修改" is disabled on an empty list; "删除" guards itself inside deleteCurrent, and the
    // others work on an empty list.
    const auto notEmpty = [](const CommandContext &c) { return !c.empty; };
    m_bar->add({QStringLiteral("新增"), {}, kCode, RightFlag::Insert, kLog + QStringLiteral("-新增"), {},
                [this] { insertSalesperson(); }});
    m_bar->add({QStringLiteral("修改"), {}, kCode, RightFlag::Modify, kLog + QStringLiteral("-修改"), notEmpty,
                [this] { modifySalesperson(); }});
    m_bar->add({QStringLiteral("删除"), {}, kCode, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                [this] { deleteSalesperson(); }});
    // "刷新" and "关闭" carry no right code and no right flag, unlike the other commands.
    m_bar->add({QStringLiteral("刷新"), {}, {}, RightFlag::None, kLog + QStringLiteral("-刷新"), {},
                [this] { refreshList(); }});
    m_bar->add({QStringLiteral("查询"), {}, kCode, RightFlag::Query, kLog + QStringLiteral("-查询"), {},
                [this] { querySalespeople(); }});
    m_bar->add({QStringLiteral("打印"), {}, kCode, RightFlag::Print, kLog + QStringLiteral("-打印"), {},
                [this] { printList(); }});
    m_bar->addStretch();
    // "关闭" writes no log line; what follows is up to the listener of closeRequested, which returns
    // the shell to the schedule.
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { emit closeRequested(); }});
    layout->addWidget(m_bar);

    m_grid = new DataGrid(contentPanel());
    m_grid->setExportRight(kCode, kLog + QStringLiteral("-导出"));
    m_grid->setRecordSet(m_salespeople, {{kOperaterId, QStringLiteral("业务员代码"), 110},
                                         {QStringLiteral("Name"), QStringLiteral("姓名"), 100},
                                         {QStringLiteral("NickName"), QStringLiteral("昵称"), 90},
                                         {QStringLiteral("Sex"), QStringLiteral("性别"), 60},
                                         {QStringLiteral("Department"), QStringLiteral("部门"), 120},
                                         {QStringLiteral("Duty"), QStringLiteral("职务"), 100},
                                         {QStringLiteral("Native"), QStringLiteral("籍贯"), 150}});
    m_grid->setGroupingEnabled(true);
    // The list opens sorted by salesperson code, ascending.
    m_grid->sortBy(kOperaterId, Qt::AscendingOrder);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setAccessibleName(QStringLiteral("业务员列表"));
    layout->addWidget(m_grid, 1);

    // A double click is "修改" while that command is enabled.
    connect(m_grid, &DataGrid::activated, this, [this] { m_bar->run(QStringLiteral("修改")); });
    // Only a click that leaves a current row moves the file area; otherwise it stays where it was.
    connect(m_grid, &DataGrid::currentRowClicked, this, [this] {
        CommandRunner::guarded(this, [this] {
            if (m_salespeople->currentRow() >= 0)
                FileArea::instance().pointAtSalesperson(m_salespeople->value(kOperaterId).toString());
        });
    });
}

void TfrmOperaters::pointFiles()
{
    // The folder of all salespeople comes first, then, when a row is current, that salesperson's
    // own folder; an empty list leaves the file area at the folder.
    FileArea::instance().pointAtOperaters();
    if (!m_salespeople->isEmpty() && m_salespeople->currentRow() >= 0)
        FileArea::instance().pointAtSalesperson(m_salespeople->value(kOperaterId).toString());
}

void TfrmOperaters::insertSalesperson()
{
    // tblOperates2 is closed so a new salesperson starts with no operations shown. A pending edit
    // on tblOperaters is cancelled, not saved, before the new row is appended.
    DataModule::instance().set(QStringLiteral("tblOperates2"))->close();
    if (m_salespeople->isEditing())
        m_salespeople->cancel();
    m_salespeople->append();
    emit editorRequested(true);
}

void TfrmOperaters::modifySalesperson()
{
    // Without a current row nothing happens and the editor is not requested.
    if (m_salespeople->currentRow() < 0)
        return;
    // The order matters: the row is put into edit and its operations narrowed before the signal,
    // so the editor that is hosted in response already finds both.
    m_salespeople->edit();
    SalespersonCommands::showOperationsOfCurrent(m_salespeople);
    emit editorRequested(false);
    FileArea::instance().pointAtSalesperson(m_salespeople->value(kOperaterId).toString());
}

// The list needs nothing after a delete, so the result is not used here.
void TfrmOperaters::deleteSalesperson() { SalespersonCommands::deleteCurrent(this, m_salespeople); }

void TfrmOperaters::refreshList()
{
    // The query's filter stays in force.
    m_salespeople->close();
    m_salespeople->open();
}

void TfrmOperaters::querySalespeople()
{
    // The dialog works on the shared set itself, so a confirmed query narrows this list directly;
    // exec's result is not needed.
    TfrmOperaterQuery dialog(m_salespeople, this);
    dialog.exec();
}

void TfrmOperaters::printList()
{
    // Without an "OperaterList" catalogue entry printing does nothing. Otherwise the preview is
    // built from the set as it stands, under the current query.
    if (const PrintEntry *entry = PrintCatalogue::find(QStringLiteral("OperaterList")))
        ReportJob::preview(this, *entry, ReportData::fromModel(*m_salespeople));
}
