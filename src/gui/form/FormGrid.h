#pragma once

class QGridLayout;
class QLabel;
class QWidget;

// Labels and inputs two pairs to a row (label right-aligned, input taking the spare width up to
// a readable form width); a wide input starts a row of its own and spans both input columns.
class FormGrid
{
public:
    explicit FormGrid(QWidget *host);

    QGridLayout *layout() const { return m_grid; }
    void place(QLabel *label, QWidget *input, bool wide = false);

private:
    QGridLayout *m_grid;
    int m_cell = 0;
};

// An input with a helper (a button, a note) after it in one cell; the input takes the spare width.
QWidget *withHelper(QWidget *input, QWidget *helper, QWidget *parent);
