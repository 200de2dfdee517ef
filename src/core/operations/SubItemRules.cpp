#include "SubItemRules.h"

#include "db/RecordSet.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"

#include <cmath>

namespace SubItemRules {

namespace {

const QString kTable = QStringLiteral("tblOperateDetail");

double number(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? 0.0 : v.toDouble();
}

// The value as the column will hold it after a store, so that what the window shows before
// saving is what the list shows after it (money columns keep four decimals). Numbers convert
// the same way on both engines.
QVariant asStored(const QString &column, double value)
{
    const TableDef *t = Schema::table(kTable);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    const ColType type = c ? c->type : ColType::Number;
    return SqlDialect::fromDb(SqlDialect::sqlite().toDb(value, type), type);
}

} // namespace

Totals compute(const QVariant &price, const QVariant &amount, const QVariant &rate)
{
    // Money to four decimals, as the operation's own amounts: 33.3 × 3 is 99.9, not the
    // 99.89999999999999 of the binary product, and totals add up from what is stored.
    const auto money = [](double v) { return std::round(v * 10000.0) / 10000.0; };
    const double total = money(number(price) * number(amount));
    Totals t;
    t.total = asStored(QStringLiteral("DTotal"), total);
    if (rate.isValid() && !rate.isNull())
        t.rmb = asStored(QStringLiteral("RMB"), money(total * rate.toDouble()));
    return t;
}

QVariant rateOf(const QString &currId)
{
    if (currId.isEmpty())
        return {};
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Rate FROM tblCurrencyRate WHERE CurrID = :CurrID"),
                            {{QStringLiteral("CurrID"), currId}});
    if (!q.next())
        return {};
    return number(q.value(0));
}

void recompute(RecordSet *subItems)
{
    if (!subItems || subItems->currentRow() < 0)
        return;
    if (!subItems->isEditing())
        subItems->edit();
    const Totals t = compute(subItems->value(QStringLiteral("Price")), subItems->value(QStringLiteral("Amount")),
                             rateOf(subItems->value(QStringLiteral("CurrID")).toString()));
    subItems->setValue(QStringLiteral("DTotal"), t.total);
    subItems->setValue(QStringLiteral("RMB"), t.rmb);
}

const QList<Required> &required()
{
    static const QList<Required> list = {
        {QStringLiteral("DetailNo"), QStringLiteral("请输入子项编号！")},
        {QStringLiteral("OperateDate"), QStringLiteral("请选择输入业务子项发生日期！")},
        {QStringLiteral("DTitle"), QStringLiteral("请输入子项主题！")},
        {QStringLiteral("InOut"), QStringLiteral("请输入业务子项的收支描述！")},
    };
    return list;
}

QStringList kinds()
{
    return {QStringLiteral("收入"), QStringLiteral("支出"), QStringLiteral("业务联系"), QStringLiteral("拜访"),
            QStringLiteral("招待")};
}

QString numberHint() { return QStringLiteral("（请输入数字编码）"); }
QString deleteQuestion() { return QStringLiteral("您真的要删除该业务子项记录吗？"); }
QString closeQuestion() { return QStringLiteral("业务子项资料尚未保存，保存吗？"); }
QString duplicateMessage() { return QStringLiteral("对不起，已经存在相同的子项编码!"); }

} // namespace SubItemRules
