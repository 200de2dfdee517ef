/*
 * Builds the "按时间分析" window, its three period dialogs, and the manager that creates and hosts all
 * three analysis windows. "查询" opens a modal dialog picked by the mode. The dialog's "确定" calls
 * back into runYear, runQuarter or runRange, which fill the summary list and the pie. The dialog
 * accepts only when that run succeeded, so a bad year or a failed computation leaves it open for
 * another try. There is one manager per main window: it is found by object name among the window
 * parent's direct children, and the windows are children of the main window too.
 */
#include "TimeAnalysisWindow.h"
#include "MoneyAnalysisWindow.h"

#include "Accessibility.h"
#include "analysis/AnalysisChart.h"
#include "analysis/AnalysisOutput.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "form/CommandBar.h"
#include "shell/Shell.h"
#include "timeanalysis/MoneyAnalysis.h"
#include "form/DateEdit.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using TimeAnalysis::Kind;

namespace {
// The navigation page each window is hosted with and set back to on close.
const QString kPage = QStringLiteral("图表分析");

QComboBox *yearBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    // The box is editable, so any year can be typed; the list offers only 2000 to 2010. The
    // current text may name a year that is not in the list.
    box->setEditable(true);
    // What is typed stays as typed: no completion from the list and no entry added on Enter.
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (int y = 2000; y <= 2010; ++y)
        box->addItem(QString::number(y));
    box->setCurrentText(TimeAnalysis::currentYearText());
    return box;
}

// "确定" and "取消" at the foot of a period dialog.
void addButtons(QDialog *dialog, QVBoxLayout *layout, const std::function<void()> &confirm)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    // "确定" is the default button, so Enter in an input runs confirm.
    ok->setAutoDefault(false);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // The button is connected to confirm, not to accept. The dialog closes only when confirm
    // itself calls accept.
    QObject::connect(ok, &QPushButton::clicked, dialog, confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

QLabel *labelled(QWidget *parent, const QString &text, QWidget *input)
{
    auto *label = new QLabel(text, parent);
    labelInput(label, input);
    return label;
}
} // namespace

TfrmTimeAnalyse::TfrmTimeAnalyse(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmTimeAnalyse"));
    setWindowTitle(QStringLiteral("按时间分析"));
    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(windowBanner(windowTitle(), contentPanel()));

    auto *strip = new QHBoxLayout;
    m_mode = new QComboBox(contentPanel());
    m_mode->addItems({QStringLiteral("按年度业务分析"), QStringLiteral("按季度业务分析"), QStringLiteral("选择时间段业务分析")});
    m_kind = new QComboBox(contentPanel());
    m_kind->addItems({QStringLiteral("收入"), QStringLiteral("支出")});
    m_kind->setAccessibleName(QStringLiteral("收入或支出"));
    strip->addWidget(labelled(contentPanel(), QStringLiteral("请选择按时间分析的内容："), m_mode));
    strip->addWidget(m_mode);
    strip->addWidget(m_kind);
    m_bar = new CommandBar(contentPanel());
    // "查询" only opens a dialog; the dialog's confirm does the computing.
    m_bar->add({QStringLiteral("查询"), {}, {}, RightFlag::None, {}, {}, [this] { query(); }});
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { emit closeRequested(); }});
    m_bar->add({QStringLiteral("打印"), {}, {}, RightFlag::None, {}, [](const CommandContext &) { return false; }, [] {}})
        ->hide();
    strip->addWidget(m_bar, 1);
    layout->addLayout(strip);

    auto *split = new QSplitter(contentPanel());
    m_summary = new QListWidget(split);
    m_summary->setAccessibleName(QStringLiteral("分析结果"));
    m_chart = new AnalysisChart(split); // the slice captions name the customers
    m_chart->setMeasure(QStringLiteral("合同金额"), QStringLiteral("元"), QStringLiteral("客户"));
    split->addWidget(m_summary);
    split->addWidget(m_chart);
    split->setStretchFactor(1, 2);
    split->setSizes({320, 680});
    layout->addWidget(split, 1);
    // The period lambda reads m_period when output asks. It is empty until a run succeeds.
    AnalysisOutput::install(this, m_bar, AnalysisOutput::chartSource(windowTitle(), m_chart, [this] { return m_period; }));
}

Kind TfrmTimeAnalyse::kind() const { return m_kind->currentIndex() == 1 ? Kind::Expense : Kind::Income; }

QStringList TfrmTimeAnalyse::summaryLines() const
{
    QStringList out;
    for (int i = 0; i < m_summary->count(); ++i)
        out << m_summary->item(i)->text();
    return out;
}

QChart *TfrmTimeAnalyse::chart() const { return m_chart->chart(); }
QChartView *TfrmTimeAnalyse::chartView() const { return m_chart->view(); }

// Each dialog is a local object run modally and destroyed on return, so its inputs start fresh
// each time. Index 0 and any unexpected index open the year dialog.
void TfrmTimeAnalyse::query()
{
    switch (m_mode->currentIndex()) {
    case ByQuarter: {
        TfrmSeasonQuery dialog(*this);
        dialog.exec();
        break;
    }
    case ByRange: {
        TfrmTimeSectQuery dialog(*this);
        dialog.exec();
        break;
    }
    default: {
        TfrmYearQuery dialog(*this);
        dialog.exec();
        break;
    }
    }
}

// The summary is cleared first, so a rejected year leaves it empty. On failure the pie and
// m_period keep the previous run's result. For example, " 2008 " trims to 2008, while "20O8" is
// refused with the text as typed.
bool TfrmTimeAnalyse::run(const QString &yearText, const std::function<TimeAnalysis::Result(int)> &compute)
{
    m_summary->clear();
    bool whole = false;
    const int year = yearText.trimmed().toInt(&whole);
    if (!whole) {
        Prompter::error(this, QStringLiteral("“%1”不是有效的整数。").arg(yearText));
        return false;
    }
    TimeAnalysis::Result result;
    if (!CommandRunner::guarded(this, [&] { result = compute(year); }))
        return false;
    display(result);
    return true;
}

bool TfrmTimeAnalyse::runYear(const QString &yearText)
{
    const bool ran = run(yearText, [this](int year) { return TimeAnalysis::yearRun(year, kind()); });
    // m_period is set only on success. It parses the same trimmed text that run parsed, so the
    // year matches.
    if (ran)
        m_period = QStringLiteral("统计期间：%1年度").arg(yearText.trimmed().toInt());
    return ran;
}

bool TfrmTimeAnalyse::runQuarter(const QString &yearText, int quarter)
{
    const bool ran = run(yearText, [this, quarter](int year) { return TimeAnalysis::quarterRun(year, quarter, kind()); });
    if (ran)
        m_period = QStringLiteral("统计期间：%1年度第%2季度").arg(yearText.trimmed().toInt()).arg(quarter);
    return ran;
}

bool TfrmTimeAnalyse::runRange(const QDate &from, const QDate &to, const QString &fromText, const QString &toText)
{
    // The dates come already parsed. The texts are passed on for the summary and kept for the
    // period line.
    m_summary->clear();
    TimeAnalysis::Result result;
    if (!CommandRunner::guarded(this, [&] { result = TimeAnalysis::rangeRun(from, to, fromText, toText, kind()); }))
        return false;
    m_period = QStringLiteral("统计期间：%1 至 %2").arg(fromText, toText);
    display(result);
    return true;
}

void TfrmTimeAnalyse::display(const TimeAnalysis::Result &result)
{
    m_summary->addItems(result.lines);
    m_slices = result.slices;
    QList<AnalysisChart::Item> items;
    items.reserve(result.slices.size());
    for (const TimeAnalysis::Slice &s : result.slices)
        items.append({s.custName, s.value, QColor()}); // colours from the palette
    m_chart->showPie(result.title, items);
}

// The dialog is parented to the window it fills, so it is modal over it. The reference stays valid
// because the dialog lives only inside query().
TfrmYearQuery::TfrmYearQuery(TfrmTimeAnalyse &target) : QDialog(&target), m_target(target)
{
    setObjectName(QStringLiteral("frmYearQuery"));
    setWindowTitle(QStringLiteral("按年度业务分析"));
    auto *layout = new QVBoxLayout(this);
    m_year = yearBox(this);
    auto *row = new QHBoxLayout;
    row->addWidget(labelled(this, QStringLiteral("请选择查询年份："), m_year));
    row->addWidget(m_year);
    layout->addLayout(row);
    addButtons(this, layout, [this] { confirm(); });
    m_year->setFocus();
}

void TfrmYearQuery::confirm()
{
    if (m_target.runYear(m_year->currentText()))
        accept();
}

TfrmSeasonQuery::TfrmSeasonQuery(TfrmTimeAnalyse &target) : QDialog(&target), m_target(target)
{
    setObjectName(QStringLiteral("frmSeasonQuery"));
    setWindowTitle(QStringLiteral("按季度业务分析"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    m_year = yearBox(this);
    m_quarter = new QComboBox(this);
    m_quarter->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    // No quarter is preselected; confirm then sees index -1 and asks for one.
    m_quarter->setCurrentIndex(-1);
    grid->addWidget(labelled(this, QStringLiteral("请选择查询年份："), m_year), 0, 0);
    grid->addWidget(m_year, 0, 1);
    grid->addWidget(labelled(this, QStringLiteral("请选择查询季度："), m_quarter), 1, 0);
    grid->addWidget(m_quarter, 1, 1);
    layout->addLayout(grid);
    addButtons(this, layout, [this] { confirm(); });
    m_year->setFocus();
}

void TfrmSeasonQuery::confirm()
{
    // Index -1 plus 1 gives 0, which catches an empty choice; indexes 0 to 3 give quarters 1 to 4.
    const int quarter = m_quarter->currentIndex() + 1;
    if (quarter < 1) {
        Prompter::warn(this, QStringLiteral("请选择季度！"));
        m_quarter->setFocus();
        return;
    }
    if (m_target.runQuarter(m_year->currentText(), quarter))
        accept();
}

TfrmTimeSectQuery::TfrmTimeSectQuery(TfrmTimeAnalyse &target) : QDialog(&target), m_target(target)
{
    setObjectName(QStringLiteral("frmTimeSectQuery"));
    setWindowTitle(QStringLiteral("按时间段分析"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("按起止时间查询："), this);
    auto *grid = new QGridLayout(group);
    const auto dateInput = [group] {
        auto *edit = new DateEdit(group);
        edit->setAllowEmpty(false);
        return edit;
    };
    m_from = dateInput();
    m_to = dateInput();
    grid->addWidget(labelled(group, QStringLiteral("起始时间："), m_from), 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(labelled(group, QStringLiteral("截止时间："), m_to), 1, 0);
    grid->addWidget(m_to, 1, 1);
    layout->addWidget(group);
    addButtons(this, layout, [this] { confirm(); });
    // A new dialog for every "查询", so the preset is today's each time it shows.
    const QDate today = QDate::currentDate();
    m_from->setDate(today.addDays(-30));
    m_to->setDate(today);
}

void TfrmTimeSectQuery::confirm()
{
    // A date that does not commit stops here and leaves the dialog open.
    if (!DateEdit::commitFocused())
        return;
    // The dates as shown (yyyy-MM-dd), not as typed: "20050401" reads "2005-04-01" in the summary.
    const QString from = m_from->date().toString(Qt::ISODate);
    const QString to = m_to->date().toString(Qt::ISODate);
    if (m_target.runRange(m_from->date(), m_to->date(), from, to))
        accept();
}

// Looking only at direct children by object name finds the manager the first call made. Any other
// call then reuses it, so each window exists once per main window.
TimeAnalysisWindows &TimeAnalysisWindows::of(Shell &shell)
{
    if (auto *existing =
            shell.windowParent()->findChild<TimeAnalysisWindows *>(QStringLiteral("TimeAnalysisWindows"), Qt::FindDirectChildrenOnly))
        return *existing;
    // The manager is parented to the window parent, which owns it from then on.
    return *new TimeAnalysisWindows(shell);
}

TimeAnalysisWindows::TimeAnalysisWindows(Shell &shell) : QObject(shell.windowParent()), m_shell(shell)
{
    setObjectName(QStringLiteral("TimeAnalysisWindows"));
    // The windows live as long as the main window. They are hidden here and shown only when host
    // places them in the work area.
    m_time = new TfrmTimeAnalyse(shell.windowParent());
    m_inOut = new TfrmInOutAnalyse(shell.windowParent());
    m_finance = new TfrmFinanceAnalyse(shell.windowParent());
    for (HostedWindow *w : std::initializer_list<HostedWindow *>{m_time, m_inOut, m_finance}) {
        w->hide();
        // On close the navigation page is set back to "图表分析" before the schedule list is shown in
        // the window's place.
        connect(w, &HostedWindow::closeRequested, this, [this] {
            m_shell.setNavigationPage(kPage);
            m_shell.returnToSchedule();
        });
    }
}

void TimeAnalysisWindows::timeAnalyse() { m_shell.host(m_time, kPage); }

void TimeAnalysisWindows::inOutAnalyse()
{
    // The period resets every time the window is hosted. The chart keeps the last result until the
    // next "刷新".
    m_inOut->resetPeriod();
    m_shell.host(m_inOut, kPage);
}

void TimeAnalysisWindows::financeAnalyse() { m_shell.host(m_finance, kPage); }
