/*
 * Binds the current row of a RecordSet to FormInputs, one per column, kept in the order they were
 * added. Each user edit goes through write into the record. Row changes, reloads, state changes
 * and model resets refill every input, while valueChanged refills one. m_writing blocks those
 * refills while the form is writing a value itself. Enter moves the focus in declared order or by
 * jump rules. save and confirmClose check required inputs and run hooks before store posts the
 * row.
 */
#include "RecordForm.h"
#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"

#include "db/DbError.h"
#include "db/RecordSet.h"
#include "db/SqlErrors.h"
#include "session/Session.h"

#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

RecordForm::RecordForm(RecordSet *records, QWidget *owner)
    : QObject(owner), m_records(records), m_owner(owner)
{
    connect(records, &RecordSet::currentRowChanged, this, &RecordForm::reload);
    connect(records, &RecordSet::reloaded, this, &RecordForm::reload);
    connect(records, &RecordSet::stateChanged, this, &RecordForm::reload);
    connect(records, &QAbstractItemModel::modelReset, this, &RecordForm::reload);
    connect(records, &RecordSet::valueChanged, this, &RecordForm::reloadColumn);
}

RecordForm::~RecordForm() = default;

void limitToColumn(FormInput *input, const TableDef *table, const QString &column)
{
    // Only Text columns with a positive width limit their input; a width of 20 allows 20
    // characters.
    const ColumnDef *def = table ? table->column(column) : nullptr;
    if (def && def->type == ColType::Text && def->width > 0)
        input->limitLength(def->width);
}

FormInput *RecordForm::add(const QString &column, const QString &labelText, const InputSpec &inputSpec)
{
    FormInput *in = InputFactory::create(inputSpec, m_owner);
    limitToColumn(in, m_records ? m_records->table() : nullptr, column);
    auto *label = new QLabel(labelText, m_owner);
    labelInput(label, in->focusTarget());
    // Columns are keyed in lower case, so every lookup by column name ignores case.
    const QString key = column.toLower();
    m_order << column;
    m_inputs.insert(key, in);
    m_labels.insert(key, label);
    // The filter catches Enter on the input's focus target.
    in->focusTarget()->installEventFilter(this);
    connect(in, &FormInput::edited, this, [this, column] { write(column); });
    // Without a current row, the input stays empty until the next reload.
    if (m_records && m_records->currentRow() >= 0)
        in->load(m_records->value(column));
    return in;
}

FormInput *RecordForm::input(const QString &column) const
{
    return m_inputs.value(column.toLower());
}

QLabel *RecordForm::label(const QString &column) const
{
    return m_labels.value(column.toLower());
}

void RecordForm::setJump(const QString &column, std::function<QString()> rule)
{
    m_jumps.insert(column.toLower(), std::move(rule));
}

bool RecordForm::usable(const QString &column) const
{
    const FormInput *in = input(column);
    return in && in->focusTarget()->isEnabled() && in->kind() != FormInput::Kind::ReadOnly;
}

// A jump rule is asked first; when it returns empty, the next declared column is used. Example:
// with columns A, B, C and B disabled, the column after A is C. A jump to a column that was never
// added has no input and gives an empty result.
QString RecordForm::nextColumn(const QString &column) const
{
    int i = int(m_order.indexOf(column));
    if (i < 0)
        return {};
    QString next;
    const auto jump = m_jumps.value(column.toLower());
    if (jump)
        next = jump();
    if (next.isEmpty())
        next = i + 1 < m_order.size() ? m_order.at(i + 1) : QString();
    // Disabled or read-only inputs are passed over in declared order.
    while (!next.isEmpty() && !usable(next)) {
        i = int(m_order.indexOf(next));
        next = i >= 0 && i + 1 < m_order.size() ? m_order.at(i + 1) : QString();
    }
    return next;
}

void RecordForm::focus(const QString &column)
{
    if (FormInput *in = input(column))
        in->focusTarget()->setFocus(Qt::OtherFocusReason);
}

QString RecordForm::columnOf(QObject *focusTarget) const
{
    for (const QString &c : m_order)
        if (input(c)->focusTarget() == focusTarget)
            return c;
    return {};
}

bool RecordForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad modifier is ignored so the keypad Enter key counts as plain Enter.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const QString column = enter && mods == Qt::NoModifier ? columnOf(watched) : QString();
        // Enter in a multi-line input starts a new line.
        if (!column.isEmpty() && input(column)->kind() != FormInput::Kind::Memo) {
            const QString next = nextColumn(column);
            if (!next.isEmpty())
                focus(next);
            else if (m_lastTarget)
                m_lastTarget->setFocus(Qt::OtherFocusReason);
            // The key is consumed even when no column follows and no last target is set.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RecordForm::addRequired(const QString &column, const QString &message)
{
    m_required << qMakePair(column, message);
}

bool RecordForm::checkRequired()
{
    for (const auto &[column, message] : std::as_const(m_required)) {
        FormInput *in = input(column);
        // Checks run in the order the columns were added, and only the first empty one is
        // reported. They read the shown text, so a combo whose stored value is missing from its
        // list counts as empty.
        if (in && in->shownText().isEmpty()) {
            Prompter::warn(m_owner, message);
            focus(column);
            return false;
        }
    }
    return true;
}

bool RecordForm::isPending() const
{
    if (!m_records)
        return false;
    // A new row counts as pending even if nothing was typed in it.
    return m_records->state() == RecordSet::State::Insert
        || (m_records->state() == RecordSet::State::Edit && m_records->isModified());
}

void RecordForm::store(bool stampOwner)
{
    if (!m_records || !m_records->isEditing())
        return;
    // The user stamp is written only when the record has an SUser field.
    if (stampOwner && m_records->fieldIndex(QStringLiteral("SUser")) >= 0)
        m_records->setValue(QStringLiteral("SUser"), Session::currentUserId());
    try {
        if (m_records->post())
            emit stored();
    } catch (const DbConstraintError &e) {
        // Said with the input's own label, and the focus goes where the correction is typed.
        const QLabel *shown = label(e.column());
        // An error about a column with no label on this form is passed on unchanged.
        if (!shown)
            throw;
        focus(e.column());
        QString field = shown->text().trimmed();
        // Trailing colons, in ASCII or full-width form, and '&' mnemonic markers are dropped, so
        // "&Name:" becomes "Name".
        while (field.endsWith(QChar(0xFF1A)) || field.endsWith(QLatin1Char(':')))
            field.chop(1);
        throw DbConstraintError(e.kind(), e.table(), e.column(), e.width(), field.remove(QLatin1Char('&')));
    }
}

bool RecordForm::save(const QString &logText)
{
    bool ok = false;
    CommandRunner::run(m_owner, logText, [&] {
        if (!checkRequired())
            return;
        if (m_beforeSave && !m_beforeSave())
            return;
        if (m_beforeStore)
            m_beforeStore();
        // ok is set only after store returns, so a failed check, a veto by m_beforeSave or an
        // exception from store leaves it false.
        store(m_stampOwner);
        ok = true;
    });
    return ok;
}

bool RecordForm::confirmClose(QWidget *parent, const QString &question)
{
    if (!m_records)
        return true;
    if (!isPending()) {
        m_records->cancel(); // an edit without changes
        return true;
    }
    // Answering no discards the changes and lets the window close.
    if (!Prompter::yesNo(parent, question)) {
        m_records->cancel();
        return true;
    }
    // A missing required value keeps the window open with the focus on that input.
    if (!checkRequired())
        return false;
    // Unlike save, this path skips m_beforeSave and never stamps the owner.
    return CommandRunner::guarded(parent, [&] {
        if (m_beforeStore)
            m_beforeStore();
        store(false);
    });
}

void RecordForm::write(const QString &column)
{
    if (!m_records)
        return;
    FormInput *in = input(column);
    // setValue and append signal back to this form; m_writing keeps those signals from reloading
    // inputs while the user types.
    m_writing = true;
    const bool ok = CommandRunner::guarded(m_owner, [&] {
        // Typing into an empty list starts its first row.
        if (m_records->currentRow() < 0)
            m_records->append();
        m_records->setValue(column, in->value());
    });
    m_writing = false;
    // On failure, the input is silently reset to the record's value, or emptied when there is no
    // row.
    if (!ok)
        in->load(m_records->currentRow() >= 0 ? m_records->value(column) : QVariant());
}

void RecordForm::reloadColumn(int column)
{
    if (m_writing || !m_records)
        return;
    const QString name = m_records->fieldName(column);
    if (FormInput *in = input(name))
        in->load(m_records->value(name));
}

void RecordForm::reload()
{
    if (m_writing || !m_records)
        return;
    // With no current row, every input is loaded with null and shows as empty.
    const bool hasRow = m_records->currentRow() >= 0;
    for (const QString &c : std::as_const(m_order))
        input(c)->load(hasRow ? m_records->value(c) : QVariant());
}

void RecordForm::offerReload(QWidget *parent, const RecordConflict &conflict)
{
    // A conflict that cannot be reloaded is only reported.
    if (!conflict.canReload()) {
        Prompter::warn(parent, conflict.message());
        return;
    }
    if (conflict.kind() == RecordConflict::Kind::Deleted) {
        // Taking the offer drops what was typed, so the safe answer is the default.
        if (!Prompter::yesNo(parent,
                             conflict.message()
                                 + QStringLiteral("\n\n现在刷新吗？该记录将从窗口中移去，尚未保存的修改随之放弃。"),
                             Prompter::defaultTitle(), QMessageBox::No))
            return;
    } else if (!Prompter::yesNo(parent,
                                conflict.message()
                                    + QStringLiteral("\n\n现在重新读取该记录吗？您修改过的内容会保留，"
                                                     "其余内容显示其他用户保存的值。"))) {
        return;
    }
    // Any error from the reload is handled by the guarded runner.
    CommandRunner::guarded(parent, [&] { conflict.reload(); });
}
