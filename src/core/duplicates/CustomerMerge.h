#pragma once
#include <QList>
#include <QString>

// Merging two records of one company: everything of the removed customer moves to the kept one
// (contacts, operations and the operations that name it as linked customer, contact records,
// schedule entries, the "其他资料" row, the files of its folder), then the removed customer is
// deleted. One transaction; the files move before it commits and move back when it fails.
namespace CustomerMerge {

// A column that holds a customer code, other than tblCustomers.CustId.
struct CodeColumn {
    QString table;
    QString column;
};
// Every one of them; a merge leaves none pointing at the removed code.
const QList<CodeColumn> &codeColumns();

// Why the current user may not merge these two, or empty: the delete right of the customer
// records (301), two different customers that exist, both visible under the owner rule.
QString refusal(const QString &keep, const QString &remove);

// Runs the merge after refusal() found nothing and writes its log line in the same transaction.
// Returns the refusal text when refused (nothing changed). Throws DbError when the database or
// the file move fails; nothing is changed then either.
QString merge(const QString &keep, const QString &remove);

QString logText(const QString &keep, const QString &remove); // "客户业务管理-重复客户-合并：R并入K"

} // namespace CustomerMerge
