#pragma once
#include "form/RecordSetWatch.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPair>

class LookupModel;
class QCompleter;
class RecordSet;

// A drop-down over a large table (all customers, all contacts): shows the name, stores the
// code, and offers the first matches of what is typed (code or name, contains, any case) in a
// popup instead of filling a list with every row. Typed text binds a code only while it names
// exactly one entry, by its code or its whole name (any case); otherwise the code is empty, and
// on leaving the text is framed red as not matched. An emptied input clears the code.
class LookupCombo : public QLineEdit
{
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);

    void setSource(RecordSet *rs, const QString &codeField, const QString &nameField);
    QString code() const { return m_code; }
    // The shown text when it stands for a code; empty otherwise (what "please choose" checks read).
    QString matchedText() const { return m_code.isEmpty() ? QString() : text(); }
    bool isMatched() const { return m_matched; } // false: typed text names no single entry
    void setCode(const QString &code);   // an unknown code is kept and shown as itself
    LookupModel *lookupModel() const { return m_model; }
    QCompleter *popupCompleter() const { return m_completer; }
    void showPopup();

signals:
    void codeChanged(const QString &code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(const QString &code);
    void commitText();
    void resolve(const QString &typed);
    void bind(const QString &code);
    void showMatched(bool matched);
    QString shownText(const QString &code) const;

    LookupModel *m_model = nullptr;
    QCompleter *m_completer = nullptr;
    QString m_code;
    QString m_before; // the code when the input took the focus (Escape goes back to it)
    bool m_matched = true;
};

// A small reference list (departments, currencies ...) as a plain combo box: names shown,
// codes stored, with an empty first entry for "none".
class CodeCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit CodeCombo(QWidget *parent = nullptr);

    // Reads every row once and again whenever the RecordSet reloads or stores a change.
    void setSource(RecordSet *rs, const QString &codeField, const QString &nameField);
    void setEntries(const QList<QPair<QString, QString>> &codeNames);
    QString code() const;
    void setCode(const QString &code);   // an unknown code is kept and shown as itself

signals:
    void codeChanged(const QString &code);

private:
    void reloadFromSource();

    RecordSet *m_rs = nullptr;
    QString m_codeField, m_nameField;
    QString m_lastCode;
    RecordSetWatch m_watch;
};
