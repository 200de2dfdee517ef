#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "analysis/Distribution.h"

class AnalysisTableModel;
class QChart;
class QChartView;
class QCheckBox;
class QListWidget;
class QScrollArea;
class QSortFilterProxyModel;
class QSplitter;
class QTableView;

// The chart beside an analysis window's summary: one series of labelled values, drawn either
// as a pie or as bars. Every show*() call replaces the series and the title; clear() empties
// the series and keeps the title. Nothing is animated, so a grab right after a call shows the
// final picture.
//
//   chart->showPie(title, AnalysisChart::fromRows(rows));          // distributions
//   chart->showBars(title, AnalysisChart::fromRows(rows), topN);   // rankings
//
// What is drawn is bounded whatever the data (a chart of tens of thousands of marks freezes the
// window for minutes), while items() keeps every item given:
// Above the picture two switches: "数据表" shows or hides the table of the numbers under it
// (every item, not only the drawn ones, with its share), "按数值排序" draws the marks largest
// first instead of in the order given.
// Pie: at most kMaxSlices slices. Beyond that the largest kMaxSlices - 1 items keep their
// slices, in item order, and the rest fold into one last slice "其他" holding their sum. Each
// slice painted in its item's colour (an invalid colour takes the next colour of a fixed
// palette) and captioned "label percent" with the percentage as "0.00%"; the largest slice
// pulled out by a tenth of the radius; no axes.
// Only slices of at least kLabelShare of the whole carry their caption on the drawing, so captions
// do not run into each other; the legend beside the pie lists every slice with its value and
// share.
// Bars: the first maxBars items (a ranking's top), first item leftmost (or topmost), each bar its
// own colour, captioned with its label and its value as "#,##0.###"; a value axis from zero (or
// from the lowest negative) titled with the measure. Captions are never shortened: more than
// kMaxUpright bars, or a caption wider than an upright bar's room, lay the bars on their side,
// one caption per line, in a scroll area when they do not fit the height.
class AnalysisChart : public QWidget
{
    Q_OBJECT
public:
    struct Item {
        QString label;
        double value = 0; // a null figure counts as 0
        QColor color;     // invalid: palette colour
    };
    enum class Style { None, Pie, Bars };

    static constexpr int kMaxSlices = 30;
    static constexpr int kMaxBars = 200;
    static constexpr int kMaxUpright = 8;
    static constexpr double kLabelShare = 0.04;

    explicit AnalysisChart(QWidget *parent = nullptr);

    void showPie(const QString &title, const QList<Item> &items);
    void showBars(const QString &title, const QList<Item> &items, int maxBars = kMaxBars);
    void clear();

    // What the values count, e.g. ("金额", "元"): the value axis title and the table's column
    // "金额（元）". categoryName ("客户", "业务"...) titles the category axis and the table's name
    // column.
    void setMeasure(const QString &name, const QString &unit, const QString &categoryName = QString());
    QString measureTitle() const; // "金额（元）"
    QString categoryTitle() const;
    void setSortByValue(bool on);
    bool sortByValue() const { return m_sortByValue; }
    // Hides the chart's own table and shows this one in its place under the picture (the ranking
    // windows' table with its summed rest).
    void useTable(QWidget *table);
    QWidget *tableWidget() const;
    void setTableVisible(bool on);
    bool isTableVisible() const;
    QCheckBox *tableSwitch() const { return m_tableSwitch; }
    QCheckBox *sortSwitch() const { return m_sortSwitch; }
    AnalysisTableModel *tableModel() const { return m_tableModel; }
    QTableView *tableView() const { return m_tableView; }
    // A pie's legend: per drawn slice "label  value（share）".
    QStringList legendEntries() const;
    QListWidget *legend() const { return m_legend; }
    // Bars drawn on their side (categories down the left).
    bool horizontal() const { return m_horizontal; }
    // The drawn captions whose slice shows them on the picture (a pie's are thresholded).
    QStringList shownCaptions() const;

    Style style() const { return m_style; }
    QString title() const;
    // Every item given to the last show*(), drawn or not.
    QList<Item> items() const { return m_items; }
    // The marks drawn, in drawing order: a pie's last one may be the folded "其他".
    QList<Item> drawn() const { return m_drawn; }
    // How many items have no mark of their own (folded into "其他", or bars past maxBars).
    int foldedCount() const { return int(m_items.size()) - m_ownMarks; }
    // The caption of every slice or bar as drawn.
    QStringList captions() const { return m_captions; }
    // The colour each drawn slice or bar is painted in.
    QList<QColor> colors() const { return m_colors; }

    QChart *chart() const { return m_chart; }
    QChartView *view() const { return m_view; }

    // The slices a pie of these items draws: all of them when there are at most maxSlices,
    // otherwise the largest maxSlices - 1 (equal values: the earlier) in item order followed by
    // "其他" in grey with the sum of the others.
    static QList<Item> foldPie(const QList<Item> &items, int maxSlices = kMaxSlices);
    static QString otherLabel(); // "其他"

    // Analysis rows to items: the row's label, its value (null = 0) and its colour code
    // (0x00BBGGRR; null = palette).
    static QList<Item> fromRows(const QList<Analysis::Row> &rows);
    static QString valueText(double value);      // "#,##0.###": 1234.5 -> "1,234.5"
    // Money as everywhere outside the captions the chart format fixes: thousands separators,
    // two decimals, halves rounded away from zero: 1234.5 -> "1,234.50".
    static QString moneyText(double value);
    bool isMoney() const { return m_unit == QStringLiteral("元"); }
    // A figure in the legend and the table: money as moneyText, counts as valueText.
    QString figureText(double value) const;
    static QString percentText(double fraction); // "0.00%": 0.125 -> "12.50%"
    // A qualitative palette: any two consecutive colours are clearly different.
    static QColor paletteColor(int index);
    static QList<Item> sortedByValue(const QList<Item> &items); // largest first, stable

private:
    void reset(Style style, const QString &title, const QList<Item> &items, const QList<Item> &drawn, int ownMarks);
    void fillLegend(double total);
    void redraw();

    QChart *m_chart;
    QChartView *m_view;
    QScrollArea *m_scroll;
    QListWidget *m_legend;
    QSplitter *m_column;
    QCheckBox *m_tableSwitch;
    QCheckBox *m_sortSwitch;
    AnalysisTableModel *m_tableModel;
    QSortFilterProxyModel *m_proxy;
    QTableView *m_tableView;
    QWidget *m_table; // the table shown under the picture: m_tableView or the window's own
    QString m_measure = QStringLiteral("数量");
    QString m_unit = QStringLiteral("个");
    QString m_categoryName = QStringLiteral("名称");
    bool m_sortByValue = false;
    bool m_horizontal = false;
    int m_maxBars = kMaxBars;
    QList<bool> m_labelShown;
    Style m_style = Style::None;
    QList<Item> m_items;
    QList<Item> m_drawn;
    int m_ownMarks = 0;
    QStringList m_captions;
    QList<QColor> m_colors;
};
