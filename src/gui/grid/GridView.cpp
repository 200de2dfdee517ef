/*
 * Paints a GridModel in a tree view with whole-row selection, no editing and clickable,
 * sort-marked headers. Data rows use the normal QTreeView painting, while group rows are painted
 * by hand as one band across the viewport. setGridModel keeps the GridModel pointer next to the
 * view's model so that drawRow can ask whether a row is a group and how deep it sits.
 */
#include "GridView.h"
#include "GridModel.h"

#include <QHeaderView>
#include <QPainter>

GridView::GridView(QWidget *parent) : QTreeView(parent)
{
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setIndentation(18);
    setExpandsOnDoubleClick(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setHighlightSections(false);
    header()->setStretchLastSection(true);
}

void GridView::setGridModel(GridModel *model)
{
    m_grid = model;
    setModel(model);
}

void GridView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A model set only through setModel leaves m_grid null, so every row is then drawn the
    // ordinary way.
    if (!m_grid || !m_grid->isGroupRow(index)) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    const QRect row = option.rect;
    // x0 is where the visual first column starts, so the band follows moved sections and
    // horizontal scrolling.
    const int x0 = columnViewportPosition(header()->logicalIndex(0));
    // The branch area spans one indentation step per ancestor level plus one for the row's own
    // arrow. Depth 1 with indentation 18 gives 36 pixels.
    const int indent = indentation() * (m_grid->depth(index) + 1);
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->save();
    painter->fillRect(row, selected ? palette().brush(QPalette::Highlight) : QBrush(QColor(0xe9, 0xed, 0xf3)));
    painter->setPen(QColor(0xc8, 0xd0, 0xdc));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    painter->restore();
    drawBranches(painter, QRect(x0, row.y(), indent, row.height()), index);
    painter->save();
    QFont f = option.font;
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The caption starts 4 pixels past the branch area and ends 4 pixels before the viewport's
    // right edge. It ignores column boundaries, so the group text runs across the whole row.
    const QRect text(x0 + indent + 4, row.y(), viewport()->width() - x0 - indent - 8, row.height());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}
