#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class RecordSet;

// Rules of the schedule (tblPlan): the statement of the shared schedule query qryPlan and its
// date range, the preparation of the windows showing it and the save checks of an entry.
namespace PlanService {

// The schedule query: every entry, in entry-number order, or the entries of a range of days
// (both days included). Throw DbError; a failed statement leaves the query closed.
void showAll(RecordSet *plans);
void showRange(RecordSet *plans, const QDate &from, const QDate &to);
// Whether the query is narrowed to a range of days, and which.
bool isRange(const RecordSet *plans);

// The range the query window offers first: the fortnight around today, both ends included.
QDate defaultFrom(const QDate &today);
QDate defaultTo(const QDate &today);

// The "日程安排" command's preparation: the second customer dataset unfiltered, the reference
// lists and customer sets open, the query showing every entry. Returns the query. Throws DbError.
RecordSet *prepareList();
// What the editor shows beside an entry, opened when closed ("新增" and "修改"). Throws DbError.
void openEditorTables();

// --- save checks, in the order they are tested

struct Check {
    QString column;                              // the input that gets the focus
    QString message;
    bool onClose;                                // also tested when saving from the close question
    std::function<bool(const QString &shown)> fails;
};
const QList<Check> &checks();
// The first check that fails over the texts the inputs show, or nullptr.
const Check *firstFailure(const std::function<QString(const QString &column)> &shown, bool closing);

QString deleteQuestion(); // "您真的要删除该日程安排记录吗？"
QString closeQuestion();  // "日程安排尚未保存，保存吗？"

} // namespace PlanService
