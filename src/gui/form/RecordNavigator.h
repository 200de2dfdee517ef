#pragma once
#include "form/RecordSetWatch.h"
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;
#include "db/RecordSet.h"

// First / previous / next / last over a RecordSet, each enabled when it can move. A pending
// change goes through the before-move hook (the window's checks and save question) where one
// is set, otherwise the set stores it; a refusal is shown as the general error.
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
    // Asked before every move (the window's save question for a pending change); false stays.
    void setBeforeMove(std::function<bool()> hook) { m_beforeMove = std::move(hook); }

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
    std::function<bool()> m_beforeMove;
};
