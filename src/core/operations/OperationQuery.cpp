/*
 * Turns the operation query's chosen condition and typed text into a filter for the operation
 * cursor. build looks the caption up in kConditions, takes a contains-clause for its column from
 * IndexedContains, through the search index for the title and a plain scan otherwise, and then
 * joins the owner rule and its parameters. apply puts the result on the cursor. conditions and
 * allOperations give the captions the window offers.
 */
#include "OperationQuery.h"

#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/SqlDialect.h"
#include "search/IndexedContains.h"
#include "security/OwnerFilter.h"

namespace OperationQuery {

namespace {

// The caption is matched exactly against the text chosen in the pick list.
struct Condition {
    const char16_t *caption;
    const char *column; // nullptr for "所有业务"
};

const Condition kConditions[] = {
    {u"所有业务", nullptr},
    {u"业务代码", "OperateID"},
    {u"业务标题", "OperateTitle"},
    {u"客户代码", "CustID"},
    {u"业务员代码", "OperaterID"},
};

// An unknown caption yields nullptr, which build treats like "所有业务".
const Condition *findCondition(const QString &caption)
{
    for (const Condition &c : kConditions)
        if (caption == QString::fromUtf16(c.caption))
            return &c;
    return nullptr;
}

} // namespace

QString allOperations() { return QStringLiteral("所有业务"); }

QStringList conditions()
{
    QStringList list;
    for (const Condition &c : kConditions)
        list << QString::fromUtf16(c.caption);
    return list;
}

bool needsText(const QString &condition, const QString &text)
{
    return condition != allOperations() && text.isEmpty();
}

QString needsTextMessage() { return QStringLiteral("请输入查询条件!"); }

Filter build(const QString &condition, const QString &text, const QString &userId, bool isAdministrator)
{
    Filter f;
    const Condition *c = findCondition(condition);
    // For "所有业务" or an unknown caption the where stays empty and only the owner rule can fill it.
    if (c && c->column) {
        const SqlDialect &d = Database::dialect();
        const QString column = d.ident(QString::fromLatin1(c->column));
        const QString key = QStringLiteral(":QueryText");
        // The title is copied into the search index, which answers for it.
        const IndexedContains::Condition cond =
            QLatin1String(c->column) == QLatin1String("OperateTitle")
                ? IndexedContains::build(SearchIndex::Kind::Operation, IndexedContains::Field::Name,
                                         d.ident(QStringLiteral("OperateID")), column, key, text.trimmed())
                : IndexedContains::scan(column, key, text.trimmed());
        f.where = cond.where;
        f.params = cond.params;
    }
    // The same clause as the list's own owner rule, so that "所有业务" leaves the list as its
    // command opened it.
    const OwnerFilter owner = ListRowOwnerFilter(userId, isAdministrator);
    if (!owner.isEmpty()) {
        // E.g. a customer-code condition plus an owner rule gives "<condition> AND <owner rule>",
        // with both sets of parameters in one map.
        f.where = f.where.isEmpty() ? owner.where : f.where + QStringLiteral(" AND ") + owner.where;
        for (auto it = owner.params.cbegin(); it != owner.params.cend(); ++it)
            f.params.insert(it.key(), it.value());
    }
    return f;
}

void apply(RecordSet *operations, const Filter &filter)
{
    // A pending edit is dropped first, so the reload does not meet an unsaved row.
    operations->cancel();
    operations->setFilter(filter.where, filter.params); // a refused filter is not kept
}

} // namespace OperationQuery
