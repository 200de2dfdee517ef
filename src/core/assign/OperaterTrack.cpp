/*
 * Opens the contact-record cursor and narrows it. prepare re-reads the customer cursor and the
 * unfiltered records; each later call swaps the records' filter through reread, passing the day or
 * the text as bound values.
 */
#include "OperaterTrack.h"

#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/SqlDialect.h"

namespace OperaterTrack {

namespace {

// Closing before the filter change and opening after it makes the new filter and its values apply
// to a fresh read.
void reread(RecordSet *records, const QString &filter, const QVariantMap &params)
{
    records->close();
    records->setFilter(filter, params);
    records->open();
}

} // namespace

RecordSet *prepare()
{
    DataModule &dm = DataModule::instance();
    RecordSet *customers = dm.set(QStringLiteral("tblCustomers2"));
    customers->close();
    customers->open();
    RecordSet *records = dm.set(QStringLiteral("tblOperaterTrack"));
    reread(records, QString(), {});
    return records;
}

QStringList conditionCaptions()
{
    return {QStringLiteral("按客户代码查询"), QStringLiteral("按联系人查询")};
}

void showDay(RecordSet *records, const QDate &day)
{
    reread(records, QStringLiteral("LinkDate = :trackDay"), {{QStringLiteral("trackDay"), day}});
}

void showMatching(RecordSet *records, Condition condition, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        reread(records, QString(), {});
        return;
    }
    const SqlDialect &d = Database::dialect();
    // Any condition other than Linkman searches CustID.
    const QString column = condition == Condition::Linkman ? QStringLiteral("Linkman") : QStringLiteral("CustID");
    // The dialect writes the contains expression around the quoted column, and the trimmed text
    // passes through containsPattern before it is bound.
    reread(records, d.containsExpr(d.ident(column), QStringLiteral(":trackText")),
           {{QStringLiteral("trackText"), containsPattern(t)}});
}

} // namespace OperaterTrack
