/*
 * Derives a screen-reader name from a label's shown text and ties a label to its input. labelInput
 * reads the label's text at the time of the call, so a caption set later does not reach the
 * accessible name.
 */
#include "Accessibility.h"

#include <QLabel>
#include <QWidget>

QString accessibleLabelText(const QString &labelText)
{
    QString text;
    text.reserve(labelText.size());
    for (int i = 0; i < labelText.size(); ++i) {
        const QChar c = labelText.at(i);
        if (c == QLatin1Char('&')) {
            // "&&" is a literal ampersand; a single one marks the mnemonic.
            if (i + 1 < labelText.size() && labelText.at(i + 1) == QLatin1Char('&')) {
                text += c;
                ++i;
            }
            continue;
        }
        text += c;
    }
    text = text.trimmed();
    // For example, "&Name: " loses its ampersand, is trimmed to "Name:", and then loses the colon.
    // Repeated trailing colons of either form are all chopped. The last trim drops any space left
    // in front of them.
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.trimmed();
}

void labelInput(QLabel *label, QWidget *input)
{
    if (!label || !input)
        return;
    label->setBuddy(input);
    input->setAccessibleName(accessibleLabelText(label->text()));
}
