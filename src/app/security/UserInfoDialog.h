#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The company profile (tblUserInfo, one row), printed by the envelopes as the sender.
class TfrmUserInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUserInfo(QWidget *parent = nullptr);

private:
    void save();

    QLineEdit *m_name;
    QLineEdit *m_address;
    QLineEdit *m_telephone;
    QLineEdit *m_fax;
    QLineEdit *m_homePage;
    QLineEdit *m_email;
    QLineEdit *m_postCode;
    QPushButton *m_save;
};
