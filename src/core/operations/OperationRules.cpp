/*
 * Prepares the data sets behind the operation list and editor and holds the editor's calculations,
 * messages and save checks. All sets are fetched by name from DataModule. prepareList clears the
 * filters of the pick-list sets, touches the reference lists and reopens tblOperates2 ordered by
 * OperateID under the owner rule; prepareEditor refreshes what the editor shows beside an
 * operation. currencyRate, yuan and profitRate feed the amount fields, and checks with
 * firstFailure give the save checks in their test order, which differs between the main and the
 * scoped editors.
 */
#include "OperationRules.h"

#include "customers/CustomerLists.h"
#include "customers/CustomerRules.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "security/OwnerFilter.h"
#include "session/Session.h"

#include <cmath>

namespace OperationRules {

namespace {
DataModule &dm() { return DataModule::instance(); }

// The filter is cleared only when one is set.
void clearFilterOf(const char *name)
{
    RecordSet *rs = dm().set(QString::fromLatin1(name));
    if (!rs->filter().isEmpty())
        rs->clearFilter();
}

// The reference lists are fetched by both prepareList and prepareEditor.
const char *const kReferenceLists[] = {"tblVocation", "tblCountry", "tblCustDist", "tblCustLevel",
                                       "tblCustState", "tblCustOrigin", "tblFinanceOrgan", "tblCurrencyRate",
                                       "tblOperateType", "tblOperateOrigin", "tblOperateState"};
} // namespace

RecordSet *prepareList()
{
    for (const char *name : {"tblOperaters", "tblLinkmans2", "tblCustomers2"})
        clearFilterOf(name);
    for (const char *name : kReferenceLists)
        dm().set(QString::fromLatin1(name));
    RecordSet *operations = dm().set(QStringLiteral("tblOperates2"));
    // Cancel then close, so the following open or setFilter reads the rows afresh.
    operations->cancel();
    operations->close();
    operations->setOrderBy(Database::dialect().ident(QStringLiteral("OperateID")));
    const OwnerFilter f = ListRowOwnerFilter(Session::currentUserId(), CustomerLists::currentUserIsAdministrator());
    // When the owner rule already stands as the filter the cursor is just reopened; otherwise
    // setFilter replaces the filter and reloads.
    if (operations->filter() == f.where && operations->filterParams() == f.params)
        operations->open();
    else
        operations->setFilter(f.where, f.params);
    followOwnerRule(operations);
    return operations;
}

void prepareEditor(bool modify)
{
    // Customers and contacts are refreshed on every open; the sub-items only for "修改".
    dm().set(QStringLiteral("tblCustomers2"))->refresh();
    dm().set(QStringLiteral("tblLinkmans2"))->refresh();
    for (const char *name : kReferenceLists)
        dm().set(QString::fromLatin1(name));
    dm().set(QStringLiteral("tblOperaters"));
    RecordSet *details = dm().set(QStringLiteral("tblOperateDetail"));
    if (modify)
        details->refresh();
}

QString deleteRefusal(const QString &operateId) { return CustomerRules::operationDeleteRefusal(operateId); }
QString listDeleteQuestion() { return QStringLiteral("您真的要删除该业务项目吗？"); }
QString customerDeleteQuestion() { return QStringLiteral("您真的要删除该业务资料吗？"); }
QString mainCloseQuestion() { return QStringLiteral("业务资料数据尚未保存，保存吗？"); }
QString scopedCloseQuestion() { return QStringLiteral("业务资料尚未保存，保存吗？"); }

QVariant currencyRate(const QString &currId)
{
    // An empty code returns null without a query.
    if (currId.isEmpty())
        return {};
    return Sql::scalar(QStringLiteral("SELECT Rate FROM tblCurrencyRate WHERE CurrID = :CurrID"),
                       {{QStringLiteral(":CurrID"), currId}});
}

QVariant yuan(const QVariant &amount, const QVariant &rate)
{
    if (rate.isNull())
        return {};
    // A null rate gives null; a null amount counts as 0. E.g. 100 × 6.81234567 = 681.234567,
    // rounded to 681.2346.
    const double value = (amount.isNull() ? 0.0 : amount.toDouble()) * rate.toDouble();
    return std::round(value * 10000.0) / 10000.0; // the money column keeps four decimals
}

QVariant profitRate(const QVariant &profit, const QVariant &amount)
{
    if (profit.isNull() || amount.isNull())
        return {};
    const double a = amount.toDouble();
    // E.g. profit 25 on amount 200 gives 0.125; amount 0 gives 0.0 instead of a division.
    return a == 0.0 ? 0.0 : profit.toDouble() / a;
}

QList<Check> checks(Variant variant, bool closing)
{
    const Check code{QStringLiteral("OperateID"), QStringLiteral("请输入业务编码！")};
    const Check title{QStringLiteral("OperateTitle"), QStringLiteral("请输入业务标题！")};
    const Check customer{QStringLiteral("CustID"), QStringLiteral("请选择输入相关客户！")};
    // Only the filing-date message depends on closing.
    const Check filed{QStringLiteral("CreateDate"), closing ? QStringLiteral("请输入客户建档时间！")
                                                            : QStringLiteral("请输入业务资料建档时间！")};
    const Check origin{QStringLiteral("OriginId"), QStringLiteral("请选择输入业务来源！")};
    const Check type{QStringLiteral("TypeID"), QStringLiteral("请选择输入业务类型！")};
    const Check direction{QStringLiteral("InOrOut"), QStringLiteral("请选择输入收付类型！")};
    const Check signing{QStringLiteral("WriteDate"), QStringLiteral("请选择输入签约日期！")};
    const Check expiry{QStringLiteral("EndDate"), QStringLiteral("请选择输入合同截止日期！")};
    const Check state{QStringLiteral("OperateStateID"), QStringLiteral("请选择业务状态！")};
    // Main tests the customer after the title; Scoped has no customer check.
    if (variant == Variant::Main)
        return {code, title, customer, filed, origin, type, direction, signing, expiry, state};
    // The scoped windows test the signing date before the direction.
    return {code, title, filed, origin, type, signing, direction, expiry, state};
}

Check firstFailure(Variant variant, bool closing, const std::function<QString(const QString &column)> &shown)
{
    // Text is trimmed, so an input of spaces fails; when all pass a default Check with an empty
    // column is returned.
    for (const Check &c : checks(variant, closing))
        if (shown(c.column).trimmed().isEmpty())
            return c;
    return {};
}

} // namespace OperationRules
