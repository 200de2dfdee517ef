/*
 * Builds the two hosted money analyses: the daily income or expense trend as a line over a day
 * table, and the open receivables or payables as bars over a ranking table. Each constructor lays
 * out the banner, a selector strip with the command bar, and a vertical splitter of chart over
 * table. It then hands AnalysisOutput a Source of lambdas, so output reads the chart, table and
 * period as they are when asked. Nothing is computed until "刷新" calls refresh(). Refresh empties
 * the chart, fetches the data through CommandRunner::guarded and rebuilds the series and axes with
 * the shared helpers below.
 */
#include "MoneyAnalysisWindow.h"

#include "Accessibility.h"
#include "analysis/AnalysisChart.h"
#include "analysis/AnalysisOutput.h"
#include "analysis/AnalysisTable.h"
#include "analysis/RankingModel.h"
#include "session/Settings.h"
#include "CommandRunner.h"
#include "form/CommandBar.h"
#include "timeanalysis/MoneyAnalysis.h"
#include "form/DateEdit.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QValueAxis>
#include <QVBoxLayout>

using TimeAnalysis::Kind;

namespace {

// Each window draws a single series whose meaning is given by the chart title, so the legend is
// hidden.
QChartView *newChartView(QWidget *parent)
{
    auto *view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->chart()->legend()->hide();
    return view;
}

// The chart emptied of its series and axes before a refresh draws it again.
void clear(QChart *chart)
{
    // removeAllSeries drops only the series. Each axis is removed separately and then deleted,
    // because removeAxis hands ownership back to the caller and the axis would otherwise outlive
    // its use.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// Category labels must be unique; a repeated one gets its row's code.
QStringList uniqueLabels(const QStringList &labels, const QStringList &codes)
{
    // QBarCategoryAxis does not append a duplicate category, so a repeat would lose its caption.
    // Only the second and later occurrences get a suffix: labels A, B, A with codes 7, 8, 9 give
    // A, B, A [9]. codes needs at least as many entries as labels.
    QStringList out;
    QSet<QString> seen;
    for (int i = 0; i < labels.size(); ++i) {
        QString label = labels[i];
        if (seen.contains(label))
            label += QStringLiteral(" [%1]").arg(codes[i]);
        seen.insert(label);
        out << label;
    }
    return out;
}

QValueAxis *valueAxis(QChart *chart, double low, double high)
{
    auto *y = new QValueAxis(chart);
    // The range always takes in zero, and its top is at least low + 1, so an all-zero series still
    // has a span. For example, low 0 and high 0 give 0..1, and low -50 and high 200 give -50..200.
    // applyNiceNumbers then widens the range to round ticks.
    y->setRange(std::min(0.0, low), std::max(high, low + 1));
    y->applyNiceNumbers();
    y->setTitleText(QStringLiteral("金额（元）"));
    y->setLabelFormat(QStringLiteral("%.0f"));
    return y;
}

// Both callers add the series to the chart before calling this. The axes are added to the chart
// before they are attached to the series.
void addAxes(QChart *chart, QAbstractSeries *series, const QStringList &categories, double low, double high,
             const QString &categoryTitle)
{
    auto *x = new QBarCategoryAxis(chart);
    x->append(categories);
    // With eight or fewer categories the captions stay horizontal; with nine or more they turn
    // upright to fit side by side.
    if (categories.size() > 8)
        x->setLabelsAngle(-90);
    x->setTruncateLabels(false); // turned captions have the height they need
    x->setTitleText(categoryTitle);
    QValueAxis *y = valueAxis(chart, low, high);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// A horizontal axis over point positions 0..n-1 captioned at every step-th position only.
void addSparseAxes(QChart *chart, QAbstractSeries *series, const QStringList &categories, int step, double low,
                   double high)
{
    auto *x = new QCategoryAxis(chart);
    x->setTitleText(QStringLiteral("日期"));
    // Each caption sits at its own value, so it stands under its point rather than between two
    // category boundaries.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // With step 4 and 200 days, positions 0, 4, …, 196 are captioned, which gives 50 captions;
    // every point is still drawn.
    for (int i = 0; i < categories.size(); i += step)
        x->append(categories.at(i), i);
    // A half-step margin on each side keeps the first and last points off the plot's edges, as on
    // the bar category axis used for short lines.
    x->setRange(-0.5, categories.size() - 0.5);
    x->setLabelsAngle(-90);
    QValueAxis *y = valueAxis(chart, low, high);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Prompt, selectors, "刷新", "关闭" and the hidden, inactive "打印".
CommandBar *titleStrip(HostedWindow *window, QHBoxLayout *strip, const std::function<void()> &refresh)
{
    // The bar stretches over the rest of the strip. The caller passes it to
    // AnalysisOutput::install afterwards.
    auto *bar = new CommandBar(window->contentPanel());
    bar->add({QStringLiteral("刷新"), {}, {}, RightFlag::None, {}, {}, refresh});
    // Close only emits the signal; TimeAnalysisWindows decides what the work area shows next.
    bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [window] { emit window->closeRequested(); }});
    bar->add({QStringLiteral("打印"), {}, {}, RightFlag::None, {}, [](const CommandContext &) { return false; }, [] {}})
        ->hide();
    strip->addWidget(bar, 1);
    return bar;
}

} // namespace

// The only state set here is the layout, a reset period and the output source. The chart stays
// empty until the first refresh.
TfrmInOutAnalyse::TfrmInOutAnalyse(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmInOutAnalyse"));
    setWindowTitle(QStringLiteral("收支趋势分析"));
    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(windowBanner(windowTitle(), contentPanel()));
    auto *strip = new QHBoxLayout;
    const auto dateInput = [this] {
        auto *edit = new DateEdit(contentPanel());
        edit->setAllowEmpty(false);
        return edit;
    };
    m_from = dateInput();
    m_to = dateInput();
    m_kind = new QComboBox(contentPanel());
    m_kind->addItems({QStringLiteral("收入"), QStringLiteral("支出")});
    m_kind->setAccessibleName(QStringLiteral("收入或支出"));
    auto *prompt = new QLabel(QStringLiteral("请选择时间段分析："), contentPanel());
    labelInput(prompt, m_from);
    auto *until = new QLabel(QStringLiteral("至"), contentPanel());
    labelInput(until, m_to);
    strip->addWidget(prompt);
    strip->addWidget(m_from);
    strip->addWidget(until);
    strip->addWidget(m_to);
    strip->addWidget(m_kind);
    m_bar = titleStrip(this, strip, [this] { refresh(); });
    layout->addLayout(strip);
    auto *column = new QSplitter(Qt::Vertical, contentPanel());
    m_chartView = newChartView(column);
    // The points as a table under the line: day, amount and its share of the period.
    m_points = new AnalysisTableModel(this);
    m_points->setHeaders(QStringLiteral("日期"), QStringLiteral("金额（元）"));
    m_points->setMoney(true);
    // The view shows the sort proxy rather than m_points itself, so the view's row order can
    // differ from the model's after a header click.
    auto *proxy = new AnalysisSortProxy(this);
    proxy->setSourceModel(m_points);
    m_pointsView = new QTableView(column);
    m_pointsView->setModel(proxy);
    m_pointsView->setAccessibleName(QStringLiteral("数据表"));
    m_pointsView->setSortingEnabled(true);
    m_pointsView->sortByColumn(-1, Qt::AscendingOrder); // date order until a header is clicked
    m_pointsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pointsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pointsView->setAlternatingRowColors(true);
    m_pointsView->verticalHeader()->hide();
    m_pointsView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    column->addWidget(m_chartView);
    column->addWidget(m_pointsView);
    // The chart gets three parts of the spare height to the table's one.
    column->setStretchFactor(0, 3);
    column->setStretchFactor(1, 1);
    layout->addWidget(column, 1);
    // The inputs start at the last thirty days. TimeAnalysisWindows::inOutAnalyse resets them
    // again each time the window is hosted.
    resetPeriod();
    // The captions are scene items, not part of the series, so they must be moved whenever the
    // plot area changes, for example on a resize or when the axes lay out again.
    connect(chart(), &QChart::plotAreaChanged, this, &TfrmInOutAnalyse::placeCaptions);
    AnalysisOutput::Source source;
    source.caption = windowTitle();
    source.chart = [this] { return chart(); };
    source.shownSize = [this] { return m_chartView->size(); };
    // Output reads the proxy, so a printed table follows the order the user sorted it in.
    source.table = [this] { return m_pointsView->model(); };
    source.figure = [](double v) { return AnalysisChart::moneyText(v); };
    // The period is empty until the first successful refresh. After that it keeps the last shown
    // period, even if the inputs change before printing.
    source.period = [this] { return m_shownPeriod; };
    AnalysisOutput::install(this, m_bar, source);
}

// Index 1 is "支出". Any other index, including -1 when nothing is selected, counts as income.
Kind TfrmInOutAnalyse::kind() const { return m_kind->currentIndex() == 1 ? Kind::Expense : Kind::Income; }
QChart *TfrmInOutAnalyse::chart() const { return m_chartView->chart(); }

void TfrmInOutAnalyse::resetPeriod()
{
    // The range runs from thirty days before today through today: 31 days counting both ends.
    const QDate today = QDate::currentDate();
    m_from->setDate(today.addDays(-30));
    m_to->setDate(today);
}

QStringList TfrmInOutAnalyse::pointCaptions() const
{
    QStringList out;
    // The captions come in point order as refresh made them. The list is empty before a refresh
    // and when the line is too long to caption every point.
    for (const QGraphicsSimpleTextItem *item : m_captions)
        out << item->text();
    return out;
}

void TfrmInOutAnalyse::placeCaptions()
{
    // Before any refresh the chart has no series, so value(0) yields null and nothing is moved.
    auto *line = qobject_cast<QLineSeries *>(chart()->series().value(0));
    if (!line)
        return;
    // The loop is bounded by both counts, so no caption maps a point the line lacks.
    for (int i = 0; i < m_captions.size() && i < line->count(); ++i) {
        QGraphicsSimpleTextItem *item = m_captions.at(i);
        const QPointF at = chart()->mapToPosition(line->at(i), line);
        const QRectF box = item->boundingRect();
        // The caption is centred on its point, with its bottom 3 pixels above it.
        item->setPos(at.x() - box.width() / 2, at.y() - box.height() - 3);
    }
}

void TfrmInOutAnalyse::refresh()
{
    // A date naming no day is refused first; the chart shown stays.
    if (!DateEdit::commitFocused())
        return;
    QChart *c = chart();
    // The captions are children of the chart item, so deleting them takes them off the scene. The
    // list is emptied so placeCaptions never reaches a freed item.
    qDeleteAll(m_captions);
    m_captions.clear();
    clear(c);
    m_points->setItems({}, false);
    QList<MoneyAnalysis::TrendPoint> points;
    // If the computation fails, the chart and table stay empty and m_shownPeriod keeps the
    // previous period.
    if (!CommandRunner::guarded(this, [&] { points = MoneyAnalysis::trend(m_from->date(), m_to->date(), kind()); }))
        return;
    // The period uses the inputs' text, which is the same text the chart title is built from.
    m_shownPeriod = QStringLiteral("统计期间：%1 至 %2").arg(m_from->text(), m_to->text());
    QList<AnalysisChart::Item> items;
    items.reserve(points.size());
    for (const MoneyAnalysis::TrendPoint &p : points)
        items.append({p.day.toString(QStringLiteral("yyyy-MM-dd")), p.value, QColor()});
    m_points->setItems(items, false);
    auto *line = new QLineSeries(c);
    QStringList days;
    // Both bounds start at 0, so the value axis always takes in zero even when every amount is
    // positive.
    double low = 0, high = 0;
    for (int i = 0; i < points.size(); ++i) {
        // Points stand at equal distances whatever the gap between their days.
        line->append(i, points[i].value);
        days << points[i].day.toString(QStringLiteral("yyyy-MM-dd"));
        low = std::min(low, points[i].value);
        high = std::max(high, points[i].value);
    }
    line->setPointsVisible(false);
    // With kLabelledPoints at 62, 62 points get one caption per point. 63 points switch to the
    // sparse axis with step (63 + 61) / 62 = 2, and 200 points give step 4. This rounding up keeps
    // the captions at 62 or fewer.
    const bool every = points.size() <= kLabelledPoints;
    c->addSeries(line);
    if (every)
        addAxes(c, line, days, low, high, QStringLiteral("日期"));
    else
        addSparseAxes(c, line, days, (int(points.size()) + kLabelledPoints - 1) / kLabelledPoints, low, high);
    c->setTitle(MoneyAnalysis::trendTitle(m_from->text(), m_to->text(), kind()));
    if (every) {
        for (const MoneyAnalysis::TrendPoint &p : points) {
            auto *caption = new QGraphicsSimpleTextItem(MoneyAnalysis::valueText(p.value), c);
            caption->setFont(line->pointLabelsFont());
            caption->setBrush(line->pointLabelsColor());
            caption->setZValue(100); // over the line
            caption->setData(kCaptionKey, true);
            m_captions << caption;
        }
        // The captions are placed once now; from then on plotAreaChanged moves them.
        placeCaptions();
    }
}

TfrmFinanceAnalyse::TfrmFinanceAnalyse(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmFinanceAnalyse"));
    setWindowTitle(QStringLiteral("资金分配分析"));
    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(windowBanner(windowTitle(), contentPanel()));
    auto *strip = new QHBoxLayout;
    m_mode = new QComboBox(contentPanel());
    m_mode->addItems({QStringLiteral("应收账款分析"), QStringLiteral("应付账款分析")});
    auto *prompt = new QLabel(QStringLiteral("请选择资金分配内容分析："), contentPanel());
    labelInput(prompt, m_mode);
    strip->addWidget(prompt);
    strip->addWidget(m_mode);
    m_bar = titleStrip(this, strip, [this] { refresh(); });
    layout->addLayout(strip);
    auto *column = new QSplitter(Qt::Vertical, contentPanel());
    m_chartView = newChartView(column);
    m_table = new RankingModel(this);
    m_tableView = newRankingView(m_table, column);
    column->addWidget(m_chartView);
    column->addWidget(m_tableView);
    column->setStretchFactor(0, 3);
    column->setStretchFactor(1, 2);
    layout->addWidget(column, 1);
    AnalysisOutput::Source source;
    source.caption = windowTitle();
    source.chart = [this] { return chart(); };
    source.shownSize = [this] { return m_chartView->size(); };
    source.table = [this] { return m_tableView->model(); };
    source.figure = [](double v) { return AnalysisChart::moneyText(v); };
    source.period = [] { return QString(); }; // open amounts as of today: the print date says when
    AnalysisOutput::install(this, m_bar, source);
}

DataModule::Direction TfrmFinanceAnalyse::direction() const
{
    // Index 1 gives payables. Any other index, including -1 when nothing is selected, gives
    // receivables.
    return m_mode->currentIndex() == 1 ? DataModule::Direction::Payable : DataModule::Direction::Receivable;
}

QChart *TfrmFinanceAnalyse::chart() const { return m_chartView->chart(); }

void TfrmFinanceAnalyse::refresh()
{
    QChart *c = chart();
    clear(c);
    // The table is emptied before the fetch, so a failed computation leaves both the chart and the
    // table blank.
    m_table->setRows({}, 0);
    const DataModule::Direction dir = direction();
    QList<MoneyAnalysis::AllocationBar> bars;
    if (!CommandRunner::guarded(this, [&] { bars = MoneyAnalysis::allocation(dir); }))
        return;
    // The set has no parent; QBarSeries::append below takes ownership of it.
    auto *set = new QBarSet(MoneyAnalysis::allocationTitle(dir));
    QStringList titles, codes;
    double low = 0, high = 0;
    QList<AnalysisChart::Item> ranked;
    ranked.reserve(bars.size());
    for (const MoneyAnalysis::AllocationBar &bar : bars)
        ranked.append({bar.title, bar.surplus.toDouble(), QColor()}); // an empty amount stands as 0
    // With 30 rows and a setting of 10, ten bars are drawn and the table receives all 30 rows with
    // 10 marked as shown. With 4 rows, 4 bars are drawn.
    const int shown = std::min(int(bars.size()), Settings::rankingBars());
    m_table->setRows(ranked, shown);
    // The bars are the first shown rows in the order allocation returned them.
    for (const MoneyAnalysis::AllocationBar &bar : bars.mid(0, shown)) {
        const double value = bar.surplus.toDouble();
        *set << value;
        // The caption under each bar: its label and its value in "#,##0.###".
        titles << bar.title + u'\n' + MoneyAnalysis::valueText(value);
        // The codes run in step with titles, so uniqueLabels can tell apart bars whose caption
        // repeats.
        codes << bar.operateId;
        low = std::min(low, value);
        high = std::max(high, value);
    }
    auto *series = new QBarSeries(c);
    series->append(set);
    c->addSeries(series);
    // The category axis is the one that needs unique captions. With more than eight bars the
    // two-line captions turn upright.
    addAxes(c, series, uniqueLabels(titles, codes), low, high, QStringLiteral("业务"));
    c->setTitle(MoneyAnalysis::allocationTitle(dir));
}
