/*
 * Implements the contact condition dialogs. The base class builds a condition pick list and a text
 * input; on 确定 it checks the text, then calls the subclass's run() and closes only when the
 * returned set has rows. The two subclasses differ only in the captions they offer and in which
 * query run() rebuilds: qryLinkmans1 for the current user and administrator flag, or qryLinkmans3
 * with the address conditions.
 */
#include "LinkmanQuery.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "contacts/ContactService.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "session/Session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LinkmanConditionDialog::LinkmanConditionDialog(const QStringList &conditions, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("联系人查询"));
    auto *grid = new QGridLayout(this);
    auto *conditionLabel = new QLabel(QStringLiteral("请选择查询条件："), this);
    m_condition = new QComboBox(this);
    m_condition->addItems(conditions);
    labelInput(conditionLabel, m_condition);
    auto *textLabel = new QLabel(QStringLiteral("附加条件："), this);
    m_text = new QLineEdit(this);
    labelInput(textLabel, m_text);
    // Starts disabled because index 0 needs no text.
    m_text->setEnabled(false);
    grid->addWidget(conditionLabel, 0, 0);
    grid->addWidget(m_condition, 0, 1);
    grid->addWidget(textLabel, 1, 0);
    grid->addWidget(m_text, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);
    setMinimumWidth(360);

    // Each change of condition clears the text, and the input is enabled only for an index above
    // 0; going back to index 0 leaves it empty and disabled.
    connect(m_condition, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_text->clear();
        m_text->setEnabled(index > 0);
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString LinkmanConditionDialog::emptyInputMessage() { return QStringLiteral("请输入附加查询条件!"); }
QString LinkmanConditionDialog::notFoundMessage() { return QStringLiteral("对不起，没有找到符合条件的记录！"); }

void LinkmanConditionDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_condition->setFocus(Qt::OtherFocusReason);
}

bool LinkmanConditionDialog::confirm()
{
    const int condition = m_condition->currentIndex();
    // The text is checked for emptiness only, so text made only of spaces passes.
    if (condition > 0 && m_text->text().isEmpty()) {
        Prompter::warn(this, emptyInputMessage());
        m_text->setFocus(Qt::OtherFocusReason);
        return false;
    }
    RecordSet *rows = nullptr;
    // The text goes in as typed (untrimmed); a refusal by the store is the general error.
    CommandRunner::guarded(this, [&] { rows = run(condition, m_text->text()); });
    // rows keeps its null start when run() returns nothing inside guarded, and the window then
    // stays open with no second message.
    if (!rows)
        return false;
    // No matching rows: the warning is shown and the window stays open for a new condition.
    if (rows->isEmpty()) {
        Prompter::warn(this, notFoundMessage());
        return false;
    }
    accept();
    return true;
}

TfrmLinkmanQuery1::TfrmLinkmanQuery1(QWidget *parent)
    : LinkmanConditionDialog(ContactService::conditionCaptions(), parent)
{
    setObjectName(QStringLiteral("frmLinkmanQuery1"));
}

RecordSet *TfrmLinkmanQuery1::run(int condition, const QString &text)
{
    RecordSet *rs = DataModule::instance().set(QStringLiteral("qryLinkmans1"));
    // The pick-list index is cast straight to the enum, so the captions must be listed in the
    // enum's order.
    ContactService::applyStatement(
        rs, ContactService::queryStatement(ContactService::Condition(condition), text, Session::currentUserId(),
                                           ContactService::currentUserIsAdministrator()));
    return rs;
}

TfrmLinkmanQuery::TfrmLinkmanQuery(QWidget *parent)
    : LinkmanConditionDialog(ContactService::addressConditionCaptions(), parent)
{
    setObjectName(QStringLiteral("frmLinkmanQuery"));
}

RecordSet *TfrmLinkmanQuery::run(int condition, const QString &text)
{
    RecordSet *rs = DataModule::instance().set(QStringLiteral("qryLinkmans3"));
    // As in the other query, the index is cast to AddressCondition, so the order of
    // addressConditionCaptions must match that enum.
    ContactService::applyStatement(rs,
                                   ContactService::addressStatement(ContactService::AddressCondition(condition), text));
    return rs;
}
