#pragma once
#include "AnalysisChart.h"

#include <QAbstractItemModel>

class QTreeView;

// The ranked rows beside a ranking chart, in rank order: the first rows one by one, as many as
// the chart draws bars, then one row "其余 N 项" holding the sum of all later rows, which opens
// onto them. So the table stays complete while the chart stays bounded, and its top-level
// rows always add up to the whole.
//   columns: "名次" (rank, 1 first; empty on the sum row), "名称", "金额" (money, "#,##0.00"),
//   "占比" (share of all rows, "0.00%")
// Qt::UserRole holds the raw numbers the view sorts on; the sum row stays at the foot.
class RankingModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit RankingModel(QObject *parent = nullptr);

    // rows in rank order; shown: how many of them the chart draws.
    void setRows(const QList<AnalysisChart::Item> &rows, int shown);
    int shownCount() const { return m_shown; }
    int restCount() const { return int(m_rows.size()) - m_shown; }
    double restSum() const { return m_restSum; }
    double total() const { return m_total; }
    static QString restLabel(int count); // "其余 N 项"

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool isRestRow(const QModelIndex &index) const;
    QString shareText(double value) const;

    QList<AnalysisChart::Item> m_rows;
    int m_shown = 0;
    double m_restSum = 0;
    double m_total = 0;
};

// A view of the model as the ranking windows show it under their chart, sortable by any column.
QTreeView *newRankingView(RankingModel *model, QWidget *parent);
