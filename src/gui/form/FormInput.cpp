/*
 * Adapts each kind of widget to one interface: the value the record stores, the text the user
 * sees, and an edited signal. InputFactory::create picks a subclass by Kind and builds its widget.
 * Each subclass connects the widget's change signal to userChanged. FormInput::load silences that
 * path through m_loading while writeValue puts a record value in. Line and memo inputs strip
 * unwanted characters in their change handlers. A combo keeps its stored value apart from the
 * entry it shows, so a value missing from the list is not lost.
 */
#include "FormInput.h"
#include "DateEdit.h"

#include "text/InputText.h"

#include "db/DbError.h"
#include "db/LookupCache.h"

#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

// The input is a QObject child of its widget, so it is destroyed with the widget; without a
// separate focus target the widget itself takes the focus.
FormInput::FormInput(Kind kind, QWidget *widget, QWidget *focusTarget)
    : QObject(widget), m_kind(kind), m_widget(widget), m_focus(focusTarget ? focusTarget : widget)
{
}

FormInput::~FormInput() = default;

void FormInput::load(const QVariant &value)
{
    // The earlier flag is restored rather than cleared, so a load nested inside writeValue does
    // not end the silence of the outer one.
    const bool was = m_loading;
    m_loading = true;
    writeValue(value);
    m_loading = was;
}

void FormInput::userChanged()
{
    // While a load runs, the widget's change signals still arrive here and are dropped, so values
    // from the record are never written back as the user's edits.
    if (!m_loading)
        emit edited();
}

namespace {

// A computed amount or ratio as people read it: at most four decimals, no trailing zeros.
QString shownNumber(double v)
{
    // The loop chops zeros only while a decimal point remains, so integer zeros survive: 2.5 gives
    // "2.5000" then "2.5"; 10 gives "10.0000", "10." and then "10"; -0.00001 gives "-0.0000", "-0"
    // and then "0".
    QString text = QLocale::c().toString(v, 'f', 4);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QVariant textOrNull(const QString &text)
{
    // Empty text is stored as null, not as an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

class LineInput : public FormInput
{
public:
    LineInput(Kind kind, QLineEdit *edit) : FormInput(kind, edit, edit), m_edit(edit)
    {
        if (kind == Kind::Number) {
            auto *validator = new QDoubleValidator(edit);
            // The C locale fixes the decimal point to '.', matching the C-locale parse in
            // readValue and the format in writeValue.
            validator->setLocale(QLocale::c());
            validator->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(validator);
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (kind == Kind::ReadOnly)
            edit->setReadOnly(true);
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] {
            // Pasted line breaks and control characters never reach the record.
            const QString clean = InputText::cleanLine(m_edit->text());
            if (clean != m_edit->text() && !m_edit->isReadOnly()) {
                // The cursor moves back by the number of characters removed, taking them to lie
                // before it, as after a paste. Example: "ab\ncd" with the cursor at 5 becomes
                // "abcd" with the cursor at 4; qMax keeps the result from going below zero.
                const int at = m_edit->cursorPosition() - int(m_edit->text().size() - clean.size());
                m_edit->setText(clean);
                m_edit->setCursorPosition(qMax(0, at));
                // setText fires textChanged again with the clean text, and that second pass
                // reports the change, so userChanged runs once and never for the uncleaned text.
                return;
            }
            userChanged();
        });
    }
    QString shownText() const override
    {
        // A TimeEdit reports its normalised HH:mm:ss form, so required checks and the stored value
        // see the same text.
        if (auto *time = qobject_cast<TimeEdit *>(m_edit))
            return time->timeText();
        return m_edit->text();
    }
    void limitLength(int chars) override
    {
        // Number and ReadOnly inputs are never cut short.
        if (kind() == Kind::Text || kind() == Kind::Time)
            m_edit->setMaxLength(chars);
    }

protected:
    QVariant readValue() const override
    {
        const QString text = shownText();
        if (kind() == Kind::Number) {
            bool ok = false;
            // Empty text, or text the validator let through that does not parse as a number, gives
            // null.
            const double v = QLocale::c().toDouble(text, &ok);
            return ok ? QVariant(v) : QVariant();
        }
        // A ReadOnly value is kept exactly as shown; typed text is cleaned once more before it is
        // stored.
        return textOrNull(kind() == Kind::ReadOnly ? text : InputText::cleanLine(text));
    }
    void writeValue(const QVariant &value) override
    {
        QString text;
        if (!value.isNull()) {
            // Numbers get up to 15 significant digits, so 0.1 shows as "0.1". A double in a
            // read-only input uses shownNumber instead, with at most four decimals.
            if (kind() == Kind::Number)
                text = QLocale::c().toString(value.toDouble(), 'g', 15);
            else if (kind() == Kind::ReadOnly && value.metaType().id() == QMetaType::Double)
                text = shownNumber(value.toDouble());
            else if (value.metaType().id() == QMetaType::QDate)
                text = InputText::dateText(value.toDate());
            else
                text = value.toString();
        }
        // Unchanged text is left alone, which avoids moving the cursor and firing textChanged
        // again.
        if (m_edit->text() != text)
            m_edit->setText(text);
    }

private:
    QLineEdit *m_edit;
};

// Empty is an invalid date, both in the input and in the record.
class DateInput : public FormInput
{
public:
    explicit DateInput(DateEdit *edit) : FormInput(Kind::Date, edit, edit), m_edit(edit)
    {
        QObject::connect(edit, &DateEdit::dateChanged, this, [this] { userChanged(); });
    }
    QString shownText() const override { return InputText::dateText(m_edit->date()); }

protected:
    // An empty input holds an invalid date and is read as null.
    QVariant readValue() const override { return m_edit->date().isValid() ? QVariant(m_edit->date()) : QVariant(); }
    void writeValue(const QVariant &value) override { m_edit->setDate(value.toDate()); }

private:
    DateEdit *m_edit;
};

// Entries carry their stored value as item data; entry 0 is the empty choice. A stored value
// that is not among the entries shows as empty but stays stored until the user picks another.
// Codes in their natural order: numbers by value (colour codes), text by text.
void sortCodes(QStringList &codes)
{
    // Every code must parse as an integer for a numeric sort; an empty code or any text switches
    // to text order. Example: "2", "10", "1" sort to 1, 2, 10, where text order would give "1",
    // "10", "2".
    bool numeric = true;
    for (const QString &c : std::as_const(codes)) {
        c.toLongLong(&numeric);
        if (!numeric)
            break;
    }
    if (numeric)
        std::sort(codes.begin(), codes.end(),
                  [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
    else
        std::sort(codes.begin(), codes.end());
}

class ComboInput : public FormInput
{
public:
    ComboInput(const InputSpec &inputSpec, QComboBox *combo) : FormInput(inputSpec.kind, combo, combo), m_combo(combo), m_spec(inputSpec)
    {
        combo->setEditable(false);
        fill();
        if (inputSpec.kind == Kind::Lookup) {
            QObject::connect(&LookupCache::instance(), &LookupCache::invalidated, this, [this](const QString &table) {
                // An empty table name means every list was invalidated.
                if (table.isEmpty() || table.compare(m_spec.lookupTable, Qt::CaseInsensitive) == 0)
                    fill();
            });
        }
        QObject::connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            // Index changes made by fill or show are not the user's choice. Without this guard,
            // clear() or a refill would overwrite m_value and report an edit.
            if (m_filling)
                return;
            // Entry 0 holds a null item data, so picking the empty entry stores null.
            m_value = m_combo->currentData();
            userChanged();
        });
    }
    QString shownText() const override { return m_combo->currentText(); }

protected:
    QVariant readValue() const override { return m_value; }
    void writeValue(const QVariant &value) override
    {
        m_value = value;
        show();
    }

private:
    void show()
    {
        const bool was = m_filling;
        m_filling = true;
        // Entries are matched by their text form, so a stored integer 5 finds the entry "5". When
        // nothing matches, entry 0 is shown but m_value is kept.
        int index = 0;
        if (!m_value.isNull()) {
            const QString key = m_value.toString();
            for (int i = 1; i < m_combo->count(); ++i) {
                if (m_combo->itemData(i).toString() == key) {
                    index = i;
                    break;
                }
            }
        }
        m_combo->setCurrentIndex(index);
        m_filling = was;
    }
    void fill()
    {
        // fill leaves m_filling cleared instead of restoring it, then show selects the stored
        // value among the new entries, so a refreshed list keeps the choice.
        m_filling = true;
        m_combo->clear();
        m_combo->addItem(QString(), QVariant());
        if (m_spec.kind == Kind::PickList) {
            for (const QString &item : m_spec.items)
                m_combo->addItem(item, item);
        } else {
            std::shared_ptr<const LookupCache::Map> map;
            try {
                map = LookupCache::instance().map(m_spec.lookupTable, m_spec.lookupCode, m_spec.lookupName);
            } catch (const DbError &) {
                // No connection yet: the list fills when its table is next invalidated.
            }
            // map stays null when the cache threw, leaving only the empty entry.
            if (map) {
                QStringList codes = map->keys();
                sortCodes(codes);
                for (const QString &code : codes) {
                    const QVariant name = map->value(code);
                    if (m_spec.decoration)
                        m_combo->addItem(m_spec.decoration(code), name.toString(), code);
                    else
                        m_combo->addItem(name.toString(), code);
                }
            }
        }
        m_filling = false;
        show();
    }

    QComboBox *m_combo;
    InputSpec m_spec;
    QVariant m_value;
    bool m_filling = false;
};

class CheckInput : public FormInput
{
public:
    explicit CheckInput(QCheckBox *box) : FormInput(Kind::Check, box, box), m_box(box)
    {
        QObject::connect(box, &QCheckBox::toggled, this, [this] { userChanged(); });
    }
    // An unchecked box shows as empty text, so a required check on it demands that it be ticked.
    QString shownText() const override { return m_box->isChecked() ? QStringLiteral("1") : QString(); }

protected:
    // Always a bool, never null.
    QVariant readValue() const override { return m_box->isChecked(); }
    void writeValue(const QVariant &value) override { m_box->setChecked(value.toBool()); }

private:
    QCheckBox *m_box;
};

class MemoInput : public FormInput
{
public:
    explicit MemoInput(QPlainTextEdit *edit) : FormInput(Kind::Memo, edit, edit), m_edit(edit)
    {
        // Tab moves the focus on instead of inserting a tab character.
        edit->setTabChangesFocus(true);
        QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this] {
            // Control characters other than line breaks and tabs are dropped, and the text is
            // held to its column's width, as the user types or pastes.
            const QString text = m_edit->toPlainText();
            QString clean = InputText::cleanMemo(text);
            // An m_max of 0 means no limit has been set.
            if (m_max > 0 && clean.size() > m_max)
                clean.truncate(m_max);
            if (clean != text) {
                QTextCursor cursor = m_edit->textCursor();
                const int at = cursor.position() - int(text.size() - clean.size());
                m_edit->setPlainText(clean);
                cursor = m_edit->textCursor();
                // qBound keeps the cursor inside the new text, since a truncation at the end can
                // leave the computed position past it.
                cursor.setPosition(qBound(0, at, int(clean.size())));
                m_edit->setTextCursor(cursor);
                // As in the line input, setPlainText fires textChanged again, and the clean second
                // pass reports the change.
                return;
            }
            userChanged();
        });
    }
    QString shownText() const override { return m_edit->toPlainText(); }
    void limitLength(int chars) override { m_max = chars; }

protected:
    QVariant readValue() const override { return textOrNull(InputText::cleanMemo(m_edit->toPlainText())); }
    void writeValue(const QVariant &value) override
    {
        const QString text = value.toString();
        if (m_edit->toPlainText() != text)
            m_edit->setPlainText(text);
    }

private:
    QPlainTextEdit *m_edit;
    int m_max = 0;
};

} // namespace

namespace InputFactory {

FormInput *create(const InputSpec &inputSpec, QWidget *parent)
{
    using Kind = FormInput::Kind;
    switch (inputSpec.kind) {
    case Kind::Text:
    case Kind::Number:
    case Kind::ReadOnly:
        return new LineInput(inputSpec.kind, new QLineEdit(parent));
    case Kind::Time:
        return new LineInput(inputSpec.kind, new TimeEdit(parent));
    case Kind::Date:
        return new DateInput(new DateEdit(parent));
    case Kind::Lookup:
    case Kind::PickList:
        return new ComboInput(inputSpec, new QComboBox(parent));
    case Kind::Check:
        return new CheckInput(new QCheckBox(parent));
    case Kind::Memo:
        return new MemoInput(new QPlainTextEdit(parent));
    }
    // Reached only for a Kind value outside the enumerators.
    return nullptr;
}

} // namespace InputFactory
