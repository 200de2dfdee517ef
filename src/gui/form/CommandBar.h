#pragma once
#include "form/RecordSetWatch.h"
#include "security/RightCatalogue.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QHBoxLayout;
class QPushButton;
#include "db/RecordSet.h"

// What command enabling may look at besides the rights: the record's edit state and the list.
struct CommandContext {
    bool editing = false;    // a pending edit or new row
    bool inserting = false;  // a new row
    bool modified = false;
    bool empty = true;       // the list has no rows (or no record set)
};

// One command of a window, as data.
struct Command {
    QString caption;
    QKeySequence shortcut;
    QString rightCode;                 // empty = no right needed
    unsigned flag = RightFlag::None;   // with a code: the flag it needs; None = holding the code
    QString logText;                   // empty = the command writes no log line
    std::function<bool(const CommandContext &)> enabledWhen; // empty = always
    std::function<void()> handler;
};

// A row of buttons made from a command table. Running a command writes its log line first
// (CommandRunner) and then calls its handler; enabling is one predicate per command over the
// cached rights and the record set's state, re-evaluated when either changes.
class CommandBar : public QWidget
{
    Q_OBJECT
public:
    explicit CommandBar(QWidget *parent = nullptr);

    void setRecordSet(RecordSet *records);
    RecordSet *recordSet() const { return m_records; }

    QPushButton *add(const Command &command);
    void addStretch();
    QPushButton *button(const QString &caption) const;
    bool isEnabled(const QString &caption) const;
    // Runs the command as its button does; false when it is disabled or unknown.
    bool run(const QString &caption);

    CommandContext context() const;
    void updateEnabled();

protected:
    // In this bar's window the commands' shortcuts win over the keys inputs claim, except the
    // editing keys (Ctrl+A/X/C/V/Z) while an editable text input has the focus.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        Command command;
        QPushButton *button = nullptr;
        QAction *action = nullptr;
    };
    bool allowed(const Entry &entry) const;
    void execute(int index);

    QHBoxLayout *m_layout;
    QList<Entry> m_entries;
    QPointer<RecordSet> m_records;
    RecordSetWatch m_watch;
    bool m_filtering = false;
};
