#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The login window. Four attempts: the first three failures ask for a retry, the fourth ends
// the program. An account whose password was never set chooses one before it is let in.
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    // Shows the login modally. True when a user is logged in (CurrentUserID set, his rights
    // loaded, a first password chosen where needed); false when the program must end.
    static bool run(QWidget *parent = nullptr);

    QString loggedInUser() const { return m_user; }
    int failures() const { return m_failures; }

    void reject() override; // Escape and "取消"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillUsers();
    void checkLogin();
    void refuse();

    QComboBox *m_userBox;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    int m_failures = 0;
    QString m_user;
};
