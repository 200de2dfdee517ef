#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The three database windows of the system settings: "数据备份", "数据恢复" and "服务器设置".
// The main window writes the command's log line and checks the right before calling open*().
class BackupWindows
{
public:
    // Shows the window modally (for a database server: a message instead of backup/restore).
    static void openBackup(QWidget *parent);
    static void openRestore(QWidget *parent);
    static void openServerSettings(QWidget *parent);

    // Asks for a file: (parent, title, folder, file name, filter) -> path; empty = cancelled.
    using FileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &,
                                              const QString &)>;
    // Replace the save dialog (backup) and the open dialog (restore, location); tests.
    static void setSaveChooser(FileChooser chooser);
    static void setOpenChooser(FileChooser chooser);
    static QString chooseSave(QWidget *parent, const QString &title, const QString &folder, const QString &name,
                              const QString &filter);
    static QString chooseOpen(QWidget *parent, const QString &title, const QString &folder, const QString &name,
                              const QString &filter);
};

// Common shape: a label, a path field with "...", and two buttons.
class TfrmPathDialog : public QDialog
{
    Q_OBJECT
public:
    QLineEdit *pathEdit() const { return m_path; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    TfrmPathDialog(QWidget *parent, const QString &objectName, const QString &caption, const QString &label,
                   const QString &okText);
    virtual void browse() = 0;
    virtual void confirm() = 0;

private:
    QLineEdit *m_path;
    QPushButton *m_browse;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// "数据备份": a consistent copy of the live database to the named file and the day's dated copy.
class TfrmBackup : public TfrmPathDialog
{
    Q_OBJECT
public:
    explicit TfrmBackup(QWidget *parent = nullptr);
    static QString questionText();
    static QString doneText(); // "数据备份成功！"
    // "备份": true when the backup was made and the window closed.
    bool runBackup();

protected:
    void browse() override;
    void confirm() override { runBackup(); }
};

// "数据恢复": replaces the live database by a checked backup, after a dated safety copy.
class TfrmRestore : public TfrmPathDialog
{
    Q_OBJECT
public:
    explicit TfrmRestore(QWidget *parent = nullptr);
    static QString questionText();
    static QString missingText(); // "对不起，您要恢复的数据库文件不存在！"
    static QString doneText();    // "数据恢复成功！"
    bool runRestore();

protected:
    void browse() override;
    void confirm() override { runRestore(); }
};

// "服务器设置": points the program at another database and rewrites Server.txt.
class TfrmServer : public TfrmPathDialog
{
    Q_OBJECT
public:
    explicit TfrmServer(QWidget *parent = nullptr);
    static QString missingText(); // "对不起，您设置的服务器中数据库文件不存在！"
    static QString doneText();    // "服务器设置成功！"
    bool runSave();

protected:
    void browse() override;
    void confirm() override { runSave(); }

private:
    QString m_shown;    // what the field showed at first (a server URI without its password)
    QString m_location; // the full first line of Server.txt
};
