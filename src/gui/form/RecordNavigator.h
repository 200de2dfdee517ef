#pragma once
#include "form/RecordSetWatch.h"
#include <QPointer>
#include <QWidget>

class QToolButton;
#include "db/RecordSet.h"

// First / previous / next / last over a RecordSet, each enabled when it can move. Moving off
// a pending change stores it the way the set does; a refusal is shown as the general error.
class RecordNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit RecordNavigator(QWidget *parent = nullptr);
    void setRecordSet(RecordSet *records);

    QToolButton *firstButton() const { return m_first; }
    QToolButton *priorButton() const { return m_prior; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }

    void updateEnabled();

signals:
    void moved(); // after a move made with the buttons

private:
    void move(bool (RecordSet::*step)());

    QToolButton *m_first;
    QToolButton *m_prior;
    QToolButton *m_next;
    QToolButton *m_last;
    QPointer<RecordSet> m_records;
    RecordSetWatch m_watch;
};
