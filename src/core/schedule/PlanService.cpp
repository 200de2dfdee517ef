/*
 * Drives the shared schedule query qryPlan and prepares the windows that show it. apply() switches
 * the query between all entries and a date range, always ordered by PlanID. isRange() recognises
 * the range by comparing the statement text with kRange. prepareList() and openEditorTables() open
 * the reference datasets, and checks() with firstFailure() test an entry's inputs in a fixed order
 * before saving.
 */
#include "PlanService.h"

#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "text/InputText.h"

namespace PlanService {

namespace {

const QString kAll = QStringLiteral("select * from tblPlan");
const QString kRange = QStringLiteral("select * from tblPlan \n where PlanDate between :planDate1 and :planDate2 ");

// The set is closed before its statement and order change, so the new statement is only used from
// the next open.
void apply(RecordSet *plans, const QString &select, const QVariantMap &params)
{
    plans->close();
    plans->setSelect(select, params);
    plans->setOrderBy(Database::dialect().ident(QStringLiteral("PlanID")));
    // Exactly one of clearFilter() and open() is called, the same pattern prepareList() uses for
    // tblCustomers2.
    if (!plans->filter().isEmpty())
        plans->clearFilter(); // the statement alone decides the rows
    else
        plans->open();
}

} // namespace

void showAll(RecordSet *plans) { apply(plans, kAll, {}); }

void showRange(RecordSet *plans, const QDate &from, const QDate &to)
{
    // BETWEEN includes both ends, so from equal to to shows the entries of that single day.
    apply(plans, kRange, {{QStringLiteral("planDate1"), from}, {QStringLiteral("planDate2"), to}});
}

// Compares the statement text, so only a statement set by showRange counts as a range.
bool isRange(const RecordSet *plans) { return plans->select() == kRange; }

// today-7 to today+7 is 15 days, with both ends included.
QDate defaultFrom(const QDate &today) { return today.addDays(-7); }
QDate defaultTo(const QDate &today) { return today.addDays(7); }

RecordSet *prepareList()
{
    DataModule &dm = DataModule::instance();
    RecordSet *customers = dm.set(QStringLiteral("tblCustomers2"));
    if (!customers->filter().isEmpty())
        customers->clearFilter();
    else
        customers->open();
    for (const char *name : {"tblVocation", "tblCountry", "tblCustDist", "tblCustLevel", "tblCustState",
                             "tblCustOrigin", "tblFinanceOrgan"})
        dm.set(QString::fromLatin1(name))->open();
    RecordSet *plans = dm.set(QStringLiteral("qryPlan"));
    showAll(plans);
    return plans;
}

void openEditorTables()
{
    DataModule &dm = DataModule::instance();
    for (const char *name : {"tblVocation", "tblCountry", "tblCustDist", "tblCustLevel", "tblCustState",
                             "tblCustOrigin", "tblOperateType", "tblOperateOrigin", "tblOperateState",
                             "tblOperaters", "tblFinanceOrgan", "tblCustomers2"})
        dm.set(QString::fromLatin1(name))->open();
}

const QList<Check> &checks()
{
    // Built once, on the first call, by the lambda.
    static const QList<Check> list = [] {
        // Text made only of whitespace counts as empty.
        const auto empty = [](const QString &shown) { return shown.trimmed().isEmpty(); };
        return QList<Check>{
            {QStringLiteral("PlanDate"), QStringLiteral("请输入日程安排日期！"), true, empty},
            {QStringLiteral("PlanTime"), QStringLiteral("请输入日程安排时间！"), true, empty},
            {QStringLiteral("PlanTime"), QStringLiteral("请完整输入日程安排时间！"), true,
             [](const QString &shown) { return InputText::readTime(shown).status != InputText::Status::Valid; }},
            {QStringLiteral("Address"), QStringLiteral("请输入日程安排的地点！"), true, empty},
            {QStringLiteral("CustID"), QStringLiteral("请选择输入客户名称！"), true, empty},
            {QStringLiteral("Linkman"), QStringLiteral("请输入客户联系人名称！"), false, empty},
        };
    }();
    return list;
}

const Check *firstFailure(const std::function<QString(const QString &column)> &shown, bool closing)
{
    for (const Check &c : checks())
        if ((!closing || c.onClose) && c.fails(shown(c.column)))
            return &c;
    return nullptr;
}

QString deleteQuestion() { return QStringLiteral("您真的要删除该日程安排记录吗？"); }
QString closeQuestion() { return QStringLiteral("日程安排尚未保存，保存吗？"); }

} // namespace PlanService
