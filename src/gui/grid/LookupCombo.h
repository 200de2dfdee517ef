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
// popup instead of filling a list with every row. Leaving the input with text that names no
// single entry puts the previous choice back; an emptied input clears the code.
class LookupCombo : public QLineEdit
{
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);

    void setSource(RecordSet *rs, const QString &codeField, const QString &nameField);
    QString code() const { return m_code; }
    void setCode(const QString &code);   // an unknown code is kept and shown as itself
    LookupModel *lookupModel() const { return m_model; }
    QCompleter *popupCompleter() const { return m_completer; }
    void showPopup();

signals:
    void codeChanged(const QString &code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void choose(const QString &code);
    void commitText();
    QString shownText(const QString &code) const;

    LookupModel *m_model = nullptr;
    QCompleter *m_completer = nullptr;
    QString m_code;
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
