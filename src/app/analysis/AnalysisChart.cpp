#include "AnalysisChart.h"

#include "form/ColorCode.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QHash>
#include <algorithm>
#include <numeric>
#include <vector>

AnalysisChart::AnalysisChart(QWidget *parent)
    : QWidget(parent)
    , m_chart(new QChart)
    , m_view(new QChartView(m_chart, this))
{
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setVisible(false);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

QString AnalysisChart::title() const { return m_chart->title(); }

QString AnalysisChart::valueText(double value)
{
    QString text = QLocale(QLocale::English).toString(value, 'f', 3);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString AnalysisChart::percentText(double fraction)
{
    return QString::number(fraction * 100.0, 'f', 2) + QLatin1Char('%');
}

QColor AnalysisChart::paletteColor(int index)
{
    static const QList<QColor> palette{QColor(0x4472C4), QColor(0xED7D31), QColor(0xA5A5A5), QColor(0xFFC000),
                                       QColor(0x5B9BD5), QColor(0x70AD47), QColor(0x264478), QColor(0x9E480E),
                                       QColor(0x636363), QColor(0x997300), QColor(0x43682B), QColor(0xC00000)};
    return palette.at(index % palette.size());
}

QList<AnalysisChart::Item> AnalysisChart::fromRows(const QList<Analysis::Row> &rows)
{
    QList<Item> items;
    for (const Analysis::Row &r : rows) {
        Item item;
        item.label = r.label;
        item.value = r.value.isNull() ? 0.0 : r.value.toDouble();
        if (!r.color.isNull() && r.color.isValid())
            item.color = colorFromCode(r.color.toLongLong());
        items << item;
    }
    return items;
}

QString AnalysisChart::otherLabel() { return QStringLiteral("其他"); }

QList<AnalysisChart::Item> AnalysisChart::foldPie(const QList<Item> &items, int maxSlices)
{
    maxSlices = std::max(maxSlices, 2);
    if (items.size() <= maxSlices)
        return items;
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&items](int a, int b) { return items.at(a).value > items.at(b).value; });
    std::vector<bool> kept(items.size(), false);
    for (int i = 0; i < maxSlices - 1; ++i)
        kept[order[i]] = true;
    QList<Item> out;
    out.reserve(maxSlices);
    Item other{otherLabel(), 0.0, QColor(0xA0A0A0)};
    for (int i = 0; i < items.size(); ++i) {
        if (kept[i])
            out << items.at(i);
        else
            other.value += items.at(i).value;
    }
    out << other;
    return out;
}

void AnalysisChart::reset(Style style, const QString &title, const QList<Item> &items, const QList<Item> &drawn,
                          int ownMarks)
{
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    m_style = style;
    m_items = items;
    m_drawn = drawn;
    m_ownMarks = ownMarks;
    m_captions.clear();
    m_colors.clear();
    m_chart->setTitle(title);
    for (int i = 0; i < drawn.size(); ++i)
        m_colors << (drawn.at(i).color.isValid() ? drawn.at(i).color : paletteColor(i));
}

void AnalysisChart::clear() { reset(Style::None, title(), {}, {}, 0); }

void AnalysisChart::showPie(const QString &title, const QList<Item> &items)
{
    const QList<Item> drawn = foldPie(items);
    reset(Style::Pie, title, items, drawn, int(drawn.size() < items.size() ? drawn.size() - 1 : drawn.size()));
    auto *series = new QPieSeries;
    double total = 0;
    for (const Item &item : drawn)
        total += item.value;
    int largest = -1;
    for (int i = 0; i < drawn.size(); ++i) {
        const Item &item = drawn.at(i);
        const QString caption = item.label + QLatin1Char(' ') + percentText(total != 0 ? item.value / total : 0.0);
        m_captions << caption;
        auto *slice = series->append(caption, item.value);
        slice->setColor(m_colors.at(i));
        slice->setLabelVisible(true);
        slice->setLabelArmLengthFactor(0.12);
        if (item.value > 0 && (largest < 0 || item.value > drawn.at(largest).value))
            largest = i;
    }
    if (largest >= 0) {
        QPieSlice *slice = series->slices().at(largest);
        slice->setExploded(true);
        slice->setExplodeDistanceFactor(0.10);
    }
    series->setPieSize(0.6);
    m_chart->addSeries(series);
}

void AnalysisChart::showBars(const QString &title, const QList<Item> &items, int maxBars)
{
    const QList<Item> drawn = items.mid(0, std::clamp(maxBars, 0, kMaxBars));
    reset(Style::Bars, title, items, drawn, int(drawn.size()));
    // Each bar has its own colour, but a set per bar would hold a value at every category (bars x
    // bars of them): bars of one colour share a set, zero at the others' categories, so the sets
    // stay as few as the palette's colours.
    auto *series = new QStackedBarSeries;
    QHash<QRgb, QBarSet *> setOf;
    QStringList categories;
    double low = 0, high = 0;
    for (int i = 0; i < drawn.size(); ++i) {
        const Item &item = drawn.at(i);
        const QString caption = item.label + QLatin1Char('\n') + valueText(item.value);
        m_captions << caption;
        categories << caption;
        QBarSet *&set = setOf[m_colors.at(i).rgba()];
        if (!set) {
            set = new QBarSet(item.label);
            set->append(QList<qreal>(drawn.size(), 0.0));
            set->setColor(m_colors.at(i));
            series->append(set);
        }
        set->replace(i, item.value);
        low = std::min(low, item.value);
        high = std::max(high, item.value);
    }
    m_chart->addSeries(series);
    if (drawn.isEmpty())
        return;
    auto *xAxis = new QBarCategoryAxis;
    xAxis->append(categories);
    if (drawn.size() > 12)
        xAxis->setLabelsAngle(-60);
    m_chart->addAxis(xAxis, Qt::AlignBottom);
    series->attachAxis(xAxis);
    auto *yAxis = new QValueAxis;
    yAxis->setRange(low, high > low ? high * 1.05 : low + 1);
    yAxis->applyNiceNumbers();
    yAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_chart->addAxis(yAxis, Qt::AlignLeft);
    series->attachAxis(yAxis);
}
