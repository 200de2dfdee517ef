#pragma once
#include "shell/HostedWindow.h"
#include "timeanalysis/TimeAnalysis.h"

#include <QDate>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

class AnalysisChart;
class CommandBar;
class QChart;
class QChartView;
class QComboBox;
class DateEdit;
class QListWidget;
class TfrmFinanceAnalyse;
class TfrmInOutAnalyse;
class Shell;

// "按时间分析" (frmTimeAnalyse), hosted: the summary lines and the per-customer pie of one year,
// quarter or date range. A year has tens of thousands of customers: the pie draws the largest
// of them and folds the rest into "其他" (AnalysisChart); the result keeps one row per customer. "查询" opens the period dialog of the chosen mode, which runs the
// analysis into this window.
class TfrmTimeAnalyse : public HostedWindow
{
    Q_OBJECT
public:
    enum Mode { ByYear, ByQuarter, ByRange };

    explicit TfrmTimeAnalyse(QWidget *parent = nullptr);

    QComboBox *modeInput() const { return m_mode; }
    QComboBox *kindInput() const { return m_kind; }
    TimeAnalysis::Kind kind() const;
    QListWidget *summary() const { return m_summary; }
    QStringList summaryLines() const;
    QChart *chart() const;
    QChartView *chartView() const;
    AnalysisChart *pieChart() const { return m_chart; }
    // The last run's rows, one per customer, as computed.
    const QList<TimeAnalysis::Slice> &slices() const { return m_slices; }
    CommandBar *commands() const { return m_bar; }

    // "查询": a new dialog for the mode, shown modally.
    void query();

    // The dialogs' runs. The list is cleared first; false (list left cleared, nothing drawn) when
    // the year text is no whole number or the database fails.
    bool runYear(const QString &yearText);
    bool runQuarter(const QString &yearText, int quarter);
    bool runRange(const QDate &from, const QDate &to, const QString &fromText, const QString &toText);

private:
    bool run(const QString &yearText, const std::function<TimeAnalysis::Result(int)> &compute);
    void display(const TimeAnalysis::Result &result);

    QComboBox *m_mode;
    QComboBox *m_kind;
    CommandBar *m_bar;
    QListWidget *m_summary;
    AnalysisChart *m_chart;
    QList<TimeAnalysis::Slice> m_slices;
    QString m_period; // of the last run, for the print
};

// "按年度业务分析" (frmYearQuery): an editable year box offering 2000 to 2010, preset with the
// current year.
class TfrmYearQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmYearQuery(TfrmTimeAnalyse &target);
    QComboBox *yearInput() const { return m_year; }
    void confirm(); // "确定"

private:
    TfrmTimeAnalyse &m_target;
    QComboBox *m_year;
};

// "按季度业务分析" (frmSeasonQuery).
class TfrmSeasonQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSeasonQuery(TfrmTimeAnalyse &target);
    QComboBox *yearInput() const { return m_year; }
    QComboBox *quarterInput() const { return m_quarter; }
    void confirm(); // "确定"

private:
    TfrmTimeAnalyse &m_target;
    QComboBox *m_year;
    QComboBox *m_quarter;
};

// "按时间段分析" (frmTimeSectQuery): the thirty days up to today, preset on every opening.
class TfrmTimeSectQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTimeSectQuery(TfrmTimeAnalyse &target);
    DateEdit *fromInput() const { return m_from; }
    DateEdit *toInput() const { return m_to; }
    void confirm(); // "确定"

private:
    TfrmTimeAnalyse &m_target;
    DateEdit *m_from;
    DateEdit *m_to;
};

// The time and money analysis windows of one main window, made on first use and living as long
// as it. Each command is called after the main window wrote its log line and checked its right;
// "关闭" returns to the schedule list with the navigation pane on "图表分析".
class TimeAnalysisWindows : public QObject
{
    Q_OBJECT
public:
    static TimeAnalysisWindows &of(Shell &shell);

    TfrmTimeAnalyse *timeWindow() const { return m_time; }
    TfrmInOutAnalyse *inOutWindow() const { return m_inOut; }
    TfrmFinanceAnalyse *financeWindow() const { return m_finance; }

    void timeAnalyse();    // Act_TimeAnalyse "按时间分析": hosts the window as it was left
    void inOutAnalyse();   // Act_InOutAnalyse "收支趋势分析": dates reset to the last thirty days, hosted
    void financeAnalyse(); // Act_FinanceAnalyse "资金分配分析": hosted as it was left

private:
    explicit TimeAnalysisWindows(Shell &shell);

    Shell &m_shell;
    QPointer<TfrmTimeAnalyse> m_time;
    QPointer<TfrmInOutAnalyse> m_inOut;
    QPointer<TfrmFinanceAnalyse> m_finance;
};
