#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class RecordSet;
class TfrmOperates;

// "业务查询" (modal): one condition narrows the shared operation cursor; the result stays on
// the cursor after the window closes, for the list, its "刷新" and the main editor alike.
// Writes neither a log line nor anything to the database.
class TfrmOperateQuery1 : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOperateQuery1(RecordSet *operations, QWidget *parent = nullptr);

    // The list's "查询" (after its log line): the window over the list's cursor, modal.
    static void open(TfrmOperates *list);
    using QDialog::open;

    QComboBox *conditionBox() const { return m_condition; }
    QLineEdit *textInput() const { return m_text; }
    QPushButton *okButton() const { return m_ok; }

    void confirm(); // "确定"

private:
    void conditionChanged();

    RecordSet *m_operations;
    QComboBox *m_condition;
    QLineEdit *m_text;
    QPushButton *m_ok;
};
