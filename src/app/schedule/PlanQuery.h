#pragma once
#include <QDialog>

class QDateEdit;
class RecordSet;

// "日程查询" (modal): narrows the schedule query to a range of days, or shows every entry again.
// The range offered first is the fortnight around today.
class TfrmPlanQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPlanQuery(RecordSet *plans, QWidget *parent = nullptr);

    QDateEdit *fromInput() const { return m_from; }
    QDateEdit *toInput() const { return m_to; }

    void queryRange(); // "确定"
    void queryAll();   // "查询全部"

private:
    RecordSet *m_plans;
    QDateEdit *m_from;
    QDateEdit *m_to;
};
