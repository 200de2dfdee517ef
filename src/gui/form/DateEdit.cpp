#include "DateEdit.h"
#include "Prompter.h"

#include "text/InputText.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
bool leavesForGood(Qt::FocusReason reason)
{
    // A popup (our calendar, a menu) or another window taking over is not leaving the input.
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

// The input just left with text naming no day, until its refusal has been shown.
QPointer<DateEdit> &unsettled()
{
    static QPointer<DateEdit> edit;
    return edit;
}
} // namespace

DateEdit::DateEdit(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    setClearButtonEnabled(true);
    setToolTip(QStringLiteral("输入日期，如 2026-12-01、20261201、12-1；F4 打开日历"));
    auto *open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("日历 (F4)"));
    connect(open, &QAction::triggered, this, &DateEdit::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &DateEdit::typed);
}

QString DateEdit::invalidMessage() { return QStringLiteral("请输入正确的日期，例如 2026-12-01！"); }

void DateEdit::setAllowEmpty(bool allow)
{
    m_allowEmpty = allow;
    setClearButtonEnabled(allow);
}

void DateEdit::setDate(const QDate &date)
{
    if (!date.isValid() && !m_allowEmpty)
        return;
    change(date.isValid() ? date : QDate(), false);
    showText();
    m_before = m_date;
}

void DateEdit::change(const QDate &date, bool byUser)
{
    if (date == m_date)
        return;
    m_date = date;
    emit dateChanged(m_date);
    if (byUser)
        emit dateEdited(m_date);
}

void DateEdit::showText()
{
    const QString shown = InputText::dateText(m_date);
    if (text() != shown)
        setText(shown);
}

void DateEdit::typed(const QString &text)
{
    // A text that already names a day counts at once, so a command key sees it; it is shown in
    // the standard form when the input is left.
    const InputText::DateReading r = InputText::readDate(text, QDate::currentDate());
    if (r.status == InputText::Status::Valid)
        change(r.date, true);
    else if (r.status == InputText::Status::Empty && m_allowEmpty)
        change(QDate(), true);
}

bool DateEdit::commit()
{
    if (unsettled() == this)
        unsettled() = nullptr;
    const InputText::DateReading r = InputText::readDate(text(), QDate::currentDate());
    const bool ok = r.status == InputText::Status::Valid || (r.status == InputText::Status::Empty && m_allowEmpty);
    change(ok ? r.date : m_before, true);
    showText();
    if (ok) {
        m_before = m_date;
        return true;
    }
    Prompter::warn(window(), invalidMessage());
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

bool DateEdit::commitFocused()
{
    // A button clicked with the mouse has taken the focus already: the input it took it from
    // still counts until its refusal has been shown.
    DateEdit *edit = unsettled() ? unsettled().data() : qobject_cast<DateEdit *>(QApplication::focusWidget());
    return !edit || edit->commit();
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    if (leavesForGood(event->reason()))
        m_before = m_date;
    QLineEdit::focusInEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!leavesForGood(event->reason()) || unsettled() == this)
        return;
    const InputText::DateReading r = InputText::readDate(text(), QDate::currentDate());
    if (r.status == InputText::Status::Valid || (r.status == InputText::Status::Empty && m_allowEmpty)) {
        commit();
        return;
    }
    // The refusal (message, earlier value, focus back) waits until the focus change is over;
    // a command clicked meanwhile meets it first (commitFocused) and does not run.
    unsettled() = this;
    QTimer::singleShot(0, this, [this] {
        if (unsettled() == this)
            commit();
    });
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_F4 && mods == Qt::NoModifier)
        || (event->key() == Qt::Key_Down && mods == Qt::AltModifier)) {
        showCalendar();
        return;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && mods == Qt::NoModifier) {
        // A step from the typed day, or from today when there is none: never the empty value.
        const InputText::DateReading r = InputText::readDate(text(), QDate::currentDate());
        const QDate from = r.status == InputText::Status::Valid ? r.date : QDate();
        const QDate next = from.isValid() ? from.addDays(event->key() == Qt::Key_Up ? 1 : -1) : QDate::currentDate();
        change(next, true);
        showText();
        return;
    }
    // Enter settles the text first; a refused text keeps Enter from reaching the dialog's button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !commit())
        return;
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier && m_allowEmpty) {
        change(QDate(), true);
        showText();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateEdit::showCalendar()
{
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
        const auto pick = [this](const QDate &date) {
            m_popup->hide();
            change(date, true);
            showText();
            m_before = m_date;
            setFocus(Qt::PopupFocusReason);
        };
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        m_calendar->installEventFilter(this);
    }
    const InputText::DateReading r = InputText::readDate(text(), QDate::currentDate());
    const QDate shown = r.status == InputText::Status::Valid ? r.date : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    m_calendar->setCurrentPage(shown.year(), shown.month());
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

bool DateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the calendar takes the highlighted day even where the view keeps the key.
    if (watched == m_calendar && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            m_popup->hide();
            setFocus(Qt::PopupFocusReason);
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

// ---- TimeEdit ------------------------------------------------------------------------------

TimeEdit::TimeEdit(QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("hh:mm:ss"));
    setToolTip(QStringLiteral("输入时间，如 09:30、0930、09:30:00"));
}

QString TimeEdit::timeText() const
{
    const InputText::TimeReading r = InputText::readTime(text());
    if (r.status == InputText::Status::Valid)
        return r.text;
    return InputText::cleanLine(text()).trimmed();
}

bool TimeEdit::isComplete() const
{
    return InputText::readTime(text()).status == InputText::Status::Valid;
}

void TimeEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const InputText::TimeReading r = InputText::readTime(text());
    if (r.status == InputText::Status::Valid && text() != r.text)
        setText(r.text);
}
