#include "FormKeys.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace FormKeys {

QLabel *addRow(QFormLayout *form, const QString &label, QWidget *input)
{
    auto *l = new QLabel(label);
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
    grid->addWidget(l, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(input, row, column + 1);
    return l;
}

bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void noAutoDefault(const QList<QPushButton *> &buttons)
{
    for (QPushButton *b : buttons) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

} // namespace FormKeys
