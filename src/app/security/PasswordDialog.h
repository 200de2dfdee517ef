#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The logged-in user changes his own password. The old one is verified against the stored
// hash; the new one is stored only as a hash.
class TfrmPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget *parent = nullptr);

private:
    void save();

    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
    QPushButton *m_save;
};
