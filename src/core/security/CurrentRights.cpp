#include "CurrentRights.h"
#include "RightsNotifier.h"

#include "db/Database.h"
#include "db/SqlDialect.h"
#include "db/Sql.h"
#include "session/Session.h"

CurrentRights &CurrentRights::instance()
{
    static CurrentRights rights;
    return rights;
}

void CurrentRights::clear()
{
    m_flags.clear();
    m_admin = false;
    ++m_generation;
}

void CurrentRights::refresh()
{
    clear();
    const SqlDialect &d = Database::dialect();
    const QVariantMap user{{QStringLiteral("u"), Session::currentUserId()}};
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT RightID, %1, %2, %3, %4, %5 FROM tblUserRight WHERE UserID = :u")
                                .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Modify")),
                                     d.ident(QStringLiteral("Delete")), d.ident(QStringLiteral("Query")),
                                     d.ident(QStringLiteral("Print"))),
                            user);
    while (q.next()) {
        const QString code = q.value(0).toString();
        if (m_flags.contains(code))
            continue; // a duplicate pair: the first row found decides
        unsigned bits = 0;
        const RightFlag::Flag order[] = {RightFlag::Insert, RightFlag::Modify, RightFlag::Delete, RightFlag::Query,
                                         RightFlag::Print};
        for (int i = 0; i < 5; ++i)
            if (SqlDialect::fromDb(q.value(i + 1), ColType::Bool).toBool())
                bits |= order[i];
        m_flags.insert(code, bits);
    }
    m_admin = SqlDialect::fromDb(Sql::scalar(QStringLiteral("SELECT Sys FROM tblUser WHERE UserID = :u"), user),
                                 ColType::Bool).toBool();
    emit RightsNotifier::instance()->changed();
}

bool CurrentRights::holds(const QString &code) const { return m_flags.contains(code); }

bool CurrentRights::hasFlag(const QString &code, RightFlag::Flag flag) const
{
    auto it = m_flags.constFind(code);
    return it != m_flags.cend() && (it.value() & flag);
}
