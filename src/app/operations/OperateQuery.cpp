/*
 * A modal query window: a combo of the conditions OperationQuery offers and a text line for the
 * value. Choosing a condition clears the text and disables it for the all-operations condition.
 * "确定" checks whether text is needed, builds the filter for the current user and administrator
 * flag and applies it to the cursor it was given, then closes; "取消" closes without touching the
 * cursor.
 */
#include "OperateQuery.h"
#include "OperateList.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "customers/CustomerLists.h"
#include "operations/OperationQuery.h"
#include "session/Session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmOperateQuery1::TfrmOperateQuery1(RecordSet *operations, QWidget *parent)
    : QDialog(parent), m_operations(operations), m_condition(new QComboBox(this)), m_text(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setObjectName(QStringLiteral("frmOperateQuery1"));
    setWindowTitle(QStringLiteral("业务查询"));
    m_condition->addItems(OperationQuery::conditions());
    auto *condLabel = new QLabel(QStringLiteral("请选择查询条件："), this);
    auto *textLabel = new QLabel(QStringLiteral("请输入查询条件："), this);
    labelInput(condLabel, m_condition);
    labelInput(textLabel, m_text);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    // As the default button, "确定" is what Enter presses anywhere in the window.
    m_ok->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->addWidget(condLabel, 0, 0);
    grid->addWidget(m_condition, 0, 1);
    grid->addWidget(textLabel, 1, 0);
    grid->addWidget(m_text, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(m_condition, &QComboBox::currentIndexChanged, this, &TfrmOperateQuery1::conditionChanged);
    connect(m_ok, &QPushButton::clicked, this, &TfrmOperateQuery1::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Called once by hand so the starting condition sets the text line's enabling before the
    // window is shown.
    conditionChanged();
    m_condition->setFocus();
}

// The dialog lives on the stack with the list as parent; exec() blocks until it closes, and the
// narrowing stays on the cursor afterwards.
void TfrmOperateQuery1::open(TfrmOperates *list)
{
    TfrmOperateQuery1 dialog(list->operations(), list);
    dialog.exec();
}

void TfrmOperateQuery1::conditionChanged()
{
    m_text->clear();
    // The text line is disabled only when the condition is the all-operations one, which needs no
    // value.
    m_text->setEnabled(m_condition->currentText() != OperationQuery::allOperations());
}

void TfrmOperateQuery1::confirm()
{
    CommandRunner::guarded(this, [this] {
        // Read again on every "确定": the flag may have changed since the window opened.
        const bool admin = CustomerLists::currentUserIsAdministrator();
        const QString condition = m_condition->currentText();
        if (OperationQuery::needsText(condition, m_text->text())) {
            Prompter::warn(this, OperationQuery::needsTextMessage());
            if (admin)
                m_text->setFocus();
            return;
        }
        // build() takes the condition, the text, the current user's id and the administrator flag;
        // if it or apply() throws, accept() is not reached and the window stays open.
        OperationQuery::apply(m_operations,
                              OperationQuery::build(condition, m_text->text(), Session::currentUserId(), admin));
        accept();
    });
}
