#pragma once
#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QEvent;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

// Small helpers shared by the account windows: labelled rows (the label is the input's buddy, so
// assistive technology reads it), their inputs, buttons and layout, the new-password checks, and
// the Enter key, which moves through an editor's inputs in its fixed order instead of pressing a
// default button.
namespace FormKeys {

QLabel *addRow(QFormLayout *form, const QString &label, QWidget *input);
QLabel *addToGrid(QGridLayout *grid, int row, int column, const QString &label, QWidget *input);
bool isEnter(const QEvent *event);
// Buttons that Enter must not press on its own.
void noAutoDefault(const QList<QPushButton *> &buttons);

// A named one-line input; masked ones show no characters (passwords).
QLineEdit *lineInput(const char *objectName, bool masked = false);
// A named button.
QPushButton *button(const QString &text, const char *objectName);
// The buttons at the right-hand end of a row; Enter presses none of them on its own.
QHBoxLayout *buttonRow(const QList<QPushButton *> &buttons);
// The small account dialogs: inputs above, buttons below, sized to their contents.
void layOutFixed(QDialog *dialog, QLayout *inputs, QLayout *buttons);
// The new password typed twice: both given and the same, else the message and the focus on
// the input to fix (a mistyped confirmation is cleared).
bool checkNewPassword(QWidget *parent, QLineEdit *newInput, QLineEdit *confirmInput);
// Enter in one of order moves to the next; in the last one it runs atEnd. The filter lives
// as long as owner.
void chainEnter(QObject *owner, const QList<QWidget *> &order, std::function<void()> atEnd);

} // namespace FormKeys
