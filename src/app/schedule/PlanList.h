#pragma once
#include "shell/HostedWindow.h"

class CommandBar;
class DataGrid;
class RecordSet;

// The schedule list "日程安排" (hosted) over the shared schedule query qryPlan; the view every
// other hosted list returns to. Its commands are gated by right 305; it has no close command.
class TfrmPlan : public HostedWindow
{
    Q_OBJECT
public:
    explicit TfrmPlan(QWidget *parent = nullptr);

    RecordSet *plans() const { return m_plans; }
    DataGrid *grid() const { return m_grid; }
    CommandBar *commands() const { return m_bar; }

    // The schedule grid's columns (caption, column), shared with the main window's start view;
    // operationCaption differs between the two.
    static void showPlans(DataGrid *grid, RecordSet *plans, const QString &operationCaption);

    // --- commands (after their log lines), also run by the start view
    void insertPlan();
    void modifyPlan();
    void deletePlan();
    void refreshList();
    void queryPlans();
    void printList(const QString &entryId = QStringLiteral("PlanList"));

signals:
    // "新增" / "修改": the editor takes the list's place.
    void editorRequested(bool isNew);

private:
    RecordSet *m_plans = nullptr;
    CommandBar *m_bar = nullptr;
    DataGrid *m_grid = nullptr;
};
