#pragma once
#include "AnalysisChart.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

// The numbers of a chart as a table: one row per item given to the chart (a folded pie's items
// one by one, so the table keeps every figure the picture sums up), with its share of the whole.
//   columns: ["名次" when ranked,] name, value (money "#,##0.00", counts "#,##0.###"),
//   "占比" ("0.00%")
// Display texts are formatted; Qt::UserRole holds the raw number (or the name) to sort on.
class AnalysisTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit AnalysisTableModel(QObject *parent = nullptr);

    void setItems(const QList<AnalysisChart::Item> &items, bool ranked);
    void setHeaders(const QString &nameTitle, const QString &valueTitle);
    void setMoney(bool money);
    bool ranked() const { return m_ranked; }
    double total() const { return m_total; }
    // The column of each field, -1 when absent.
    int rankColumn() const { return m_ranked ? 0 : -1; }
    int nameColumn() const { return m_ranked ? 1 : 0; }
    int valueColumn() const { return nameColumn() + 1; }
    int shareColumn() const { return nameColumn() + 2; }
    // An item's share of the sum of all items; 0 when that sum is 0.
    double share(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<AnalysisChart::Item> m_items;
    bool m_ranked = false;
    bool m_money = false;
    double m_total = 0;
    QString m_nameTitle = QStringLiteral("名称");
    QString m_valueTitle = QStringLiteral("数量");
};

// Sorts on Qt::UserRole and keeps a row that says so (Qt::UserRole + 1 true: a ranking's summed
// rest) at the foot whichever way the column is sorted.
class AnalysisSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    static constexpr int kPinnedRole = Qt::UserRole + 1;
    explicit AnalysisSortProxy(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
