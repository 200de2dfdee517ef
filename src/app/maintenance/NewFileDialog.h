#pragma once
#include <QDialog>

class FolderPicker;
class QLineEdit;
class QListWidget;
class QPushButton;

// "新建文件": makes empty text, Word or Excel files in a chosen folder. Stays open for more files.
class TfrmNewFile : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewFile(const QString &folder, QWidget *parent = nullptr);

    QString folder() const;
    void setFolder(const QString &folder);
    QLineEdit *nameEdit() const { return m_name; }
    QListWidget *typeList() const { return m_types; }
    FolderPicker *picker() const { return m_picker; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *newButton() const { return m_new; }

public slots:
    void createFile();   // "确定"
    void startNewName(); // "新建..."

private:
    QLineEdit *m_name;
    QListWidget *m_types;
    FolderPicker *m_picker;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPushButton *m_new;
};
