#pragma once
#include "shell/HostedWindow.h"

class CommandBar;
class PhotoBox;
class QTabWidget;
class RecordForm;
class RecordNavigator;
class RecordSet;

// The salesperson editor "业务员资料" (hosted) on the shared tblOperaters, which the list leaves
// on a new row or on the row to change. Its tabs show the salesperson's operations (tblOperates2
// narrowed to him) and his employment data; the picture box shows the file his Photo names.
class TfrmOperaterNew : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmOperaterNew(QWidget *parent = nullptr);

    RecordSet *salespeople() const { return m_salespeople; }
    RecordSet *operations() const { return m_operations; }
    RecordForm *form() const { return m_form; }
    RecordForm *employmentForm() const { return m_jobForm; }
    PhotoBox *photo() const { return m_photo; }
    CommandBar *commands() const { return m_bar; }
    CommandBar *operationCommands() const { return m_operationBar; }
    RecordNavigator *navigator() const { return m_nav; }
    QTabWidget *tabs() const { return m_tabs; }

    // After the list put the cursor on a new row or the row to change: picture, focus.
    void begin();

    // --- commands, also for tests
    void insertSalesperson();  // "新增" after its log line
    // A changed salesperson meets the close question and checks before new or a move; false
    // when the change stays.
    bool settlePending();
    bool saveSalesperson();    // "保存" with its log line; true when the checks passed and it stored
    void deleteSalesperson();  // "删除" after its log line
    void printSalesperson();   // "打印" after its log line
    // "关闭": the unsaved-change question; false when a failed check keeps the editor open.
    bool closeEditor();
    void showOperation();      // "查看业务资料"
    void editEmployment();     // the employment tab's "修改"
    void saveEmployment();     // the employment tab's "保存"
    void afterMove();          // what the navigator does after moving

signals:
    // The salesperson list takes the editor's place again.
    void listRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool check();
    void store();
    void showPhoto();
    void photoChosen(const QString &path);
    QString typedCode() const;

    RecordSet *m_salespeople = nullptr;
    RecordSet *m_operations = nullptr;
    RecordForm *m_form = nullptr;
    RecordForm *m_jobForm = nullptr;
    PhotoBox *m_photo = nullptr;
    CommandBar *m_bar = nullptr;
    CommandBar *m_operationBar = nullptr;
    RecordNavigator *m_nav = nullptr;
    QTabWidget *m_tabs = nullptr;
};
