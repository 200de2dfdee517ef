#pragma once
#include "security/UserService.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class UserListModel;

// User management ("用户管理"): the account list, the fields of the current account, and the
// rights editor for it. Passwords are neither shown nor edited here.
class TfrmUser : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUser(QWidget *parent = nullptr);

    QString selectedUserId() const { return m_originalId; }
    bool isInserting() const { return m_inserting; }
    bool isModified() const { return m_modified; }

    void reject() override; // "关闭", Escape and the window's close box

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class StorePath { SaveButton, Question };

    void reload(const QString &selectId);
    void showRow(int row);
    void onCurrentRowChanged(int row, int previous);
    void selectRow(int row);
    int currentRow() const;
    UserRow formRow() const;
    void focusField(UserService::Field field);
    void setDepartment(const QString &deptId);
    void setState(const QString &state);
    void markModified();
    // Stores the form; false when a check refused it (its message shown) or the database failed.
    bool store(StorePath path);
    // A pending change is about to be left: asks whether to store it. False = stay where we are.
    bool resolvePending();

    void addUser();
    void saveUser();
    void deleteUser();
    void editRights();

    UserListModel *m_model;
    QTableView *m_list;
    QLineEdit *m_id;
    QLineEdit *m_name;
    QComboBox *m_dept;
    QLineEdit *m_duty;
    QComboBox *m_state;
    QLineEdit *m_memo;
    QCheckBox *m_sys;
    QList<QWidget *> m_enterOrder;

    QString m_originalId; // the stored ID of the account in the form; empty for a new one
    bool m_inserting = false;
    bool m_modified = false;
    bool m_loading = false;
};
