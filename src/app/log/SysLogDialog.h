#pragma once
#include <QDialog>
#include <functional>

class LogModel;
class QLabel;
class QPushButton;
class QTableView;

// The log viewer: shows tblLog, exports it to an INI file and clears it. Opened modally by the
// main window's 系统日志 command for administrators only.
class TfrmSysLog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSysLog(QWidget *parent = nullptr);

    // Asks for the export file (initial folder, proposed name "log"); an empty result cancels.
    // Tests replace it to pick a path or cancel without a dialog.
    std::function<QString(QWidget *parent, const QString &initialDir)> chooseFile;
    static QString askSaveFile(QWidget *parent, const QString &initialDir);
    // Asked when the chosen file exists: the export merges into it.
    static QString mergeQuestion(const QString &path);

    QTableView *grid() const { return m_grid; }
    LogModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void spBtnSaveClick();
    void spBtnClearClick();
    void reload();

    LogModel *m_model;
    QLabel *m_label;
    QTableView *m_grid;
    QPushButton *m_btnSave;
    QPushButton *m_btnClear;
    QPushButton *m_btnClose;
};
