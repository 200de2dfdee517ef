/*
 * Builds a row of buttons, plus optional window-wide shortcut actions, from Command records, and
 * keeps their enabled state in step with the rights and the attached RecordSet. Every click,
 * shortcut and run() call goes through execute(). execute() settles a focused date input, runs the
 * handler through CommandRunner with or without a rights recheck and a log line, and then
 * re-evaluates enabling. An application-wide event filter, installed with the first shortcut, lets
 * those shortcuts win over keys that inputs would otherwise claim.
 */
#include "CommandBar.h"
#include "CommandRunner.h"

#include "db/RecordSet.h"
#include "security/CurrentRights.h"
#include "security/RightsNotifier.h"

#include "DateEdit.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

CommandBar::CommandBar(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // A rights change re-evaluates enabling for the bar's whole life, independent of any record
    // set.
    connect(RightsNotifier::instance(), &RightsNotifier::changed, this, &CommandBar::updateEnabled);
}

void CommandBar::setRecordSet(RecordSet *records)
{
    m_records = records;
    // Any of these record-set signals re-runs updateEnabled, so the buttons follow edit state and
    // row count.
    m_watch.watch(records, this, [this] { updateEnabled(); }, &RecordSet::stateChanged, &RecordSet::modifiedChanged,
                  &RecordSet::reloaded, &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                  &QAbstractItemModel::modelReset);
    updateEnabled();
}

QPushButton *CommandBar::add(const Command &command)
{
    Entry e;
    e.command = command;
    e.button = new QPushButton(command.caption, this);
    e.button->setAccessibleName(command.caption);
    // Entries are only ever appended, so this captured position keeps naming the same command for
    // both the button and the action.
    const int index = int(m_entries.size());
    connect(e.button, &QPushButton::clicked, this, [this, index] { execute(index); });
    if (!command.shortcut.isEmpty()) {
        e.action = new QAction(command.caption, this);
        e.action->setShortcut(command.shortcut);
        e.action->setShortcutContext(Qt::WindowShortcut);
        addAction(e.action);
        // The filter is installed once per bar, when the first command with a shortcut is added.
        if (!m_filtering) {
            qApp->installEventFilter(this);
            m_filtering = true;
        }
        connect(e.action, &QAction::triggered, this, [this, index] { execute(index); });
        e.button->setToolTip(QStringLiteral("%1 (%2)").arg(command.caption,
                                                           command.shortcut.toString(QKeySequence::NativeText)));
    }
    m_layout->addWidget(e.button);
    m_entries << e;
    updateEnabled();
    return e.button;
}

void CommandBar::addStretch()
{
    m_layout->addStretch(1);
}

// The first match by caption wins, so a duplicate caption is unreachable through button() and
// run().
QPushButton *CommandBar::button(const QString &caption) const
{
    for (const Entry &e : m_entries)
        if (e.command.caption == caption)
            return e.button;
    return nullptr;
}

bool CommandBar::isEnabled(const QString &caption) const
{
    const QPushButton *b = button(caption);
    return b && b->isEnabled();
}

bool CommandBar::run(const QString &caption)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).command.caption == caption) {
            // A disabled command returns false without running, just as its disabled button would.
            if (!m_entries.at(i).button->isEnabled())
                return false;
            execute(i);
            return true;
        }
    }
    return false;
}

CommandContext CommandBar::context() const
{
    CommandContext c;
    if (m_records) {
        c.editing = m_records->isEditing();
        c.inserting = m_records->state() == RecordSet::State::Insert;
        c.modified = m_records->isModified();
        c.empty = m_records->isEmpty();
    }
    return c;
}

bool CommandBar::allowed(const Entry &entry) const
{
    const Command &c = entry.command;
    // A command without a right code is governed only by its enabledWhen predicate.
    if (c.rightCode.isEmpty())
        return true;
    const CurrentRights &rights = CurrentRights::instance();
    // Without a flag, holding the code is enough; otherwise the specific flag must be held.
    if (c.flag == RightFlag::None)
        return rights.holds(c.rightCode);
    return rights.hasFlag(c.rightCode, RightFlag::Flag(c.flag));
}

void CommandBar::updateEnabled()
{
    const CommandContext ctx = context();
    bool focusLost = false;
    for (Entry &e : m_entries) {
        // An empty enabledWhen leaves the decision to the rights alone.
        const bool on = allowed(e) && (!e.command.enabledWhen || e.command.enabledWhen(ctx));
        focusLost = focusLost || (!on && e.button->hasFocus());
        e.button->setEnabled(on);
        if (e.action)
            e.action->setEnabled(on);
    }
    // A button that turns off under the focus ("保存" once stored) must not pass it to its
    // neighbour, where the next Enter could delete: "新增" takes it, or a harmless button.
    if (focusLost) {
        // The 新增 button is preferred. If it is missing or disabled, the loop picks the first
        // enabled button whose caption lacks 删除 and stops on the next pass.
        QPushButton *target = button(QStringLiteral("新增"));
        for (const Entry &e : std::as_const(m_entries)) {
            if (target && target->isEnabled())
                break;
            if (e.button->isEnabled() && !e.command.caption.contains(QStringLiteral("删除")))
                target = e.button;
        }
        if (target && target->isEnabled())
            target->setFocus(Qt::OtherFocusReason);
    }
}

void CommandBar::execute(int index)
{
    // A stale or disabled index does nothing, for example a shortcut that fires after enabling has
    // changed.
    if (index < 0 || index >= m_entries.size() || !m_entries.at(index).button->isEnabled())
        return;
    // A date typed but not yet settled is settled first; a refused one stops the command.
    if (!DateEdit::commitFocused())
        return;
    // The command is copied and the bar is tracked through QPointer because the handler may
    // destroy this bar; after the run only self is used.
    const Command command = m_entries.at(index).command; // the handler may rebuild the bar's owner
    QPointer<CommandBar> self(this);
    // With a right code, allowed() is checked again against the live entry just before the
    // handler. guarded calls its body unconditionally, so a missing handler is swapped for a no-op
    // lambda.
    if (!command.rightCode.isEmpty())
        CommandRunner::run(window(), command.logText, [this, index] { return allowed(m_entries.at(index)); },
                           command.handler);
    else if (command.logText.isEmpty())
        CommandRunner::guarded(window(), command.handler ? command.handler : [] {});
    else
        CommandRunner::run(window(), command.logText, command.handler ? command.handler : [] {});
    // Enabling is refreshed after every run, but only if the bar survived the handler.
    if (self)
        self->updateEnabled();
}

namespace {

// Select all, cut, copy, paste, undo and redo: the keys that edit text.
bool isEditingKey(QKeyEvent *key)
{
    for (QKeySequence::StandardKey k : {QKeySequence::SelectAll, QKeySequence::Cut, QKeySequence::Copy,
                                        QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
        if (key->matches(k))
            return true;
    return false;
}

bool isEditableText(QWidget *w)
{
    // A combo box counts only when it is editable; the text widgets and spin boxes count unless
    // they are read-only.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (auto *rich = qobject_cast<QTextEdit *>(w))
        return !rich->isReadOnly();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->isEditable();
    return false;
}

} // namespace

bool CommandBar::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the whole application's events, so only ShortcutOverride events for widgets
    // in this bar's own window are handled.
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != window())
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The editing keys belong to the text input that has the focus: Ctrl+A there selects its
    // text rather than starting a new record. Elsewhere the window's command on the key runs.
    if (isEditingKey(key) && isEditableText(widget)) {
        // Accepting the override hands the key to the input as a normal key press, so the window
        // shortcut does not fire.
        event->accept();
        return true;
    }
    const QKeySequence pressed(key->keyCombination());
    for (const Entry &e : std::as_const(m_entries)) {
        // Only an exact match against one of this bar's enabled actions counts. Ignoring the
        // override while consuming it here leaves the key to the shortcut system, so the action
        // triggers even inside an input that would claim the key.
        if (e.action && e.action->isEnabled() && e.action->shortcut() == pressed) {
            event->ignore(); // not claimed by the input: the shortcut runs
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
