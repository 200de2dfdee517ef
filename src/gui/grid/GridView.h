#pragma once
#include <QTreeView>

class GridModel;

// The tree that shows a GridModel: group rows are drawn across the whole width in bold with
// their expand arrow; data rows are ordinary rows.
class GridView : public QTreeView
{
public:
    explicit GridView(QWidget *parent = nullptr);
    void setGridModel(GridModel *model);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    GridModel *m_grid = nullptr;
};
