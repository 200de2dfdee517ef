#pragma once
#include <QString>

class QLabel;
class QWidget;

// The text a screen reader announces for an input: the label as shown, without the mnemonic
// ampersand and without the trailing colon that only separates it from the input on screen.
QString accessibleLabelText(const QString &labelText);

// Makes label the buddy of input (Alt+mnemonic focuses it) and gives the input the label's
// text as its accessible name.
void labelInput(QLabel *label, QWidget *input);
