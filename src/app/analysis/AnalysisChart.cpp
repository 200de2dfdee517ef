/*
 * Draws a list of labelled values as a pie or as bars, with a legend list beside a pie and a data
 * table below, plus switches that show the table and order the items by value. showPie and
 * showBars both go through reset, which clears the chart, keeps the full items and the drawn ones,
 * picks each drawn item's colour and hands the items to the table model; they then build the
 * series. redraw repeats the last style with the kept items, so it draws nothing before a show
 * call. useTable can swap the table for another widget, which the table switch then shows and
 * hides.
 */
#include "AnalysisChart.h"
#include "AnalysisTable.h"

#include "form/ColorCode.h"
#include "reports/ReportText.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalStackedBarSeries>
#include <QListWidget>
#include <QPixmap>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QFontMetrics>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QHash>
#include <algorithm>
#include <numeric>
#include <vector>

AnalysisChart::AnalysisChart(QWidget *parent)
    : QWidget(parent)
    , m_chart(new QChart)
    , m_view(new QChartView(m_chart))
    , m_scroll(new QScrollArea)
    , m_legend(new QListWidget)
    , m_column(new QSplitter(Qt::Vertical))
    , m_tableSwitch(new QCheckBox(QStringLiteral("数据表")))
    , m_sortSwitch(new QCheckBox(QStringLiteral("按数值排序")))
    , m_tableModel(new AnalysisTableModel(this))
    , m_proxy(new AnalysisSortProxy(this))
    , m_tableView(new QTableView)
{
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setVisible(false);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(240, 200);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_legend->setAccessibleName(QStringLiteral("图例"));
    m_legend->setSelectionMode(QAbstractItemView::NoSelection);
    m_legend->setMinimumWidth(160);
    m_legend->setMaximumWidth(300); // the pie keeps the room
    m_legend->setUniformItemSizes(true);
    m_legend->hide();

    m_proxy->setSourceModel(m_tableModel);
    m_tableView->setModel(m_proxy);
    m_tableView->setAccessibleName(QStringLiteral("数据表"));
    m_tableView->setSortingEnabled(true);
    m_tableView->sortByColumn(-1, Qt::AscendingOrder); // the chart's order until a header is clicked
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(22);
    m_tableView->horizontalHeader()->setStretchLastSection(false);
    // m_table is what the table switch acts on; useTable may point it at another widget.
    m_table = m_tableView;

    auto *top = new QSplitter(Qt::Horizontal);
    top->addWidget(m_scroll);
    top->addWidget(m_legend);
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 1);
    top->setChildrenCollapsible(false);
    m_column->addWidget(top);
    m_column->addWidget(m_tableView);
    m_column->setStretchFactor(0, 3);
    m_column->setStretchFactor(1, 2);
    m_column->setChildrenCollapsible(false);
    // Starting heights: chart row 300, table 200.
    m_column->setSizes({300, 200});
    m_scroll->setMinimumHeight(220);
    m_tableView->setMinimumHeight(90);

    auto *switches = new QHBoxLayout;
    switches->setContentsMargins(4, 0, 4, 0);
    m_tableSwitch->setChecked(true);
    switches->addWidget(m_tableSwitch);
    switches->addWidget(m_sortSwitch);
    switches->addStretch();
    // Toggles whichever widget m_table currently holds.
    connect(m_tableSwitch, &QCheckBox::toggled, this, [this](bool on) { m_table->setVisible(on); });
    connect(m_sortSwitch, &QCheckBox::toggled, this, &AnalysisChart::setSortByValue);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(switches);
    layout->addWidget(m_column, 1);
}

// An empty category name keeps the previous one. The table model gets the new headers and money
// flag at once, before any redraw.
void AnalysisChart::setMeasure(const QString &name, const QString &unit, const QString &categoryName)
{
    m_measure = name;
    m_unit = unit;
    if (!categoryName.isEmpty())
        m_categoryName = categoryName;
    m_tableModel->setHeaders(categoryTitle(), measureTitle());
    m_tableModel->setMoney(isMoney());
}

QString AnalysisChart::measureTitle() const
{
    // Name "金额" with unit "元" gives "金额（元）"; an empty unit gives the name alone.
    return m_unit.isEmpty() ? m_measure : m_measure + QStringLiteral("（") + m_unit + QStringLiteral("）");
}

QString AnalysisChart::categoryTitle() const { return m_categoryName; }

void AnalysisChart::setSortByValue(bool on)
{
    // An unchanged setting does not redraw. The blocker stops the programmatic check from
    // re-emitting toggled into this method.
    if (on == m_sortByValue)
        return;
    m_sortByValue = on;
    const QSignalBlocker block(m_sortSwitch);
    m_sortSwitch->setChecked(on);
    redraw();
}

void AnalysisChart::redraw()
{
    // A copy, because the show methods pass their items to reset, which reassigns m_items. With
    // Style::None nothing is drawn.
    const QList<Item> items = m_items;
    if (m_style == Style::Pie)
        showPie(title(), items);
    else if (m_style == Style::Bars)
        showBars(title(), items, m_maxBars);
}

void AnalysisChart::useTable(QWidget *table)
{
    m_tableView->hide();
    // Puts the widget in the splitter's second slot, where the built-in view was. It then follows
    // the switch's current state.
    m_column->replaceWidget(1, table);
    m_table = table;
    table->setVisible(m_tableSwitch->isChecked());
}

QWidget *AnalysisChart::tableWidget() const { return m_table; }

void AnalysisChart::setTableVisible(bool on) { m_tableSwitch->setChecked(on); }

bool AnalysisChart::isTableVisible() const { return m_tableSwitch->isChecked(); }

QStringList AnalysisChart::legendEntries() const
{
    QStringList out;
    // Empty unless a pie is shown, since reset hides the legend for every other style.
    if (m_legend->isHidden())
        return out;
    for (int i = 0; i < m_legend->count(); ++i)
        out << m_legend->item(i)->text();
    return out;
}

QStringList AnalysisChart::shownCaptions() const
{
    QStringList out;
    for (int i = 0; i < m_captions.size(); ++i)
        if (i >= m_labelShown.size() || m_labelShown.at(i))
            out << m_captions.at(i);
    return out;
}

QList<AnalysisChart::Item> AnalysisChart::sortedByValue(const QList<Item> &items)
{
    QList<Item> out = items;
    // Largest first. The stable sort keeps items of equal value in their given order.
    std::stable_sort(out.begin(), out.end(), [](const Item &a, const Item &b) { return a.value > b.value; });
    return out;
}

QString AnalysisChart::title() const { return m_chart->title(); }

QString AnalysisChart::valueText(double value)
{
    // Three decimals with trailing zeros cut: 12.500 gives "12.5", 3.000 gives "3", 1234.5 gives
    // "1,234.5". A tiny negative such as -0.0004 rounds to "-0.000", is cut to "-0" and then
    // returned as "0".
    QString text = QLocale(QLocale::English).toString(value, 'f', 3);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString AnalysisChart::moneyText(double value)
{
    return ReportText::format(value, QStringLiteral("money"));
}

QString AnalysisChart::figureText(double value) const
{
    return isMoney() ? moneyText(value) : valueText(value);
}

QString AnalysisChart::percentText(double fraction)
{
    // A fraction of 0.25 gives "25.00%".
    return QString::number(fraction * 100.0, 'f', 2) + QLatin1Char('%');
}

QColor AnalysisChart::paletteColor(int index)
{
    // Hues far apart, light and dark alternating; no grey, which stands for "其他".
    static const QList<QColor> palette{QColor(0x1F77B4), QColor(0xFF7F0E), QColor(0x2CA02C), QColor(0xD62728),
                                       QColor(0x9467BD), QColor(0xBCBD22), QColor(0x8C564B), QColor(0x17BECF),
                                       QColor(0xE377C2), QColor(0x393B79), QColor(0xFFBB78), QColor(0x006D2C)};
    // Wraps around after the twelve colours: index 13 gives the same colour as index 1.
    return palette.at(index % palette.size());
}

QList<AnalysisChart::Item> AnalysisChart::fromRows(const QList<Analysis::Row> &rows)
{
    QList<Item> items;
    for (const Analysis::Row &r : rows) {
        Item item;
        item.label = r.label;
        // A null value counts as 0. A colour is taken only from a non-null, valid value read as an
        // integer code; otherwise it stays invalid and reset picks a palette colour.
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
    // At least two slices. With 5 items and maxSlices 3, the two largest stay in their original
    // order and the other three are summed into a grey "其他" slice at the end. Lists that already
    // fit are returned unchanged, with no "其他".
    maxSlices = std::max(maxSlices, 2);
    if (items.size() <= maxSlices)
        return items;
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions, not items, so the kept ones can be emitted in their original order; ties
    // favour the earlier item.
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
    // Series are removed and deleted by the chart. Axes are removed and then deleted here, since
    // removeAxis hands them back to the caller.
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
    m_labelShown.clear();
    m_legend->clear();
    m_legend->setVisible(style == Style::Pie);
    // An item's own valid colour wins; otherwise the palette colour for its drawn position.
    for (int i = 0; i < drawn.size(); ++i)
        m_colors << (drawn.at(i).color.isValid() ? drawn.at(i).color : paletteColor(i));
    // A pie closes on itself: its last palette slice must not repeat the first one's colour.
    if (style == Style::Pie && drawn.size() > 2 && !drawn.last().color.isValid() && m_colors.last() == m_colors.first())
        m_colors.last() = paletteColor(int(drawn.size()) + 1);
    // The table gets every item, folded or cut ones included, not only the drawn ones.
    m_tableModel->setItems(items, style == Style::Bars);
    QHeaderView *header = m_tableView->horizontalHeader();
    // The name column stretches; the others fit their contents.
    for (int c = 0; c < m_tableModel->columnCount(); ++c)
        header->setSectionResizeMode(c, c == m_tableModel->nameColumn() ? QHeaderView::Stretch
                                                                          : QHeaderView::ResizeToContents);
    // Undoes any enlargement showBars made for side-laid bars.
    m_view->setMinimumSize(240, 200);
}

void AnalysisChart::fillLegend(double total)
{
    // When items were folded, the last entry, the "其他" slice, is suffixed with that count.
    const int folded = foldedCount();
    for (int i = 0; i < m_drawn.size(); ++i) {
        const Item &item = m_drawn.at(i);
        QString name = item.label;
        if (folded > 0 && i == m_drawn.size() - 1)
            name += QStringLiteral("（%1 项）").arg(folded);
        QPixmap swatch(12, 12);
        swatch.fill(m_colors.at(i));
        // For a plain measure, item "A" worth 30 of a total of 120 reads "A  30（25.00%）".
        auto *entry = new QListWidgetItem(QIcon(swatch), name + QStringLiteral("  ") + figureText(item.value)
                                                             + QStringLiteral("（")
                                                             + percentText(total != 0 ? item.value / total : 0.0)
                                                             + QStringLiteral("）"));
        entry->setToolTip(entry->text()); // long names are cut by a narrow legend
        m_legend->addItem(entry);
    }
}

// Style::None keeps the title; a later redraw then draws nothing.
void AnalysisChart::clear() { reset(Style::None, title(), {}, {}, 0); }

void AnalysisChart::showPie(const QString &title, const QList<Item> &items)
{
    // Sorting happens before folding, so "其他" always ends the list. ownMarks counts the drawn
    // slices without "其他" when anything was folded.
    const QList<Item> drawn = foldPie(m_sortByValue ? sortedByValue(items) : items);
    reset(Style::Pie, title, items, drawn, int(drawn.size() < items.size() ? drawn.size() - 1 : drawn.size()));
    auto *series = new QPieSeries;
    double total = 0;
    for (const Item &item : drawn)
        total += item.value;
    int largest = -1;
    for (int i = 0; i < drawn.size(); ++i) {
        const Item &item = drawn.at(i);
        // Caption as label plus share, e.g. "A 25.00%"; it is also the slice's label.
        const QString caption = item.label + QLatin1Char(' ') + percentText(total != 0 ? item.value / total : 0.0);
        m_captions << caption;
        auto *slice = series->append(caption, item.value);
        slice->setColor(m_colors.at(i));
        slice->setBorderColor(Qt::white);
        // Small slices are named in the legend only; of the captioned ones, narrow neighbours
        // alternate short and long arms so that their texts stand apart.
        const double share = total != 0 ? item.value / total : 0.0;
        // Slices below kLabelShare of the total get no label on the pie.
        const bool shown = share >= kLabelShare;
        m_labelShown << shown;
        slice->setLabelVisible(shown);
        // Slices under 12% at odd positions get the long arm (0.32); all others get 0.12.
        slice->setLabelArmLengthFactor(share < 0.12 && (i % 2) ? 0.32 : 0.12);
        // The strict comparison explodes the first of equal largest slices. No slice is exploded
        // when no value is positive.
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
    fillLegend(total);
}

void AnalysisChart::showBars(const QString &title, const QList<Item> &items, int maxBars)
{
    m_maxBars = maxBars;
    // Sorted first, then cut to maxBars clamped to 0 to kMaxBars. The uncut maxBars is kept for
    // redraw.
    const QList<Item> drawn = (m_sortByValue ? sortedByValue(items) : items).mid(0, std::clamp(maxBars, 0, kMaxBars));
    reset(Style::Bars, title, items, drawn, int(drawn.size()));
    int widest = 0;
    const QFontMetrics metrics(font());
    for (const Item &item : drawn) {
        const QString caption = item.label + QLatin1Char('\n') + valueText(item.value);
        m_captions << caption;
        for (const QString &line : caption.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // Upright bars share the width, so a caption wider than its bar's room would be cut.
    // The room is that of a narrow window, as a chart beside a summary list is; a caption of more
    // than about eight characters is read more easily on its own line anyway.
    const int n = int(drawn.size());
    // A width of 800 with 4 bars gives (800-120)/4 = 170, capped at 120. Widths under 480 count as
    // 480, so 6 bars get (480-120)/6 = 60.
    const int uprightRoom = std::min(120, std::max(1, (std::max(width(), 480) - 120) / std::max(1, n)));
    // Bars lie on their side when there are more than kMaxUpright of them, or when the widest
    // caption line plus 8 pixels exceeds the upright room.
    m_horizontal = n > kMaxUpright || widest + 8 > uprightRoom;
    // Category positions run from the bottom up on a side-laid chart: the first item takes the
    // last position so that it stands on top.
    const auto position = [this, n](int i) { return m_horizontal ? n - 1 - i : i; };
    QStringList categories(n);
    for (int i = 0; i < n; ++i)
        categories[position(i)] = m_captions.at(i);
    // Each bar has its own colour, but a set per bar would hold a value at every category (bars x
    // bars of them): bars of one colour share a set, zero at the others' categories, so the sets
    // stay as few as the palette's colours.
    QAbstractBarSeries *series = m_horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries)
                                              : static_cast<QAbstractBarSeries *>(new QStackedBarSeries);
    QHash<QRgb, QBarSet *> setOf;
    // Both start at 0, so the value axis always includes zero.
    double low = 0, high = 0;
    for (int i = 0; i < n; ++i) {
        const Item &item = drawn.at(i);
        // The set is found by colour, and the first bar of that colour names it. Each set holds n
        // values, zero except at its own bars' positions; with 14 uncoloured bars, bars 0 and 12
        // share one set.
        QBarSet *&set = setOf[m_colors.at(i).rgba()];
        if (!set) {
            set = new QBarSet(item.label);
            set->append(QList<qreal>(n, 0.0));
            set->setColor(m_colors.at(i));
            series->append(set);
        }
        set->replace(position(i), item.value);
        low = std::min(low, item.value);
        high = std::max(high, item.value);
    }
    m_chart->addSeries(series);
    // With nothing drawn, the empty series is added but no axes are made.
    if (drawn.isEmpty())
        return;
    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    categoryAxis->setTruncateLabels(false);
    categoryAxis->setTitleText(m_categoryName);
    auto *valueAxis = new QValueAxis;
    // A high of 200 over a low of 0 gives a top of 210 before nice numbers. When high does not
    // exceed low, as with all zeros, the range is low to low + 1.
    valueAxis->setRange(low, high > low ? high * 1.05 : low + 1);
    valueAxis->applyNiceNumbers();
    // Whole numbers only on the value axis labels.
    valueAxis->setLabelFormat(QStringLiteral("%.0f"));
    valueAxis->setTitleText(measureTitle());
    valueAxis->setTruncateLabels(false);
    // Side-laid: each bar adds the font height plus 14 pixels to the view's minimum height, and
    // the width covers the widest caption plus 280.
    if (m_horizontal) {
        m_chart->addAxis(categoryAxis, Qt::AlignLeft);
        m_chart->addAxis(valueAxis, Qt::AlignBottom);
        // A side-laid caption reads on one line; beyond the window's height the picture scrolls.
        // Axis captions are drawn whole even where the view is too narrow for them, so the view
        // is kept wide enough and scrolls sideways in a narrow window rather than clip them.
        m_view->setMinimumSize(widest + 280, n * (metrics.height() + 14) + 140);
    } else {
        // An upright value axis with narrow labels gets too little room for its turned title,
        // which Qt then shortens to a mark: the category axis says what the values count.
        valueAxis->setTitleText(QString());
        // Category "客户", measure "金额", unit "元" give "客户（金额单位：元）".
        categoryAxis->setTitleText(m_categoryName + QStringLiteral("（") + m_measure + QStringLiteral("单位：") + m_unit
                                   + QStringLiteral("）"));
        m_chart->addAxis(categoryAxis, Qt::AlignBottom);
        m_chart->addAxis(valueAxis, Qt::AlignLeft);
    }
    // Attached only after the series and both axes are on the chart.
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
}
