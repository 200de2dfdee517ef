/*
 * The editor's sub-item tab: a command bar and a grid over the sub-item set it is given. "新增业务子项"
 * and "修改" open the tables, put the set into append or edit and then hand it to the sub-item
 * window, which tests can replace through setWindowOpener(); "删除" and "刷新" use
 * TfrmOperateNewChild's static helpers on the same set.
 */
#include "SubItemTab.h"
#include "SubItemWindow.h"

#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"

#include <QAbstractItemView>
#include <QVBoxLayout>

namespace {

// A function-local static so the opener exists before any first use; an empty std::function means
// the default modal window.
SubItemTab::WindowOpener &opener()
{
    static SubItemTab::WindowOpener o;
    return o;
}

} // namespace

void SubItemTab::setWindowOpener(WindowOpener o)
{
    opener() = std::move(o);
}

SubItemTab::SubItemTab(RecordSet *subItems, QWidget *parent)
    : QWidget(parent), m_subItems(subItems), m_bar(new CommandBar(this)), m_grid(new DataGrid(this))
{
    // A sub-item belongs to a stored operation: under a new, unsaved one it would have no key.
    const auto canStart = [this](const CommandContext &) { return operationStored(); };
    m_bar->setRecordSet(m_subItems);
    m_bar->add({QStringLiteral("新增业务子项"), {}, {}, RightFlag::None, {}, canStart, [this] { addSubItem(); }});
    m_bar->add({QStringLiteral("修改"), {}, {}, RightFlag::None, {}, canStart, [this] { modifySubItem(); }});
    // "删除" and "刷新" have no predicate, so they stay available under an unsaved operation.
    m_bar->add({QStringLiteral("删除"), {}, {}, RightFlag::None, {}, {}, [this] { deleteSubItem(); }});
    m_bar->add({QStringLiteral("刷新"), {}, {}, RightFlag::None, {}, {}, [this] { refresh(); }});
    m_bar->addStretch();

    m_grid->setRecordSet(m_subItems, {{QStringLiteral("DetailNo"), QStringLiteral("业务详细编号"), 90},
                                      {QStringLiteral("OperateDate"), QStringLiteral("发生日期"), 90},
                                      {QStringLiteral("DTitle"), QStringLiteral("主题"), 150},
                                      {QStringLiteral("InOut"), QStringLiteral("收支类型"), 70},
                                      {QStringLiteral("Price"), QStringLiteral("单价"), 80},
                                      {QStringLiteral("Amount"), QStringLiteral("数量"), 70},
                                      {QStringLiteral("DTotal"), QStringLiteral("总计"), 90},
                                      {QStringLiteral("CurrID"), QStringLiteral("币别"), 60},
                                      {QStringLiteral("RMB"), QStringLiteral("折人民币"), 90}});
    m_grid->sortBy(QStringLiteral("DetailNo"), Qt::AscendingOrder);
    // Exporting the grid needs the same right code as the operation list.
    m_grid->setExportRight(QStringLiteral("304"), QStringLiteral("客户业务管理-业务资料-业务子项-导出"));
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_grid, &DataGrid::activated, this, [this] { m_bar->run(QStringLiteral("修改")); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_grid, 1);
}

bool SubItemTab::operationStored() const
{
    // True when the set exists and either has no master or the master's key is already set; e.g.
    // for a new operation whose key is still null, "新增业务子项" and "修改" are greyed.
    return m_subItems && (!m_subItems->master() || !m_subItems->masterValue().isNull());
}

void SubItemTab::addSubItem() { start(false); }

void SubItemTab::modifySubItem() { start(true); }

void SubItemTab::start(bool modify)
{
    // The tables are opened first so the set is active before it is put into edit or append; "修改"
    // without a current row falls back to a new sub-item.
    TfrmOperateNewChild::openTables(m_subItems);
    if (modify && m_subItems->currentRow() >= 0)
        m_subItems->edit();
    else
        m_subItems->append();
    // A replaced opener takes over completely and the default window is not shown.
    if (opener()) {
        opener()(this, m_subItems);
        return;
    }
    TfrmOperateNewChild window(this, m_subItems);
    window.exec();
}

void SubItemTab::deleteSubItem()
{
    TfrmOperateNewChild::deleteCurrent(this, m_subItems);
}

void SubItemTab::refresh()
{
    // Closing first makes openTables() reopen the set, through the data module when it knows the
    // name.
    m_subItems->close();
    TfrmOperateNewChild::openTables(m_subItems);
}
