#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class RecordForm;
class RecordSet;

// The modal contact window "联系人" of the customer editor's contact tab. It edits the current
// customer's contacts, the data module's detail set "tblLinkmans" (master "tblCustomers"): the
// caller either appended a new contact there (isNew) or left the current contact to be changed.
// Its commands are gated by right 301 (not 302): "新增" by Insert, "删除" by Delete.
class TfrmLinkmanNew1 : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLinkmanNew1(QWidget *parent = nullptr);
    ~TfrmLinkmanNew1() override;

    // Shows the window modally over the detail set's current row. isNew: the caller has just
    // appended the contact (focus goes to the code input, "复制客户资料" acts). Returns true
    // when a contact was stored or deleted while the window was open (the caller refreshes).
    static bool editContact(QWidget *parent, bool isNew);

    // --- the window's commands, also for tests
    void insertContact();   // "新增"
    bool saveContact();     // "保存": true when the row is stored (or nothing was pending)
    void deleteContact();   // "删除"
    void copyCustomer();    // "复制客户资料"
    // "关闭": the unsaved-change question; false when a failed check keeps the window open.
    bool closeWindow();

    bool changed() const { return m_changed; }
    QLineEdit *codeInput() const { return m_code; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    bool checkInputs(const QString &nameMessage);

    RecordSet *m_set = nullptr;        // tblLinkmans
    RecordSet *m_customer = nullptr;   // tblCustomers
    RecordForm *m_form = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_close = nullptr;
    bool m_changed = false;
    bool m_closing = false;
};
