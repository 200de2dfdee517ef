#pragma once
#include <QList>
#include <QString>

class QEvent;
class QFormLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;

// Small helpers shared by the account windows: labelled rows (the label is the input's buddy, so
// assistive technology reads it) and the Enter key, which moves through an editor's inputs in
// its fixed order instead of pressing a default button.
namespace FormKeys {

QLabel *addRow(QFormLayout *form, const QString &label, QWidget *input);
QLabel *addToGrid(QGridLayout *grid, int row, int column, const QString &label, QWidget *input);
bool isEnter(const QEvent *event);
// Buttons that Enter must not press on its own.
void noAutoDefault(const QList<QPushButton *> &buttons);

} // namespace FormKeys
