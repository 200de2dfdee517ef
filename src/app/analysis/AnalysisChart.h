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
//   chart->showPie(title, AnalysisChart::fromRows(rows));   // distributions
//   chart->showBars(title, AnalysisChart::fromRows(rows));  // rankings, trends
//
// Pie: one slice per item in order, painted in the item's colour (an invalid colour takes the
// next colour of a fixed palette); each slice captioned "label percent" with the percentage as
// "0.00%"; the largest slice pulled out by a tenth of the radius; no axes.
// Bars: one bar per item, first item leftmost, each bar its own colour, captioned below with
// its label and its value as "#,##0.###"; a value axis from zero (or from the lowest negative).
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

    explicit AnalysisChart(QWidget *parent = nullptr);

    void showPie(const QString &title, const QList<Item> &items);
    void showBars(const QString &title, const QList<Item> &items);
    void clear();

    Style style() const { return m_style; }
    QString title() const;
    QList<Item> items() const { return m_items; }
    // The caption of every slice or bar as drawn, in item order.
    QStringList captions() const { return m_captions; }
    // The colour each slice or bar is painted in, in item order.
    QList<QColor> colors() const { return m_colors; }

    QChart *chart() const { return m_chart; }
    QChartView *view() const { return m_view; }

    // Analysis rows to items: the row's label, its value (null = 0) and its colour code
    // (0x00BBGGRR; null = palette).
    static QList<Item> fromRows(const QList<Analysis::Row> &rows);
    static QString valueText(double value);      // "#,##0.###": 1234.5 -> "1,234.5"
    static QString percentText(double fraction); // "0.00%": 0.125 -> "12.50%"
    static QColor paletteColor(int index);

private:
    void reset(Style style, const QString &title, const QList<Item> &items);

    QChart *m_chart;
    QChartView *m_view;
    Style m_style = Style::None;
    QList<Item> m_items;
    QStringList m_captions;
    QList<QColor> m_colors;
};
