#pragma once
#include "assign/WorkAssignment.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TfrmUpdate;

// "客户业务工作分配" (modal, administrators): moves chosen customers (with the contact persons
// the same user owns) or operations from one user account to another. Created anew for each
// opening.
class TfrmAssign : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAssign(QWidget *parent = nullptr);

    // The command's work after its log line: the window shown modally.
    static void open(QWidget *parent);

    static QString assignProgressText(); // "正在分配资料到目标用户ID，请稍候..."
    static QString assignedText();       // "提醒用户：分配成功！"
    static QString upgradedText();       // "数据升级完成！请选择相关内容进行分配！"
    static QString noteText();           // the two lines beside "升级"

    QRadioButton *customersOption() const { return m_customers; }
    QRadioButton *operationsOption() const { return m_operations; }
    QComboBox *sourceInput() const { return m_source; }
    QComboBox *targetInput() const { return m_target; }
    QListWidget *leftList() const { return m_left; }
    QListWidget *rightList() const { return m_right; }
    QPushButton *button(const QString &caption) const; // by its caption (">>", "确认分配", ...)
    TfrmUpdate *progress() const { return m_progress; }

    WorkAssignment::Content content() const;
    QStringList leftCodes() const;
    QStringList rightCodes() const;

    // The user list re-read into both inputs (done on showing).
    void loadUsers();
    bool fill();          // "刷    新": false when refused or failed
    void moveAllRight();  // ">>"
    void moveOneRight();  // ">"
    void moveAllLeft();   // "<<"
    void moveOneLeft();   // "<"
    bool assign();        // "确认分配": true when the rows moved
    bool upgrade();       // "升级": true when it ran to its completion note

    // Counts of the last "确认分配" or "升级".
    WorkAssignment::Result lastResult() const { return m_last; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *addButton(const QString &caption, const QString &objectName);
    void showProgress(const QString &text);

    QRadioButton *m_customers;
    QRadioButton *m_operations;
    QComboBox *m_source;
    QComboBox *m_target;
    QListWidget *m_left;
    QListWidget *m_right;
    QList<QPushButton *> m_buttons;
    TfrmUpdate *m_progress;
    WorkAssignment::Result m_last;
};
