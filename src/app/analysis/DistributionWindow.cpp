/*
 * Builds the analysis windows that show a pie and, for most of them, a list of summary lines.
 * AnalysisWindow lays out a banner, a strip of selectors, a command bar and a splitter holding the
 * chart and the optional list, then installs the output commands with the chart as their source.
 * DistributionWindow adds the selectors its member needs. Its refresh() runs the matching
 * Distribution query, shows the lines, sets the chart's measure and draws the pie, in that order.
 * CustStyleWindow sets up the same mode and kind selectors as the customer-level window.
 */
#include "DistributionWindow.h"
#include "AnalysisChart.h"
#include "AnalysisOutput.h"

#include "CommandRunner.h"
#include "form/CommandBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using Distribution::Member;

AnalysisWindow::AnalysisWindow(const QString &objectName, const QString &caption, const QString &prompt,
                               bool withSummary, QWidget *parent)
    : HostedWindow(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(windowBanner(caption, contentPanel()));

    auto *strip = new QWidget(contentPanel());
    // The selector layout is kept so that subclasses, addPeriodInputs and addKindInput can append
    // widgets after the prompt label. The strip is their parent.
    m_selectors = new QHBoxLayout(strip);
    m_selectors->setContentsMargins(8, 4, 8, 4);
    m_selectors->addWidget(new QLabel(prompt, strip));
    layout->addWidget(strip);

    m_bar = new CommandBar(contentPanel());
    m_bar->add({QStringLiteral("刷新"), QKeySequence(Qt::Key_F5), {}, RightFlag::None, {}, {}, [this] { refresh(); }});
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { emit closeRequested(); }});
    // Present in the strip but never shown and without effect.
    m_bar->add({QStringLiteral("打印"), {}, {}, RightFlag::None, {}, [](const CommandContext &) { return false; }, [] {}});
    m_bar->button(QStringLiteral("打印"))->hide();
    m_bar->addStretch();
    layout->addWidget(m_bar);

    auto *split = m_split = new QSplitter(Qt::Horizontal, contentPanel());
    m_chart = new AnalysisChart(split);
    m_chart->setMinimumSize(360, 280);
    split->addWidget(m_chart);
    if (withSummary) {
        m_summary = new QListWidget(split);
        m_summary->setAccessibleName(caption + QStringLiteral("结果"));
        m_summary->setSelectionMode(QAbstractItemView::NoSelection);
        m_summary->setMinimumWidth(220);
        split->addWidget(m_summary);
        // The chart takes three parts of any extra width for each one the list takes.
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 1);
    }
    layout->addWidget(split, 1);
    // The period lambda reads m_shownPeriod each time a command runs. Exports and prints therefore
    // carry the period of the last refresh, not the dates now in the inputs.
    AnalysisOutput::install(this, m_bar, AnalysisOutput::chartSource(caption, m_chart, [this] { return m_shownPeriod; }));
}

QStringList AnalysisWindow::summaryLines() const
{
    QStringList out;
    // Without a list the result is empty.
    if (m_summary)
        for (int i = 0; i < m_summary->count(); ++i)
            out << m_summary->item(i)->text();
    return out;
}

void AnalysisWindow::addPeriodInputs()
{
    QWidget *strip = m_selectors->parentWidget();
    const auto dateInput = [strip](const QString &name) {
        auto *edit = new QDateEdit(strip);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setAccessibleName(name);
        return edit;
    };
    m_from = dateInput(QStringLiteral("开始日期"));
    m_to = dateInput(QStringLiteral("结束日期"));
    m_selectors->addWidget(m_from);
    m_selectors->addWidget(new QLabel(QStringLiteral("至"), strip));
    m_selectors->addWidget(m_to);
    // The inputs get the default range as soon as they exist, before any open().
    presetPeriod();
}

void AnalysisWindow::presetPeriod()
{
    // Windows without date inputs have no period to reset.
    if (!m_from)
        return;
    const QDate today = QDate::currentDate();
    m_from->setDate(today.addDays(-30));
    m_to->setDate(today);
}

void AnalysisWindow::addKindInput()
{
    m_kind = new QComboBox(m_selectors->parentWidget());
    m_kind->addItems({QStringLiteral("收入"), QStringLiteral("支出")});
    m_kind->setAccessibleName(QStringLiteral("收支"));
    m_selectors->addWidget(m_kind);
}

Analysis::Kind AnalysisWindow::kind() const
{
    // Index 1 of the combo is 支出. A window without the combo always asks for income.
    return m_kind && m_kind->currentIndex() == 1 ? Analysis::Kind::Expense : Analysis::Kind::Income;
}

Analysis::Period AnalysisWindow::period() const
{
    // Without date inputs the period is default-constructed. Otherwise the texts are passed as
    // displayed, alongside the dates.
    if (!m_from)
        return {};
    return {m_from->date(), m_to->date(), m_from->text(), m_to->text()};
}

void AnalysisWindow::showSummary(const QStringList &lines)
{
    // The period the figures are of, for the print: the dates may be edited after the refresh.
    m_shownPeriod = m_from ? QStringLiteral("统计期间：%1 至 %2").arg(m_from->text(), m_to->text()) : QString();
    // The shown period is set before this check, so windows without a list still give their prints
    // a period. Without date inputs it is empty.
    if (!m_summary)
        return;
    m_summary->clear();
    m_summary->addItems(lines);
}

QString DistributionWindow::caption(Member member)
{
    switch (member) {
    case Member::Region:
    // Country shares Region's caption, just as it shares Region's window.
    case Member::Country: return QStringLiteral("地区分布分析");
    case Member::CustLevel: return QStringLiteral("客户级别分析");
    case Member::CustOrigin: return QStringLiteral("客户来源分析");
    case Member::CustState: return QStringLiteral("客户状态分析");
    case Member::CustVocation: return QStringLiteral("客户行业分析");
    case Member::OperateOrigin: return QStringLiteral("业务来源分析");
    case Member::OperateType: return QStringLiteral("业务类型分析");
    }
    // Reached only for a value outside the enum's cases.
    return QString();
}

QString DistributionWindow::objectNameOf(Member member)
{
    switch (member) {
    case Member::Region:
    case Member::Country: return QStringLiteral("frmRegionAnalyse");
    case Member::CustLevel: return QStringLiteral("frmCustLevelAnalyse");
    case Member::CustOrigin: return QStringLiteral("frmCustOriginAnalyse");
    case Member::CustState: return QStringLiteral("frmCustStateAnalyse");
    case Member::CustVocation: return QStringLiteral("frmCustVocationAnalyse");
    case Member::OperateOrigin: return QStringLiteral("frmOperateOriginAnalyse");
    case Member::OperateType: return QStringLiteral("frmOperateStyleAnalyse");
    }
    return QString();
}

namespace {
QString promptOf(Member m)
{
    switch (m) {
    case Member::Region:
    case Member::Country: return QStringLiteral("请选择按国家或者地区分析：");
    case Member::CustLevel:
    case Member::CustOrigin: return QStringLiteral("请选择具体内容查询分析：");
    default: return QStringLiteral("请选择时间段分析：");
    }
}
} // namespace

// Region and Country get no summary list. The member is stored with Country folded into Region.
DistributionWindow::DistributionWindow(Member member, QWidget *parent)
    : AnalysisWindow(objectNameOf(member), caption(member), promptOf(member),
                     member != Member::Region && member != Member::Country, parent)
    , m_member(member == Member::Country ? Member::Region : member)
{
    // Only Region, CustLevel and CustOrigin get a mode combo. For the others m_mode stays null,
    // and later code reads it only in those three members' branches.
    switch (m_member) {
    case Member::Region:
        m_mode = new QComboBox(this);
        // Index 1 (国家) selects the country list in refresh() and the category in applyMeasure().
        m_mode->addItems({QStringLiteral("地区"), QStringLiteral("国家")});
        break;
    case Member::CustLevel:
    case Member::CustOrigin:
        m_mode = new QComboBox(this);
        m_mode->addItems(Distribution::modeTexts());
        break;
    default:
        break;
    }
    if (m_mode) {
        m_mode->setAccessibleName(QStringLiteral("分析方式"));
        selectors()->addWidget(m_mode);
    }
    if (m_member == Member::CustLevel || m_member == Member::CustOrigin) {
        addKindInput();
        // The income/expense choice matters only at mode index 2, which applyMeasure() labels as
        // contract money. Calling follow() once sets the state for the first index before any
        // change signal arrives.
        const auto follow = [this] { kindInput()->setEnabled(m_mode->currentIndex() == 2); };
        connect(m_mode, &QComboBox::currentIndexChanged, this, follow);
        follow();
    } else if (m_member != Member::Region) {
        addPeriodInputs();
    }
    selectors()->addStretch();
}

void DistributionWindow::refresh()
{
    CommandRunner::guarded(this, [this] {
        Analysis::Result result;
        switch (m_member) {
        case Member::Region:
        case Member::Country:
            result = Distribution::region(m_mode->currentIndex() == 1);
            break;
        case Member::CustLevel:
        case Member::CustOrigin:
            // The mode is cast straight from the combo index, so modeTexts() must list the modes
            // in the enum's order.
            result = Distribution::customerMode(m_member, static_cast<Distribution::Mode>(m_mode->currentIndex()), kind());
            break;
        case Member::CustState:
        case Member::CustVocation:
            result = Distribution::customerPeriod(m_member, period());
            break;
        case Member::OperateOrigin:
        case Member::OperateType:
            result = Distribution::operationPeriod(m_member, period());
            break;
        }
        // showSummary runs first, so the shown period comes from the same inputs the query just
        // read. applyMeasure then reads the mode now selected, the same one the query used, before
        // the pie is drawn.
        showSummary(result.lines);
        applyMeasure();
        chart()->showPie(result.title, AnalysisChart::fromRows(result.chart));
    });
}

void DistributionWindow::applyMeasure()
{
    const QString customers = QStringLiteral("客户数量"), operations = QStringLiteral("业务数量");
    QString category;
    switch (m_member) {
    case Member::Region:
    case Member::Country: category = m_mode->currentIndex() == 1 ? QStringLiteral("国家") : QStringLiteral("地区"); break;
    case Member::CustLevel: category = QStringLiteral("客户级别"); break;
    case Member::CustOrigin: category = QStringLiteral("客户来源"); break;
    case Member::CustState: category = QStringLiteral("客户状态"); break;
    case Member::CustVocation: category = QStringLiteral("行业"); break;
    case Member::OperateOrigin: category = QStringLiteral("业务来源"); break;
    case Member::OperateType: category = QStringLiteral("业务类型"); break;
    }
    switch (m_member) {
    case Member::CustLevel:
    case Member::CustOrigin:
        switch (m_mode->currentIndex()) {
        // For CustLevel at mode 2, the measure becomes 合同金额 in 元 over the category 客户级别. Mode 0,
        // or any index other than 1 and 2, counts customers.
        case 1: chart()->setMeasure(operations, QStringLiteral("笔"), category); return;
        case 2: chart()->setMeasure(QStringLiteral("合同金额"), QStringLiteral("元"), category); return;
        default: chart()->setMeasure(customers, QStringLiteral("个"), category); return;
        }
    case Member::OperateOrigin: chart()->setMeasure(operations, QStringLiteral("笔"), category); return;
    case Member::OperateType: chart()->setMeasure(QStringLiteral("合同金额"), QStringLiteral("元"), category); return;
    // Region, CustState and CustVocation count customers.
    default: chart()->setMeasure(customers, QStringLiteral("个"), category); return;
    }
}

CustStyleWindow::CustStyleWindow(QWidget *parent)
    : AnalysisWindow(QStringLiteral("frmCustStyleAnalyse"), QStringLiteral("客户类型分析"),
                     QStringLiteral("请选择具体内容查询分析："), true, parent)
{
    // The mode combo is a local captured by the lambda. Unlike DistributionWindow, this window
    // keeps no m_mode.
    auto *mode = new QComboBox(this);
    mode->addItems(Distribution::modeTexts());
    mode->setAccessibleName(QStringLiteral("分析方式"));
    selectors()->addWidget(mode);
    addKindInput();
    connect(mode, &QComboBox::currentIndexChanged, this, [this, mode] { kindInput()->setEnabled(mode->currentIndex() == 2); });
    // Set directly rather than through the lambda, because the combo starts at index 0, where the
    // kind does not apply.
    kindInput()->setEnabled(false);
    selectors()->addStretch();
}
