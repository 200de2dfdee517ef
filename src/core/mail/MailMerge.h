#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

// Merge fields of the mass mail: {姓名}, {称呼}, {公司}, {职务}, {业务员} in the subject and the
// body, replaced per recipient by the contact's values as plain text (nothing in a value is read
// as a field again).
namespace MailMerge {

struct Values {
    QString name;        // 姓名: tblLinkmans.Name
    QString salutation;  // 称呼: tblLinkmans.NickName
    QString company;     // 公司: the contact's customer's name
    QString duty;        // 职务: tblLinkmans.Duty
    QString salesperson; // 业务员: the name of the customer's salesperson
};

QStringList fieldNames(); // "{姓名}", "{称呼}", "{公司}", "{职务}", "{业务员}"
bool hasFields(const QString &text);
QString apply(const QString &text, const Values &values);

// The values of the given contacts (tblLinkmans.LinkmanID), read in one statement; unknown
// codes are left out. Throws DbError.
QHash<QString, Values> valuesFor(const QStringList &linkmanIds);

} // namespace MailMerge
