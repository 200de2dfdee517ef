#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class RecordSet;

// "业务员查询" (modal): narrows the salespeople to those whose chosen field contains the typed
// text, or shows them all again. The text is bound as a literal pattern, never pasted in.
class TfrmOperaterQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOperaterQuery(RecordSet *salespeople, QWidget *parent = nullptr);

    QComboBox *conditionBox() const { return m_condition; }
    QLineEdit *textInput() const { return m_text; }

    // "确定": true when the window closed with the filter applied.
    bool confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    RecordSet *m_salespeople;
    QComboBox *m_condition;
    QLineEdit *m_text;
};
