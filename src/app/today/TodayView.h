#pragma once
#include "today/DayOverview.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QTableWidget;
class Shell;

// "今日": the first page of the start view, before the schedule grid. It shows the day as
// DayOverview computes it for the logged-in user; double-click (or Enter) on a row opens its
// record in the window that keeps it. Re-read on "刷新" and every few minutes.
class TodayView : public QWidget
{
    Q_OBJECT
public:
    // The page of the main window's start view (nullptr when the start view has none).
    static TodayView *of(Shell &shell);

    TodayView(Shell &shell, QWidget *parent);

    // After login: the first reading and the periodic refresh. Throws DbError.
    void start();
    // "刷新" after its log line. Throws DbError.
    void reload();

    const DayOverview::Day &day() const { return m_day; }
    QTableWidget *table(DayOverview::Block block) const;
    QGroupBox *box(DayOverview::Block block) const;
    QLabel *moneyLabel() const { return m_money; }
    QLabel *customerCountLabel() const { return m_customerCount; }
    QPushButton *refreshButton() const { return m_refresh; }
    QTimer *timer() { return &m_timer; }

    // Opens the record of a row of a block's table, with its log line (as a double-click does).
    void openRow(DayOverview::Block block, int row);

    static QString logText(const QString &command); // "今日-" + command

private:
    void display(const DayOverview::Day &day);
    void open(DayOverview::Block block, int row);

    Shell &m_shell;
    DayOverview::Day m_day;
    QLabel *m_title = nullptr;
    QLabel *m_stamp = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_money = nullptr;
    QLabel *m_customerCount = nullptr;
    QHash<int, QTableWidget *> m_tables;
    QHash<int, QGroupBox *> m_boxes;
    QTimer m_timer;
};
