/*
 * A modal query over the salesperson set it is given. Choosing a condition other than the first
 * enables the text input, and every change of condition clears it. confirm refuses an empty text
 * for a field condition. Otherwise it applies the trimmed text through SalespersonService and
 * closes the dialog only when that application succeeded.
 */
#include "OperaterQuery.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "salespeople/SalespersonService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using SalespersonService::Condition;

TfrmOperaterQuery::TfrmOperaterQuery(RecordSet *salespeople, QWidget *parent)
    : QDialog(parent), m_salespeople(salespeople)
{
    setObjectName(QStringLiteral("frmOperaterQuery"));
    setWindowTitle(QStringLiteral("业务员查询"));
    auto *grid = new QGridLayout(this);
    auto *conditionLabel = new QLabel(QStringLiteral("请选择查询条件："), this);
    m_condition = new QComboBox(this);
    m_condition->addItems(SalespersonService::conditionCaptions());
    labelInput(conditionLabel, m_condition);
    auto *textLabel = new QLabel(QStringLiteral("请输入查询条件："), this);
    m_text = new QLineEdit(this);
    labelInput(textLabel, m_text);
    // Starts disabled along with the first condition; the index handler below is what enables it.
    m_text->setEnabled(false);
    grid->addWidget(conditionLabel, 0, 0);
    grid->addWidget(m_condition, 0, 1);
    grid->addWidget(textLabel, 1, 0);
    grid->addWidget(m_text, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setMinimumWidth(340);

    // Clearing on every change means text typed for one field is never applied to another.
    connect(m_condition, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_text->clear();
        m_text->setEnabled(index > 0);
    });
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOperaterQuery::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_condition->setFocus(Qt::OtherFocusReason);
}

bool TfrmOperaterQuery::confirm()
{
    // The combo index converts straight to Condition, so conditionCaptions must list the
    // conditions in the enum's order.
    const auto condition = Condition(m_condition->currentIndex());
    // Emptiness is judged before trimming. For example, a text of two spaces passes this check and
    // reaches applyQuery as an empty string.
    if (condition != Condition::All && m_text->text().isEmpty()) {
        Prompter::warn(this, SalespersonService::emptyInputMessage(condition));
        m_text->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QString text = m_text->text().trimmed();
    // When guarded reports a failure the dialog stays open with the input as typed, so the user
    // can correct it.
    if (!CommandRunner::guarded(this, [&] { SalespersonService::applyQuery(m_salespeople, condition, text); }))
        return false;
    accept();
    return true;
}
