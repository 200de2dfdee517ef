#pragma once
#include "operations/OperationRules.h"

#include <QObject>
#include <QString>

class CodeCombo;
class FormGrid;
class LookupCombo;
class QCheckBox;
class QPushButton;
class QWidget;
class RecordForm;
class RecordSet;

// The inputs of one business operation as every operation editor shows them: their Enter order,
// the "联系客户" enabling by the link tick, the customer and contact pick lists, the yuan amount
// and profit rate, and the save checks. The editors add commands and tabs around it.
class OperateForm : public QObject
{
    Q_OBJECT
public:
    using Variant = OperationRules::Variant;
    // operations: the cursor the editor moves through; inputs are built on host.
    OperateForm(Variant variant, RecordSet *operations, QWidget *host);

    RecordForm *form() const { return m_form; }
    RecordSet *operations() const { return m_ops; }
    LookupCombo *customerInput() const { return m_customer; }   // main editor only
    LookupCombo *linkCustomerInput() const { return m_linkCustomer; }
    QPushButton *linkCustomerButton() const { return m_linkPick; }
    CodeCombo *contactInput() const { return m_contact; }
    RecordSet *customerRow() const { return m_customerRow; }     // the operation's customer

    void focusCode();
    // The "联系客户" input and its button follow the link tick.
    void updateLinkEnabled();

    // The first failing save check shows its message and takes the focus; false then.
    bool check(bool closing);
    // The customer's folder, made when missing, is where the file area points.
    void pointFiles();
    // "保存" after its log line and checks: yuan amount, rate, owner stamp, post.
    void storeFromSave();
    // The close question's Yes after the checks: yuan amount, rate (unless the amount is 0), post
    // without an owner stamp.
    void storeFromClose();

    // --- what the three operation editors share
    // "新增": a changed operation meets question and the close checks first (settlePending), then a
    // new one starts. False when the change stays.
    bool startNew(const QString &question);
    // Moving on from the operation (new, the navigator): a changed one goes through question and
    // the close checks, an unchanged edit is dropped. False when it stays.
    bool settlePending(const QString &question);
    // "保存": its log line, the checks, then storeFromSave(). True when stored.
    bool save();
    // "关闭" over an operation in edit: question; No drops it, Yes checks and stores it. False when
    // the editor must stay open.
    bool settleBeforeClose(const QString &question);
    // "打印" of an editor: the catalogue entry over the current operation's sub-items.
    void printSubItems(const QString &entryId);

    // The picker "客户资料" for "相关客户" or "联系客户" (CustPickTarget set here).
    void pickCustomer(bool linkCustomer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();          // the pick lists follow the current operation
    void showCustomer(const QString &custId);
    void ensureEditing();
    void recomputeYuan();   // when a currency is shown
    void recomputeRate();
    QString shown(const QString &column) const;

    Variant m_variant;
    RecordSet *m_ops;
    RecordSet *m_customerRow = nullptr;
    RecordSet *m_contacts = nullptr;
    RecordForm *m_form = nullptr;
    LookupCombo *m_customer = nullptr;
    QPushButton *m_customerPick = nullptr;
    LookupCombo *m_linkCustomer = nullptr;
    QPushButton *m_linkPick = nullptr;
    CodeCombo *m_contact = nullptr;
    QString m_shownCustomer;
    bool m_loading = false;
};
