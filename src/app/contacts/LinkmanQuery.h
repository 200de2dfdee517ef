#pragma once
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class RecordSet;

// The contact condition windows "联系人查询": a condition, a text, "确定" rebuilds the statement
// of a contact query and closes when it found rows. The text is bound, never pasted in.
class LinkmanConditionDialog : public QDialog
{
    Q_OBJECT
public:
    QComboBox *conditionBox() const { return m_condition; }
    QLineEdit *textInput() const { return m_text; }
    QPushButton *okButton() const { return m_ok; }

    // "确定": true when the window closed with rows found.
    bool confirm();

    static QString emptyInputMessage(); // "请输入附加查询条件!"
    static QString notFoundMessage();   // "对不起，没有找到符合条件的记录！"

protected:
    LinkmanConditionDialog(const QStringList &conditions, QWidget *parent);
    // Rebuilds and opens the query for the chosen condition (index in the pick list).
    virtual RecordSet *run(int condition, const QString &text) = 0;
    void showEvent(QShowEvent *event) override;

private:
    QComboBox *m_condition;
    QLineEdit *m_text;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// The contact list's query (frmLinkmanQuery1) on qryLinkmans1, under the owner rule.
class TfrmLinkmanQuery1 : public LinkmanConditionDialog
{
    Q_OBJECT
public:
    explicit TfrmLinkmanQuery1(QWidget *parent = nullptr);

protected:
    RecordSet *run(int condition, const QString &text) override;
};

// The address query of the mail and envelope windows (frmLinkmanQuery) on qryLinkmans3: every
// user's contacts; "客户资料" matches the customer's code or name.
class TfrmLinkmanQuery : public LinkmanConditionDialog
{
    Q_OBJECT
public:
    explicit TfrmLinkmanQuery(QWidget *parent = nullptr);

protected:
    RecordSet *run(int condition, const QString &text) override;
};
