#pragma once
#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class QFrame;

// The one date input of the program: the day is typed in any common form (2026-12-01, 20261201,
// 2026/12/1, 12-1 ...) and shown as yyyy-MM-dd; F4 or Alt+Down opens a calendar; Up/Down step a
// day. Text that names no day is refused when the input is left (or a command runs): a message
// says so and the value from before the edit comes back. An empty input is an invalid QDate,
// allowed only where the field may be empty (Delete then clears it).
class DateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date); // an invalid date empties the input where that is allowed
    bool allowEmpty() const { return m_allowEmpty; }
    void setAllowEmpty(bool allow);

    // Settles typed text: true when it names a day (or is empty where allowed); otherwise the
    // message is shown, the earlier value is put back and the focus stays here.
    bool commit();
    // commit() for the focused date input, or the one just left with text naming no day whose
    // refusal is still to come (a button clicked away from it); true when there is none.
    static bool commitFocused();

    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }

    static QString invalidMessage(); // "请输入正确的日期，例如 2026-12-01！"

signals:
    void dateChanged(const QDate &date);
    void dateEdited(const QDate &date); // changed by the user (typing, calendar, keys)

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typed(const QString &text);
    void change(const QDate &date, bool byUser);
    void showText();

    QDate m_date;
    QDate m_before;           // the value when the edit began, put back on refusal
    bool m_allowEmpty = true;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

// The one time-of-day input: HH:mm or HH:mm:ss, typed with or without separators, shown and
// stored as HH:mm:ss once complete. Incomplete text is kept as typed so the window's check can
// name it.
class TimeEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget *parent = nullptr);
    // HH:mm:ss when complete, the typed text otherwise, empty when empty.
    QString timeText() const;
    bool isComplete() const;

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
