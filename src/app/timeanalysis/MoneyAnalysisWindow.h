#pragma once
#include "db/DataModule.h"
#include "shell/HostedWindow.h"
#include "timeanalysis/TimeAnalysis.h"

class AnalysisTableModel;
class CommandBar;
class QTableView;
class QTreeView;
class RankingModel;
class QChart;
class QGraphicsSimpleTextItem;
class QChartView;
class QComboBox;
class DateEdit;

// "收支趋势分析" (frmInOutAnalyse), hosted: the daily totals of income or expense operations of
// a period as a line, one point per day that has any, at equal distances. Computes on "刷新".
// Up to kLabelledPoints points every point and day is captioned; a longer line (a range of
// years) keeps every point but captions only every so many days, so the marks stay bounded.
class TfrmInOutAnalyse : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmInOutAnalyse(QWidget *parent = nullptr);

    DateEdit *fromInput() const { return m_from; }
    DateEdit *toInput() const { return m_to; }
    QComboBox *kindInput() const { return m_kind; }
    TimeAnalysis::Kind kind() const;
    QChart *chart() const;
    QChartView *chartView() const { return m_chartView; }
    CommandBar *commands() const { return m_bar; }
    AnalysisTableModel *points() const { return m_points; } // the table under the line
    QTableView *pointsView() const { return m_pointsView; }

    void resetPeriod(); // the thirty days up to today
    void refresh();     // "刷新"
    // The value captions over the points ("#,##0.###"), drawn by this window: the chart's own
    // point labels cannot group digits and turn large sums into "1.1157e+06".
    QStringList pointCaptions() const;

    static constexpr int kLabelledPoints = 62;
    static constexpr int kCaptionKey = 0; // QGraphicsItem::data key marking a point caption

private:
    void placeCaptions();

    DateEdit *m_from;
    DateEdit *m_to;
    QComboBox *m_kind;
    CommandBar *m_bar;
    QChartView *m_chartView;
    AnalysisTableModel *m_points;
    QTableView *m_pointsView;
    QString m_shownPeriod; // of the last refresh, for the print
    QList<QGraphicsSimpleTextItem *> m_captions;
};

// "资金分配分析" (frmFinanceAnalyse), hosted: the open receivables or payables by outstanding
// amount, largest first: a bar for each of the first ones (Settings::rankingBars()) and, under
// the chart, the table of all of them with the rest summed. Computes on "刷新".
class TfrmFinanceAnalyse : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmFinanceAnalyse(QWidget *parent = nullptr);

    QComboBox *modeInput() const { return m_mode; }
    DataModule::Direction direction() const;
    QChart *chart() const;
    QChartView *chartView() const { return m_chartView; }
    CommandBar *commands() const { return m_bar; }
    RankingModel *table() const { return m_table; }
    QTreeView *tableView() const { return m_tableView; }

    void refresh(); // "刷新"

private:
    QComboBox *m_mode;
    CommandBar *m_bar;
    QChartView *m_chartView;
    RankingModel *m_table;
    QTreeView *m_tableView;
};
