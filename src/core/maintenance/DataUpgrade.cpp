#include "DataUpgrade.h"

#include "db/Database.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "security/CurrentRights.h"

namespace DataUpgrade {

bool grantAdministratorServerRight()
{
    const SqlDialect &d = Database::dialect();
    const QVariantMap key{{QStringLiteral("u"), QString::fromLatin1(administratorId)},
                          {QStringLiteral("r"), QString::fromLatin1(serverRightCode)}};
    // A second workstation upgrading at the same moment is refused by the table's key.
    if (Sql::exists(QStringLiteral("SELECT 1 FROM tblUserRight WHERE UserID = :u AND RightID = :r"), key))
        return false;
    // The operation flags start as no, as a new yes/no field does.
    QVariantMap row = key;
    const QVariant no = d.toDb(false, ColType::Bool);
    for (const char *flag : {"f0", "f1", "f2", "f3", "f4"})
        row.insert(QString::fromLatin1(flag), no);
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, %2, %3, %4, %5) "
                             "VALUES (:u, :r, :f0, :f1, :f2, :f3, :f4)")
                  .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Modify")),
                       d.ident(QStringLiteral("Delete")), d.ident(QStringLiteral("Query")),
                       d.ident(QStringLiteral("Print"))),
              row);
    // The administrator may be the one logged in: the command it gates enables at once.
    CurrentRights::instance().refresh();
    return true;
}

} // namespace DataUpgrade
