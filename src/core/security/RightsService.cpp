/*
 * Reads and replaces a user's rows in tblUserRight for the rights editor. load() turns each code's
 * five flag columns into RightFlag bits. save() rewrites all of the user's rows in one
 * transaction, optionally first checking that they still match what the editor read. It then
 * reloads CurrentRights when the user is the one logged in.
 */
#include "RightsService.h"
#include "CurrentRights.h"
#include "RightCatalogue.h"
#include "UserService.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "session/Session.h"

#include <QSqlQuery>

namespace {

// Matches the column order of flagColumns(): position i of a row maps to flagOrder[i].
const RightFlag::Flag flagOrder[] = {RightFlag::Insert, RightFlag::Modify, RightFlag::Delete, RightFlag::Query,
                                     RightFlag::Print};

QString flagColumns(const SqlDialect &d)
{
    return QStringLiteral("%1, %2, %3, %4, %5")
        .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Modify")), d.ident(QStringLiteral("Delete")),
             d.ident(QStringLiteral("Query")), d.ident(QStringLiteral("Print")));
}

} // namespace

namespace RightsService {

QMap<QString, unsigned> load(const QString &userId)
{
    const SqlDialect &d = Database::dialect();
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT RightID, %1 FROM tblUserRight WHERE UserID = :u").arg(flagColumns(d)),
                            {{QStringLiteral("u"), userId}});
    QMap<QString, unsigned> out;
    while (q.next()) {
        const QString code = q.value(0).toString();
        // A duplicate code keeps the first row's flags.
        if (out.contains(code))
            continue;
        unsigned bits = 0;
        for (int i = 0; i < 5; ++i)
            if (SqlDialect::fromDb(q.value(i + 1), ColType::Bool).toBool())
                bits |= flagOrder[i];
        out.insert(code, bits);
    }
    return out;
}

bool save(const QString &userId, const QMap<QString, unsigned> &granted, QMap<QString, unsigned> *asRead)
{
    // Administrators' rights are left as they are; false tells the caller nothing was written.
    if (UserService::isAdministrator(userId))
        return false;
    const SqlDialect &d = Database::dialect();
    const QString insert = QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1) "
                                          "VALUES (:u, :code, :f0, :f1, :f2, :f3, :f4)")
                               .arg(flagColumns(d));
    {
        TransactionGuard tx;
        if (asRead) {
            // Writing the account row first makes two saves of one user's rights take turns, so
            // the comparison below sees whatever the other one committed.
            Sql::exec(QStringLiteral("UPDATE tblUser SET UserID = UserID WHERE UserID = :u"),
                      {{QStringLiteral("u"), userId}});
            // Another save has committed since the editor read the rows, so this throws before
            // anything is deleted.
            if (load(userId) != *asRead)
                throw RecordConflict(RecordConflict::Kind::Changed);
        }
        Sql::exec(QStringLiteral("DELETE FROM tblUserRight WHERE UserID = :u"), {{QStringLiteral("u"), userId}});
        for (const RightEntry &e : RightCatalogue::entries()) {
            // Codes the editor does not save, and codes absent from granted, get no row.
            if (!e.savedByEditor || !granted.contains(e.code))
                continue;
            // Only the flags the catalogue offers survive: a reference code granted All (31) is
            // stored as 31 & 5 = 5, which is insert and delete.
            const unsigned bits = granted.value(e.code) & e.flags;
            QVariantMap p{{QStringLiteral("u"), userId}, {QStringLiteral("code"), e.code}};
            for (int i = 0; i < 5; ++i)
                p.insert(QStringLiteral("f%1").arg(i), d.toDb(bool(bits & flagOrder[i]), ColType::Bool));
            Sql::exec(insert, p);
        }
        if (asRead)
            *asRead = load(userId);
        tx.commit();
    }
    // This sits after the transaction block, so the cache reloads only once the rows are
    // committed.
    if (userId == Session::currentUserId())
        CurrentRights::instance().refresh();
    return true;
}

} // namespace RightsService
