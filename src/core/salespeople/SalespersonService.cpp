/*
 * Rules of the salesperson window, kept as free functions over the shared DataModule datasets:
 * preparing the list, refusing a delete while operations name the salesperson, the save checks in
 * order, and the query conditions with their columns and prompts. Filters never paste the user's
 * text or a code into the SQL; each is bound as a parameter.
 */
#include "SalespersonService.h"

#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"

namespace SalespersonService {

namespace {
DataModule &dm() { return DataModule::instance(); }
// The key column, shared by the operation filter, the first save check and the Code query
// condition.
const QString kCode = QStringLiteral("OperaterID");
} // namespace

RecordSet *prepareList()
{
    // These three sets are fetched before tblOperaters and their results are discarded; only the
    // salespeople set is returned.
    dm().set(QStringLiteral("tblDepartment"));
    dm().set(QStringLiteral("qryCustomers1"));
    dm().set(QStringLiteral("tblCustomers2"));
    RecordSet *rs = dm().set(QStringLiteral("tblOperaters"));
    // Closing, clearing and reopening makes the set read again with no narrowing, so a filter left
    // by an earlier applyQuery is dropped.
    rs->close();
    rs->clearFilter();
    rs->open();
    return rs;
}

QString deleteRefusal(const QString &operaterId)
{
    // Any single row in tblOperates with this code is enough to refuse; customers naming the
    // salesperson are not checked.
    const bool used = Sql::exists(QStringLiteral("select * from tblOperates where OperaterID=:OperaterID "),
                                  {{QStringLiteral(":OperaterID"), operaterId}});
    return used ? QStringLiteral("对不起，该业务员存在业务资料信息，不能删除！") : QString();
}

QString deleteQuestion() { return QStringLiteral("您真的要删除该业务员资料吗？"); }
QString closeQuestion() { return QStringLiteral("业务员资料尚未保存，保存吗？"); }

void showOperationsOf(RecordSet *operations, const QString &operaterId)
{
    // The filter is set while the set is closed and takes effect on the reopen that follows.
    operations->close();
    operations->setFilter(Database::dialect().ident(kCode) + QStringLiteral(" = :OperaterID"),
                          {{QStringLiteral("OperaterID"), operaterId}});
    operations->open();
}

const QList<Check> &checks()
{
    static const QList<Check> all{{kCode, QStringLiteral("请输入业务员代码！")},
                                  {QStringLiteral("Name"), QStringLiteral("请输入业务员名称！")}};
    return all;
}

const Check *firstFailure(const std::function<QString(const QString &column)> &shown)
{
    // Checks run in list order, so a form with both code and name empty reports the code message
    // first.
    for (const Check &c : checks())
        if (shown(c.column).isEmpty())
            return &c;
    return nullptr;
}

QStringList conditionCaptions()
{
    return {QStringLiteral("所有业务员"), QStringLiteral("业务员代码"), QStringLiteral("业务员姓名"),
            QStringLiteral("昵称"), QStringLiteral("职务")};
}

QString conditionColumn(Condition condition)
{
    switch (condition) {
    case Condition::All: return {};
    case Condition::Code: return kCode;
    case Condition::Name: return QStringLiteral("Name");
    case Condition::NickName: return QStringLiteral("NickName");
    case Condition::Duty: return QStringLiteral("Duty");
    }
    // Reached only for a value outside the five enumerators; the empty result makes applyQuery
    // clear the filter, as for All.
    return {};
}

QString emptyInputMessage(Condition condition)
{
    switch (condition) {
    case Condition::All: return {};
    case Condition::Code: return QStringLiteral("请输入匹配的业务员代码!");
    case Condition::Name: return QStringLiteral("请输入匹配的业务员姓名!");
    case Condition::NickName: return QStringLiteral("请输入匹配的昵称!");
    case Condition::Duty: return QStringLiteral("请输入匹配的职务!");
    }
    return {};
}

void applyQuery(RecordSet *salespeople, Condition condition, const QString &text)
{
    const QString column = conditionColumn(condition);
    // With no column (All or an out-of-range value), any filter is removed and the text is
    // ignored.
    if (column.isEmpty()) {
        salespeople->clearFilter();
        return;
    }
    const SqlDialect &d = Database::dialect();
    // The dialect builds the contains comparison over the quoted column, with :pattern bound to
    // the pattern made from the text.
    salespeople->setFilter(d.containsExpr(d.ident(column), QStringLiteral(":pattern")),
                           {{QStringLiteral("pattern"), containsPattern(text)}});
}

} // namespace SalespersonService
