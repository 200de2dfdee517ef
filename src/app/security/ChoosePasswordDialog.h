#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// Shown at login for an account whose password was never set: the user chooses one and types
// it twice. Nothing is stored here; the caller stores the hash of password().
class TfrmChoosePassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChoosePassword(const QString &userId, QWidget *parent = nullptr);
    QString password() const;

private:
    void confirm();

    QLineEdit *m_new;
    QLineEdit *m_confirm;
    QPushButton *m_ok;
};
