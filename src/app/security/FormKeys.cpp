/*
 * Builds the labelled inputs, buttons and fixed-size layouts the account dialogs share, checks a
 * new password typed twice, and makes Enter step through a dialog's inputs. Enter handling works
 * in two halves: noAutoDefault and buttonRow stop Enter from pressing a button on its own, and
 * chainEnter attaches an EnterChain filter that moves the focus along a given list of widgets and
 * runs a callback after the last one.
 */
#include "FormKeys.h"

#include "Prompter.h"

#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace FormKeys {

namespace {
// Filter installed on every widget of the order; its parent is owner, so Qt deletes it, and the
// filtering stops, when the owner goes.
class EnterChain : public QObject
{
public:
    EnterChain(QObject *owner, const QList<QWidget *> &order, std::function<void()> atEnd)
        : QObject(owner), m_atEnd(std::move(atEnd))
    {
        for (QWidget *w : order) {
            m_order << w;
            w->installEventFilter(this);
        }
    }

protected:
    // Enter in a listed widget is always consumed, even when the next widget is gone, so it never
    // reaches the dialog's own key handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (isEnter(event)) {
            for (int i = 0; i < m_order.size(); ++i) {
                if (m_order.at(i) != watched)
                    continue;
                if (i + 1 < m_order.size()) {
                    // The next widget is held by QPointer and reads as null once deleted; Enter
                    // then does nothing.
                    if (m_order.at(i + 1))
                        m_order.at(i + 1)->setFocus();
                } else {
                    m_atEnd();
                }
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QPointer<QWidget>> m_order;
    std::function<void()> m_atEnd;
};
} // namespace

QLabel *addRow(QFormLayout *form, const QString &label, QWidget *input)
{
    auto *l = new QLabel(label);
    // The buddy lets the label's mnemonic focus the input; the accessible name repeats the label
    // for screen readers.
    l->setBuddy(input);
    input->setAccessibleName(label);
    form->addRow(l, input);
    return l;
}

QLabel *addToGrid(QGridLayout *grid, int row, int column, const QString &label, QWidget *input)
{
    auto *l = new QLabel(label);
    l->setBuddy(input);
    input->setAccessibleName(label);
    // Label in column, input in column + 1, so each call fills two grid columns; callers place
    // pairs at columns 0 and 2.
    grid->addWidget(l, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(input, row, column + 1);
    return l;
}

bool isEnter(const QEvent *event)
{
    // Only key presses count; the matching release passes through.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void noAutoDefault(const QList<QPushButton *> &buttons)
{
    for (QPushButton *b : buttons) {
        // Both flags are cleared: with either one set, the dialog presses the button on Enter.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

QLineEdit *lineInput(const char *objectName, bool masked)
{
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(objectName));
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton *button(const QString &text, const char *objectName)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons)
{
    noAutoDefault(buttons);
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

void layOutFixed(QDialog *dialog, QLayout *inputs, QLayout *buttons)
{
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(12);
    layout->addLayout(inputs);
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool checkNewPassword(QWidget *parent, QLineEdit *newInput, QLineEdit *confirmInput)
{
    // Checked in this order: new empty, confirmation empty, mismatch; only the first failure is
    // reported.
    if (newInput->text().isEmpty()) {
        Prompter::warn(parent, QStringLiteral("对不起，请输入新口令！"));
        newInput->setFocus();
        return false;
    }
    if (confirmInput->text().isEmpty()) {
        Prompter::warn(parent, QStringLiteral("对不起，请输入确认口令！"));
        confirmInput->setFocus();
        return false;
    }
    if (newInput->text() != confirmInput->text()) {
        Prompter::warn(parent, QStringLiteral("对不起，输入的确认口令与新口令不一致！"));
        confirmInput->clear();
        confirmInput->setFocus();
        return false;
    }
    return true;
}

void chainEnter(QObject *owner, const QList<QWidget *> &order, std::function<void()> atEnd)
{
    // The object is not lost: owner is its parent and deletes it.
    new EnterChain(owner, order, std::move(atEnd));
}

} // namespace FormKeys
