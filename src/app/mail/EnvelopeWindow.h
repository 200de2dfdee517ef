#pragma once
#include <QDialog>
#include <functional>

class DataGrid;
class QCheckBox;
class QToolButton;
class RecordSet;

// "信封标签" (frmEnvelop), modal and maximised: the contacts of the address query, narrowed by
// its query window, are the addressees of the envelope or label preview.
class TfrmEnvelop : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEnvelop(QWidget *parent = nullptr);

    RecordSet *contacts() const { return m_contacts; }
    DataGrid *grid() const { return m_grid; }
    // The toolbar's image buttons by their hints: "联系人查询", "用户登记信息", "信封标签预览", "关闭".
    QToolButton *button(const QString &hint) const;

    // --- commands, each writing its log line first
    void queryContacts();   // "联系人查询"
    void editCompany();     // "用户登记信息"
    void openSettings();    // "信封标签预览"

    // The query, company-profile and settings dialogs run through this (tests answer them).
    using DialogRunner = std::function<void(QDialog *dialog)>;
    static void setDialogRunner(DialogRunner runner); // empty = exec()

private:
    RecordSet *m_contacts;
    DataGrid *m_grid;
    QList<QToolButton *> m_buttons;
};

// "标签设置" (frmEnvelopSet): "预览" shows the addressees through the envelope template, with the
// company profile as sender when "打印用户信息" is ticked. Stays open for another preview.
class TfrmEnvelopSet : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEnvelopSet(RecordSet *contacts, QWidget *parent = nullptr);

    QCheckBox *senderBox() const { return m_sender; }
    void preview(); // "预览"

private:
    RecordSet *m_contacts;
    QCheckBox *m_sender;
};

// The "信封标签" command after its log line and right check: every contact again, customer
// names read afresh, a fresh window shown modally. Database errors reach the general message.
void openEnvelopes(QWidget *parent);
