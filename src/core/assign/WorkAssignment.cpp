/*
 * Moves ownership (SUser) either of customers together with their contacts, or of operations, from
 * a source user to a target user. The target is checked first and the moves run inside one
 * transaction. The file also hands rows with no owner to the default admin and lists the user ids
 * offered as source and target. Neither assign nor upgradeOwnerless re-reads any cursor, so
 * reloadCursors brings the customer or operation cursor back to its full, unfiltered contents
 * after codesOf narrowed it.
 */
#include "WorkAssignment.h"

#include "db/DataModule.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/SqlErrors.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "security/UserService.h"

#include <QSqlError>
#include <QSqlQuery>

namespace WorkAssignment {

namespace {

QStringList userIds(const QString &where)
{
    QStringList out;
    // where is pasted after tblUser, and only the empty text or the fixed State condition below
    // reach it.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT UserID FROM tblUser%1 ORDER BY UserID").arg(where));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// One owner change prepared once and run per code.
class Move
{
public:
    // The table name is pasted as given and the key column is quoted by the dialect. The statement
    // is prepared once on the shared connection, and a failed prepare is raised through SqlErrors.
    Move(const QString &table, const QString &keyColumn)
        : m_query(Database::connection())
    {
        const SqlDialect &d = Database::dialect();
        const QString sql = QStringLiteral("UPDATE %1 SET SUser = :target WHERE SUser = :source AND %2 = :code")
                                .arg(table, d.ident(keyColumn));
        const DbWait::Scope waiting;
        if (!m_query.prepare(sql))
            SqlErrors::raise(m_query.lastError());
    }
    // All three values are rebound on each call. Because of the SUser = :source condition, a code
    // no longer owned by source changes nothing and adds 0, and an unknown row count (-1) is
    // clamped to 0.
    int run(const QString &source, const QString &target, const QString &code)
    {
        m_query.bindValue(QStringLiteral(":target"), target);
        m_query.bindValue(QStringLiteral(":source"), source);
        m_query.bindValue(QStringLiteral(":code"), code);
        const DbWait::Scope waiting;
        if (!m_query.exec())
            SqlErrors::raise(m_query.lastError());
        return qMax(0, m_query.numRowsAffected());
    }

private:
    QSqlQuery m_query;
};

int giveOwnerless(const QString &table, const QString &owner)
{
    // Both NULL and the empty string count as having no owner; the returned count is clamped at 0
    // like Move::run.
    QSqlQuery q = Sql::exec(QStringLiteral("UPDATE %1 SET SUser = :owner WHERE SUser IS NULL OR SUser = ''").arg(table),
                            {{QStringLiteral("owner"), owner}});
    return qMax(0, q.numRowsAffected());
}

void reread(const QString &name, bool dropFilter)
{
    DataModule &dm = DataModule::instance();
    RecordSet *rs = dm.set(name);
    rs->close();
    // Dropping the filter removes the source restriction that codesOf left on the cursor.
    if (dropFilter)
        rs->clearFilter();
    rs->open();
}

} // namespace

QStringList sourceUserIds() { return userIds(QString()); }

QStringList targetUserIds()
{
    // A NULL State counts as active, so only users whose State is exactly 'No' are left out of the
    // targets; sources include every user.
    return userIds(QStringLiteral(" WHERE State IS NULL OR State <> 'No'"));
}

QStringList codesOf(Content content, const QString &source)
{
    const bool operations = content == Content::Operations;
    RecordSet *rs = DataModule::instance().set(operations ? QStringLiteral("tblOperates2") : QStringLiteral("tblCustomers"));
    rs->close();
    // The cursor stays filtered to the source's rows after this returns.
    rs->setFilter(QStringLiteral("SUser = :assignSource"), {{QStringLiteral("assignSource"), source}});
    rs->open();
    const QString key = operations ? QStringLiteral("OperateID") : QStringLiteral("CustID");
    QStringList codes;
    codes.reserve(rs->recordCount());
    for (int r = 0; r < rs->recordCount(); ++r)
        codes << rs->value(r, key).toString();
    return codes;
}

Refusal checkTarget(const QString &target)
{
    // Existence is checked before State, so an unknown id is reported as unknown rather than
    // disabled. Any state other than 'No', null included, passes.
    if (!UserService::exists(target))
        return Refusal::UnknownTarget;
    const QVariant state = Sql::scalar(QStringLiteral("SELECT State FROM tblUser WHERE UserID = :u"),
                                       {{QStringLiteral("u"), target}});
    return state.toString() == QLatin1String("No") ? Refusal::DisabledTarget : Refusal::None;
}

QString refusalMessage(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::UnknownTarget:
        return QStringLiteral("目标用户ID不存在，不能分配！");
    case Refusal::DisabledTarget:
        return QStringLiteral("目标用户ID已停用，不能分配！");
    }
    return QString();
}

Result assign(Content content, const QString &source, const QString &target, const QStringList &codes)
{
    Result result;
    result.refusal = checkTarget(target);
    // A refused target returns before the transaction is opened, so nothing is written.
    if (result.refusal != Refusal::None)
        return result;
    TransactionGuard transaction;
    if (content == Content::Operations) {
        Move operations(QStringLiteral("tblOperates"), QStringLiteral("OperateID"));
        for (const QString &code : codes)
            result.operations += operations.run(source, target, code);
    } else {
        Move customers(QStringLiteral("tblCustomers"), QStringLiteral("CustID"));
        Move contacts(QStringLiteral("tblLinkmans"), QStringLiteral("CustID"));
        // For each code, both the customer row and every contact row of that customer still owned
        // by source move. For example, if C1 has 3 such contacts, it adds 1 to customers and 3 to
        // contacts.
        for (const QString &code : codes) {
            result.customers += customers.run(source, target, code);
            result.contacts += contacts.run(source, target, code);
        }
    }
    // The commit is reached only after every code has run; a raise from run leaves it unreached.
    transaction.commit();
    return result;
}

Result upgradeOwnerless()
{
    const QString admin = UserService::defaultAdminId();
    Result result;
    TransactionGuard transaction;
    // All three tables change in one transaction, each count being that table's own rows.
    result.customers = giveOwnerless(QStringLiteral("tblCustomers"), admin);
    result.contacts = giveOwnerless(QStringLiteral("tblLinkmans"), admin);
    result.operations = giveOwnerless(QStringLiteral("tblOperates"), admin);
    transaction.commit();
    return result;
}

void reloadCursors(Content content)
{
    reread(content == Content::Operations ? QStringLiteral("tblOperates2") : QStringLiteral("tblCustomers"), true);
    // For customers, the contact query qryLinkmans1 is re-read as well but keeps its filter.
    if (content == Content::Customers)
        reread(QStringLiteral("qryLinkmans1"), false);
}

} // namespace WorkAssignment
