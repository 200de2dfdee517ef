/*
 * A modal dialog that narrows the shared schedule record set to a range of days, or shows every
 * entry again. Both date inputs must hold a date and start at the PlanService defaults for today.
 * Each query button runs its PlanService call through CommandRunner::guarded and accepts only when
 * that call succeeds, so a failed query leaves the dialog open. Cancel rejects the dialog and
 * leaves the record set unchanged.
 */
#include "PlanQuery.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "schedule/PlanService.h"

#include "form/DateEdit.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPlanQuery::TfrmPlanQuery(RecordSet *plans, QWidget *parent) : QDialog(parent), m_plans(plans)
{
    setObjectName(QStringLiteral("frmPlanQuery"));
    setWindowTitle(QStringLiteral("日程查询"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("按起止时间查询："), this);
    auto *grid = new QGridLayout(group);
    // Today is read once, so both defaults are derived from the same day.
    const QDate today = QDate::currentDate();
    const auto dateInput = [group](const QDate &day) {
        auto *edit = new DateEdit(group);
        // Empty is not allowed, so date() always has a value to pass to the range query.
        edit->setAllowEmpty(false);
        edit->setDate(day);
        return edit;
    };
    m_from = dateInput(PlanService::defaultFrom(today));
    m_to = dateInput(PlanService::defaultTo(today));
    auto *fromLabel = new QLabel(QStringLiteral("起始时间："), group);
    auto *toLabel = new QLabel(QStringLiteral("截止时间："), group);
    // Ties each caption label to its date input.
    labelInput(fromLabel, m_from);
    labelInput(toLabel, m_to);
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(toLabel, 1, 0);
    grid->addWidget(m_to, 1, 1);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *all = new QPushButton(QStringLiteral("查询全部"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    // Enter runs the range query.
    ok->setDefault(true);
    for (QPushButton *b : {ok, all, cancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmPlanQuery::queryRange);
    connect(all, &QPushButton::clicked, this, &TfrmPlanQuery::queryAll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPlanQuery::queryRange()
{
    // Commits the date still being typed in the focused input. When that fails, no query runs and
    // the dialog stays open.
    if (!DateEdit::commitFocused())
        return;
    // The two dates go to the service as entered; their order is not checked here.
    if (CommandRunner::guarded(this, [this] { PlanService::showRange(m_plans, m_from->date(), m_to->date()); }))
        accept();
}

void TfrmPlanQuery::queryAll()
{
    if (CommandRunner::guarded(this, [this] { PlanService::showAll(m_plans); }))
        accept();
}
