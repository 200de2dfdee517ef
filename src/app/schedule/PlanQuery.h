#pragma once
#include <QDialog>

class DateEdit;
class RecordSet;

// "日程查询" (modal): narrows the schedule query to a range of days, or shows every entry again.
// The range offered first is the fortnight around today.
class TfrmPlanQuery : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPlanQuery(RecordSet *plans, QWidget *parent = nullptr);

    DateEdit *fromInput() const { return m_from; }
    DateEdit *toInput() const { return m_to; }

    void queryRange(); // "确定"
    void queryAll();   // "查询全部"

private:
    RecordSet *m_plans;
    DateEdit *m_from;
    DateEdit *m_to;
};
