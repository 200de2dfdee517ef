/*
 * Serves a two-level ranked table. Its top-level rows are the first m_shown items and, when any
 * items are left over, one sum row. The sum row's children are those left-over items. The internal
 * id tells children (kRestChild) from top-level rows (0). setRows resets everything at once and
 * recomputes the sums. data() gives display text or raw sort values, and flags the sum row through
 * AnalysisSortProxy::kPinnedRole. newRankingView puts the model behind that proxy in a QTreeView.
 */
#include "RankingModel.h"
#include "AnalysisTable.h"

#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

namespace {
// Children of the sum row carry this id; top-level rows carry 0.
constexpr quintptr kRestChild = 1;
} // namespace

RankingModel::RankingModel(QObject *parent) : QAbstractItemModel(parent) {}

QString RankingModel::restLabel(int count) { return QStringLiteral("其余 %1 项").arg(count); }

void RankingModel::setRows(const QList<AnalysisChart::Item> &rows, int shown)
{
    beginResetModel();
    m_rows = rows;
    // A negative count becomes 0 and a count past the end becomes the row count, so restCount()
    // never goes below 0.
    m_shown = std::clamp(shown, 0, int(rows.size()));
    m_restSum = 0;
    m_total = 0;
    // Example: values 50, 30, 10, 6, 4 with shown 3 give m_total 100 and m_restSum 10.
    for (int i = 0; i < m_rows.size(); ++i) {
        m_total += m_rows.at(i).value;
        if (i >= m_shown)
            m_restSum += m_rows.at(i).value;
    }
    endResetModel();
}

bool RankingModel::isRestRow(const QModelIndex &index) const
{
    // The id test is needed because a child of the sum row can also sit at row m_shown. With no
    // left-over rows there is no sum row at all.
    return index.isValid() && index.internalId() != kRestChild && index.row() == m_shown && restCount() > 0;
}

QModelIndex RankingModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent))
        return {};
    // Only the sum row has children (see rowCount), so a valid parent always means a child of it.
    return createIndex(row, column, parent.isValid() ? kRestChild : quintptr(0));
}

QModelIndex RankingModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() != kRestChild)
        return {};
    // Every child's parent is the sum row, in column 0.
    return createIndex(m_shown, 0, quintptr(0));
}

int RankingModel::rowCount(const QModelIndex &parent) const
{
    // Example: 5 rows with shown 3 give 4 top-level rows, and the sum row opens onto 2 children.
    if (!parent.isValid())
        return m_shown + (restCount() > 0 ? 1 : 0);
    return parent.column() == 0 && isRestRow(parent) ? restCount() : 0;
}

int RankingModel::columnCount(const QModelIndex &) const { return 4; }

QString RankingModel::shareText(double value) const
{
    // A zero total gives a 0% share instead of dividing by zero.
    return AnalysisChart::percentText(m_total != 0 ? value / m_total : 0.0);
}

QVariant RankingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const bool child = index.internalId() == kRestChild;
    // Only the name column keeps the default alignment; numbers and rank are right-aligned.
    if (role == Qt::TextAlignmentRole)
        return index.column() == 1 ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    const bool rest = !child && isRestRow(index);
    if (role == AnalysisSortProxy::kPinnedRole)
        return rest;
    if (role != Qt::DisplayRole && role != Qt::UserRole)
        return {};
    const bool raw = role == Qt::UserRole; // what the table sorts on
    if (rest) {
        switch (index.column()) {
        case 1: return restLabel(restCount());
        case 2: return raw ? QVariant(m_restSum) : QVariant(AnalysisChart::moneyText(m_restSum));
        // The raw share is the plain amount, so sorting by share orders rows the same way as
        // sorting by amount.
        case 3: return raw ? QVariant(m_restSum) : QVariant(shareText(m_restSum));
        // Rank m_shown + 1 places the sum row after the shown rows when sorting by rank, while its
        // rank cell shows nothing.
        default: return raw ? QVariant(m_shown + 1) : QVariant(QString());
        }
    }
    // A child's row counts from the first left-over item. Example: with shown 3, child 0 is
    // m_rows[3], ranked 4.
    const int at = child ? m_shown + index.row() : index.row();
    const AnalysisChart::Item &item = m_rows.at(at);
    switch (index.column()) {
    case 0: return at + 1;
    case 1: return item.label;
    case 2: return raw ? QVariant(item.value) : QVariant(AnalysisChart::moneyText(item.value));
    default: return raw ? QVariant(item.value) : QVariant(shareText(item.value));
    }
}

QVariant RankingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("名次");
    case 1: return QStringLiteral("名称");
    case 2: return QStringLiteral("金额");
    case 3: return QStringLiteral("占比");
    }
    return {};
}

QTreeView *newRankingView(RankingModel *model, QWidget *parent)
{
    auto *view = new QTreeView(parent);
    auto *proxy = new AnalysisSortProxy(view);
    proxy->setSourceModel(model);
    view->setModel(proxy);
    view->setSortingEnabled(true);
    // Column -1 turns sorting off, so rows stay in the model's rank order.
    view->sortByColumn(-1, Qt::AscendingOrder); // rank order until a header is clicked
    view->setUniformRowHeights(true); // the sum row may open onto a hundred thousand rows
    view->setAlternatingRowColors(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAccessibleName(QStringLiteral("排行"));
    // The name column takes the spare width; the other columns keep their own size.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    return view;
}
