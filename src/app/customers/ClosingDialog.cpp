/*
 * Sends every way out through requestClose, which asks mayClose first; a close event passes
 * through only while m_closing is set.
 */
#include "ClosingDialog.h"

#include <QCloseEvent>

bool ClosingDialog::requestClose()
{
    if (!mayClose())
        return false;
    m_closing = true;
    done(QDialog::Accepted);
    m_closing = false;
    return true;
}

void ClosingDialog::reject() { requestClose(); }

void ClosingDialog::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    requestClose();
}
