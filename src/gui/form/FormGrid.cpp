#include "FormGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

// On a wide screen inputs stretched to the full width lose the eye between label and value; the
// form keeps to about a hundred characters and leaves the rest of the row empty at its right.
FormGrid::FormGrid(QWidget *host)
{
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *form = new QWidget(host);
    form->setMaximumWidth(host->fontMetrics().averageCharWidth() * 200);
    row->addWidget(form, 1);
    row->addStretch(0);
    m_grid = new QGridLayout(form);
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(3, 1);
}

void FormGrid::place(QLabel *label, QWidget *input, bool wide)
{
    if (wide && m_cell % 2)
        ++m_cell;
    const int row = m_cell / 2, col = (m_cell % 2) * 2;
    m_grid->addWidget(label, row, col, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(input, row, col + 1, 1, wide ? 3 : 1);
    m_cell += wide ? 2 : 1;
}

QWidget *withHelper(QWidget *input, QWidget *helper, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(input, 1);
    row->addWidget(helper);
    return box;
}
