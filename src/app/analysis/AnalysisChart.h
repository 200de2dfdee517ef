#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "analysis/Distribution.h"

class QChart;
class QChartView;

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
// Pie: at most kMaxSlices slices. Beyond that the largest kMaxSlices - 1 items keep their
// slices, in item order, and the rest fold into one last slice "其他" holding their sum. Each
// slice painted in its item's colour (an invalid colour takes the next colour of a fixed
// palette) and captioned "label percent" with the percentage as "0.00%"; the largest slice
// pulled out by a tenth of the radius; no axes.
// Bars: the first maxBars items (a ranking's top), first item leftmost, each bar its own colour,
// captioned below with its label and its value as "#,##0.###"; a value axis from zero (or from
// the lowest negative).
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

    explicit AnalysisChart(QWidget *parent = nullptr);

    void showPie(const QString &title, const QList<Item> &items);
    void showBars(const QString &title, const QList<Item> &items, int maxBars = kMaxBars);
    void clear();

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
    static QString percentText(double fraction); // "0.00%": 0.125 -> "12.50%"
    static QColor paletteColor(int index);

private:
    void reset(Style style, const QString &title, const QList<Item> &items, const QList<Item> &drawn, int ownMarks);

    QChart *m_chart;
    QChartView *m_view;
    Style m_style = Style::None;
    QList<Item> m_items;
    QList<Item> m_drawn;
    int m_ownMarks = 0;
    QStringList m_captions;
    QList<QColor> m_colors;
};
