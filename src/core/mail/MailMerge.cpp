/*
 * Replaces the five merge fields in a text with a contact's values, and loads those values from
 * the contact, customer and salesperson tables. fieldNames lists the fields in the same order as
 * the replacement array in apply, so the two must change together.
 */
#include "MailMerge.h"

#include "db/Sql.h"

#include <QSet>

namespace MailMerge {

QStringList fieldNames()
{
    return {QStringLiteral("{姓名}"), QStringLiteral("{称呼}"), QStringLiteral("{公司}"), QStringLiteral("{职务}"),
            QStringLiteral("{业务员}")};
}

bool hasFields(const QString &text)
{
    for (const QString &f : fieldNames())
        if (text.contains(f))
            return true;
    return false;
}

QString apply(const QString &text, const Values &values)
{
    const QStringList fields = fieldNames();
    // Indexed in fieldNames order: {称呼} takes salutation and {业务员} takes salesperson.
    const QString replacements[] = {values.name, values.salutation, values.company, values.duty, values.salesperson};
    // One pass from left to right: a value that itself holds "{姓名}" stays as it is.
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        // Only a '{' can start a field. Otherwise, or when no field matches, one character is
        // copied, so "{{姓名}" keeps the first brace and replaces the rest.
        if (text.at(i) == u'{') {
            for (int f = 0; f < fields.size(); ++f) {
                if (QStringView(text).mid(i).startsWith(fields.at(f))) {
                    out += replacements[f];
                    i += fields.at(f).size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

QHash<QString, Values> valuesFor(const QStringList &linkmanIds)
{
    QHash<QString, Values> out;
    // Duplicates are dropped through a set. The order is lost, which does not matter because the
    // result is a hash. An empty list runs no query and gives an empty hash.
    const QStringList ids = QSet<QString>(linkmanIds.cbegin(), linkmanIds.cend()).values();
    // Bound in slices so that no statement carries more parameters than an engine takes.
    for (qsizetype start = 0; start < ids.size(); start += 500) {
        // 1200 IDs, for example, give slices of 500, 500 and 200, each bound as :id0, :id1 and so
        // on.
        const QStringList slice = ids.mid(start, 500);
        QStringList marks;
        QVariantMap params;
        for (int i = 0; i < slice.size(); ++i) {
            marks << QStringLiteral(":id%1").arg(i);
            params.insert(QStringLiteral("id%1").arg(i), slice.at(i));
        }
        QSqlQuery q = Sql::exec(
            QStringLiteral("SELECT l.LinkmanID, l.Name, l.NickName, l.Duty, c.CustName, o.Name "
                           "FROM tblLinkmans l LEFT JOIN tblCustomers c ON c.CustId = l.CustID "
                           "LEFT JOIN tblOperaters o ON o.OperaterID = c.OperaterID "
                           "WHERE l.LinkmanID IN (%1)")
                .arg(marks.join(u',')),
            params);
        while (q.next())
            out.insert(q.value(0).toString(), Values{q.value(1).toString(), q.value(2).toString(),
                                                     q.value(4).toString(), q.value(3).toString(),
                                                     q.value(5).toString()});
    }
    return out;
}

} // namespace MailMerge
