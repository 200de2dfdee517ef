#pragma once
#include "shell/HostedWindow.h"

#include "analysis/Distribution.h"

class AnalysisChart;
class CommandBar;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QSplitter;

// What every analysis window shares: the title strip (prompt, selectors, "刷新", "关闭" and the
// hidden "打印"), the chart and, for most, the summary list beside it. A refresh computes
// everything at once and only then replaces what is shown.
class AnalysisWindow : public HostedWindow
{
    Q_OBJECT
public:
    AnalysisChart *chart() const { return m_chart; }
    QListWidget *summary() const { return m_summary; } // null for windows without one
    QStringList summaryLines() const;
    CommandBar *commands() const { return m_bar; }
    QDateEdit *fromInput() const { return m_from; }    // null for windows without a date range
    QDateEdit *toInput() const { return m_to; }
    QComboBox *kindInput() const { return m_kind; }    // "收入" / "支出"; null if none

    // The main-window command's preset: the period from today minus 30 days to today.
    void presetPeriod();
    virtual void refresh() = 0;

protected:
    AnalysisWindow(const QString &objectName, const QString &caption, const QString &prompt, bool withSummary,
                   QWidget *parent);
    QHBoxLayout *selectors() const { return m_selectors; }
    QSplitter *split() const { return m_split; } // chart, then the summary list
    void addPeriodInputs();
    void addKindInput();
    Analysis::Kind kind() const;
    Analysis::Period period() const;
    // Every refresh shows its summary (an empty one for windows without a list).
    void showSummary(const QStringList &lines);

private:
    AnalysisChart *m_chart = nullptr;
    QListWidget *m_summary = nullptr;
    CommandBar *m_bar = nullptr;
    QHBoxLayout *m_selectors = nullptr;
    QSplitter *m_split = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_kind = nullptr;
    QString m_shownPeriod;
};

// One of the seven distribution windows (frmRegionAnalyse, frmCustLevelAnalyse, ...), chosen by
// its member: a pie of customers or operations over one reference list.
class DistributionWindow : public AnalysisWindow
{
    Q_OBJECT
public:
    explicit DistributionWindow(Distribution::Member member, QWidget *parent = nullptr);

    Distribution::Member member() const { return m_member; }
    // The region window's "地区"/"国家" list, or the mode list of the level and origin windows.
    QComboBox *modeInput() const { return m_mode; }

    void refresh() override;

    static QString caption(Distribution::Member member);
    static QString objectNameOf(Distribution::Member member);

private:
    void applyMeasure(); // what the chart's values count, by member and mode

    Distribution::Member m_member;
    QComboBox *m_mode = nullptr;
};

// "客户类型分析" (frmCustStyleAnalyse): the customer-level layout without figures; its
// "刷新" computes nothing and its menu entry is hidden.
class CustStyleWindow : public AnalysisWindow
{
    Q_OBJECT
public:
    explicit CustStyleWindow(QWidget *parent = nullptr);
    void refresh() override {}
};
