#pragma once
#include "duplicates/DuplicateIndex.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// The question before a new customer is stored that looks like one already there: the likely
// duplicates with why each was found; "打开" shows the selected one, "仍然保存" stores the new
// customer, "取消" keeps it pending in the editor.
class TfrmDuplicatePrompt : public QDialog
{
    Q_OBJECT
public:
    TfrmDuplicatePrompt(const QList<DuplicateCandidate> &candidates, QWidget *parent = nullptr);

    // True when the user chose "仍然保存"; nothing is asked without candidates.
    static bool confirm(QWidget *parent, const QList<DuplicateCandidate> &candidates);

    QTableWidget *table() const { return m_table; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void openSelected();

    QList<DuplicateCandidate> m_candidates;
    QTableWidget *m_table;
    QPushButton *m_open;
    QPushButton *m_save;
    QPushButton *m_cancel;
};

// A customer's own fields, read-only, in a modal window "客户资料". Under the owner rule an
// ordinary user sees only his own customers: another user's is refused with a message.
namespace DuplicateCustomerView {
void show(QWidget *parent, const DuplicateCandidate &customer);
}
