/*
 * Builds a row of four tool buttons that step a RecordSet to its first, prior, next or last row,
 * and enables each button only where its step can move. setRecordSet connects updateEnabled to the
 * set's row, reload and row-count signals through the watch, replacing any earlier set's
 * connections. Each click runs move, which asks the before-move hook, runs the step through
 * CommandRunner::guarded and then refreshes the buttons.
 */
#include "RecordNavigator.h"
#include "CommandRunner.h"

#include "db/RecordSet.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

QToolButton *navButton(QWidget *parent, Qt::ArrowType arrow, const QString &text, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setText(text);
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setAutoRaise(true);
    return b;
}

} // namespace

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_first = navButton(this, Qt::NoArrow, QStringLiteral("|◀"), QStringLiteral("第一条"));
    m_prior = navButton(this, Qt::LeftArrow, QString(), QStringLiteral("上一条"));
    m_next = navButton(this, Qt::RightArrow, QString(), QStringLiteral("下一条"));
    m_last = navButton(this, Qt::NoArrow, QStringLiteral("▶|"), QStringLiteral("最后一条"));
    for (QToolButton *b : {m_first, m_prior, m_next, m_last})
        layout->addWidget(b);
    connect(m_first, &QToolButton::clicked, this, [this] { move(&RecordSet::first); });
    connect(m_prior, &QToolButton::clicked, this, [this] { move(&RecordSet::prior); });
    connect(m_next, &QToolButton::clicked, this, [this] { move(&RecordSet::next); });
    connect(m_last, &QToolButton::clicked, this, [this] { move(&RecordSet::last); });
    updateEnabled();
}

void RecordNavigator::setRecordSet(RecordSet *records)
{
    m_records = records;
    m_watch.watch(records, this, [this] { updateEnabled(); }, &RecordSet::currentRowChanged, &RecordSet::reloaded,
                  &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved, &QAbstractItemModel::modelReset);
    updateEnabled();
}

void RecordNavigator::updateEnabled()
{
    const int count = m_records ? m_records->recordCount() : 0;
    const int row = m_records ? m_records->currentRow() : -1;
    // Example: with 5 records at row 0, first and prior are disabled and next and last are
    // enabled; at row 4 it is the reverse. With no set, count 0 and row -1 disable all four.
    const bool back = count > 0 && row > 0;
    const bool forward = count > 0 && row < count - 1;
    m_first->setEnabled(back);
    m_prior->setEnabled(back);
    m_next->setEnabled(forward);
    m_last->setEnabled(forward);
}

void RecordNavigator::move(bool (RecordSet::*step)())
{
    if (!m_records || (m_beforeMove && !m_beforeMove()))
        return;
    // The step is called through the member pointer inside CommandRunner::guarded, with the window
    // as parent. The buttons are refreshed in both cases, but moved is emitted only when guarded
    // returns true.
    const bool ok = CommandRunner::guarded(window(), [&] { ((*m_records).*step)(); });
    updateEnabled();
    if (ok)
        emit moved();
}
