/*
 * Turns one chosen condition caption and its typed text into a bound filter for a customer
 * dataset. kConditions holds the captions in pick-list order, each with the column it narrows and
 * whether it compares by equality; conditions() lists the captions and findCondition maps a
 * caption back to its entry. build quotes the column with the active dialect and trims the text.
 * It then picks an index lookup for name and address, a scan for the other text columns, or
 * equality for the two codes, and appends the owner rule for ordinary users. apply installs the
 * result on the dataset.
 */
#include "CustomerQuery.h"

#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/SqlDialect.h"
#include "search/IndexedContains.h"

namespace CustomerQuery {

namespace {

struct Condition {
    const char16_t *caption;
    const char *column; // nullptr for "所有客户"
    // True compares with = on the trimmed text; false means a contains match.
    bool equal;
};

// "国家" and "地区" compare the stored codes, not the names shown.
const Condition kConditions[] = {
    {u"所有客户", nullptr, false},    {u"客户代码", "CustId", false},   {u"客户名称", "CustName", false},
    {u"主要联系人", "MainLinkman", false}, {u"地址", "Address", false}, {u"国家", "CountryID", false},
    {u"地区", "DistID", false},       {u"电话", "Telephone", false},    {u"传真", "Fax", false},
    {u"业务员代码", "OperaterID", true}, {u"行业代码", "VocationID", true},
};

const Condition *findCondition(const QString &caption)
{
    // Linear search with an exact caption comparison.
    for (const Condition &c : kConditions)
        if (caption == QString::fromUtf16(c.caption))
            return &c;
    return nullptr;
}

} // namespace

QString allCustomers() { return QStringLiteral("所有客户"); }

QStringList conditions()
{
    QStringList list;
    for (const Condition &c : kConditions)
        list << QString::fromUtf16(c.caption);
    return list;
}

bool needsText(const QString &condition, const QString &text)
{
    return condition != allCustomers() && text.isEmpty();
}

QString needsTextMessage() { return QStringLiteral("请输入查询条件!"); }
QString noMatchMessage() { return QStringLiteral("对不起，没有找到符合条件的记录！"); }

Filter build(const QString &condition, const QString &text, const QString &userId, bool isAdministrator)
{
    Filter f;
    const Condition *c = findCondition(condition);
    if (c && c->column) {
        const SqlDialect &d = Database::dialect();
        const QString t = text.trimmed();
        const QString column = d.ident(QString::fromLatin1(c->column));
        // Example: 业务员代码 with " 007 " for non-administrator u1 gives the quoted OperaterID =
        // :QueryText AND SUser = :SUser, with QueryText bound to 007.
        if (c->equal) {
            f.where = column + QStringLiteral(" = :QueryText");
            f.params.insert(QStringLiteral(":QueryText"), t);
        } else {
            // The name and the address are copied into the search index, which answers for them.
            const QString name = QString::fromLatin1(c->column);
            const IndexedContains::Condition cond =
                name == QLatin1String("CustName") || name == QLatin1String("Address")
                    ? IndexedContains::build(SearchIndex::Kind::Customer,
                                             name == QLatin1String("CustName") ? IndexedContains::Field::Name
                                                                               : IndexedContains::Field::Address,
                                             d.ident(QStringLiteral("CustId")), column, QStringLiteral(":QueryText"), t)
                    : IndexedContains::scan(column, QStringLiteral(":QueryText"), t);
            f.where = cond.where;
            f.params = cond.params;
        }
    }
    // With no column condition, the owner rule becomes the whole filter; an administrator choosing
    // 所有客户 gets an empty where, which means no filter.
    if (!isAdministrator) {
        const QString owner = QStringLiteral("SUser = :SUser");
        f.where = f.where.isEmpty() ? owner : f.where + QStringLiteral(" AND ") + owner;
        f.params.insert(QStringLiteral(":SUser"), userId);
    }
    return f;
}

bool apply(RecordSet *customers, const Filter &filter)
{
    customers->setFilter(filter.where, filter.params);
    return !customers->isEmpty();
}

} // namespace CustomerQuery
