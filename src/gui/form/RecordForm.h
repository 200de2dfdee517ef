#pragma once
#include "FormInput.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QWidget;
class RecordConflict;
#include "db/RecordSet.h"

// A text input holds at most its column's width from the schema (nothing for other columns).
void limitToColumn(FormInput *input, const TableDef *table, const QString &column);

// Binds inputs to the current row of a RecordSet. The inputs follow the set's current row;
// typing into one starts an edit of that row (a new row when the set is empty). Enter moves
// to the next input in the declared order, or where a jump rule says; the last one hands the
// focus to a given button. Required inputs are checked on the texts they show, in order.
//
// Two ways to store, as the editors need them:
//  - save(): the "保存" command: its log line, the checks, the owner stamp, the store;
//  - confirmClose(): the close question; Yes runs the checks and stores without a log line
//    and without the owner stamp, No drops the pending change.
class RecordForm : public QObject
{
    Q_OBJECT
public:
    RecordForm(RecordSet *records, QWidget *owner);
    ~RecordForm() override;

    RecordSet *records() const { return m_records; }
    QWidget *owner() const { return m_owner; }

    // A labelled input for column, created under the owner; the label becomes its buddy and
    // its accessible name. Declaration order is the Enter order.
    FormInput *add(const QString &column, const QString &labelText, const InputSpec &inputSpec);
    FormInput *input(const QString &column) const;
    QLabel *label(const QString &column) const;
    QStringList columns() const { return m_order; }

    // Where Enter goes from column: the rule returns the next column, empty = the declared next.
    void setJump(const QString &column, std::function<QString()> rule);
    // Enter in the last input focuses this widget (usually the save button).
    void setLastTarget(QWidget *target) { m_lastTarget = target; }
    // The column whose input Enter goes to from column (disabled inputs are passed over);
    // empty when Enter leaves the inputs.
    QString nextColumn(const QString &column) const;
    void focus(const QString &column);

    // Required inputs, checked in the order declared here.
    void addRequired(const QString &column, const QString &message);
    // The first required input showing no text gets its message and the focus; false then.
    bool checkRequired();

    // "保存" stamps SUser with the current user when asked for and the table has the column.
    void setStampOwner(bool stamp) { m_stampOwner = stamp; }
    // "保存" only: a last word after the checks, before anything is made or stored; false keeps
    // the change pending and stores nothing (a question the user cancelled).
    void setBeforeSave(std::function<bool()> hook) { m_beforeSave = std::move(hook); }
    // Run after the checks and before the store, on both save paths (folders and the like).
    void setBeforeStore(std::function<void()> hook) { m_beforeStore = std::move(hook); }

    // A new row, or a change of the row.
    bool isPending() const;
    // Stores a pending change; throws DbError when the store refuses it (it stays pending).
    void store(bool stampOwner);
    // The "保存" command; true when the checks passed and nothing failed.
    bool save(const QString &logText);
    // The close question ("...尚未保存，保存吗？"); true when the window may close.
    bool confirmClose(QWidget *parent, const QString &question);

    // Shows the current row in every input.
    void reload();

    // A save or delete refused over another workstation's change: the message, and the offer
    // to read the row again. The pending edit stays in the window unless the user takes the
    // offer for a row that no longer exists.
    static void offerReload(QWidget *parent, const RecordConflict &conflict);

signals:
    // After a store through either save path.
    void stored();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(const QString &column);
    void reloadColumn(int column);
    QString columnOf(QObject *focusTarget) const;
    bool usable(const QString &column) const;

    QPointer<RecordSet> m_records;
    QPointer<QWidget> m_owner;
    QStringList m_order;
    QHash<QString, FormInput *> m_inputs;  // lower-case column -> input
    QHash<QString, QLabel *> m_labels;
    QHash<QString, std::function<QString()>> m_jumps;
    QList<QPair<QString, QString>> m_required;
    QPointer<QWidget> m_lastTarget;
    std::function<void()> m_beforeStore;
    std::function<bool()> m_beforeSave;
    bool m_stampOwner = false;
    bool m_writing = false;
};
