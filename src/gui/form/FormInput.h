#pragma once
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;

// One input of a record form, whatever widget shows it: a value as the record stores it, the
// text the user sees (what required checks read) and a signal when the user changes it.
// Values loaded by the form never count as the user's change.
class FormInput : public QObject
{
    Q_OBJECT
public:
    enum class Kind {
        Text,     // one line of text
        Time,     // HH:mm[:ss] typed with or without separators, stored as HH:mm:ss text
        Date,     // a day typed in any common form or picked from a calendar; may be empty
        Number,   // a number typed as text; may be empty
        Lookup,   // drop-down of a reference list: shows names, stores codes; has an empty entry
        PickList, // fixed entries; stores the chosen text; has an empty entry
        Check,    // yes/no
        Memo,     // several lines of text
        ReadOnly, // shows the value, never changes it
    };

    FormInput(Kind kind, QWidget *widget, QWidget *focusTarget);
    ~FormInput() override;

    Kind kind() const { return m_kind; }
    // What goes into the layout (may hold a helper button beside the input).
    QWidget *widget() const { return m_widget; }
    // What takes the focus, receives Enter and is the label's buddy.
    QWidget *focusTarget() const { return m_focus; }

    QVariant value() const { return readValue(); }
    void load(const QVariant &value);       // from the record; emits nothing
    virtual QString shownText() const = 0;
    // Text inputs hold at most this many characters (their column's width).
    virtual void limitLength(int chars) { Q_UNUSED(chars); }

signals:
    void edited();                            // the user changed the value

protected:
    virtual QVariant readValue() const = 0;
    virtual void writeValue(const QVariant &value) = 0;
    void userChanged();                       // call from the widget's change signals

private:
    Kind m_kind;
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_focus;
    bool m_loading = false;
};

// What an input needs beyond its kind.
struct InputSpec {
    FormInput::Kind kind = FormInput::Kind::Text;
    QStringList items;           // PickList entries
    QString lookupTable;         // Lookup: source list and its code and name columns
    QString lookupCode;
    QString lookupName;
    // Lookup: an icon drawn beside an entry (a colour swatch); empty = none.
    std::function<QIcon(const QVariant &code)> decoration;

    static InputSpec of(FormInput::Kind kind) { InputSpec s; s.kind = kind; return s; }
    static InputSpec pick(const QStringList &items)
    {
        InputSpec s;
        s.kind = FormInput::Kind::PickList;
        s.items = items;
        return s;
    }
    static InputSpec lookup(const QString &table, const QString &code, const QString &name)
    {
        InputSpec s;
        s.kind = FormInput::Kind::Lookup;
        s.lookupTable = table;
        s.lookupCode = code;
        s.lookupName = name;
        return s;
    }
};

namespace InputFactory {
// The input an InputSpec describes; its widgets are children of parent.
FormInput *create(const InputSpec &inputSpec, QWidget *parent);
}
