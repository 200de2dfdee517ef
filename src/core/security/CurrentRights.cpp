#include "CurrentRights.h"
#include "RightsNotifier.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/SqlDialect.h"
#include "db/Sql.h"
#include "session/Session.h"

CurrentRights &CurrentRights::instance()
{
    static CurrentRights rights;
    return rights;
}

namespace {

// Opening a database adds the marker to an older one. A null value (its row gone) counts as
// moved every time, so rights are never trusted longer than they should be.
QVariant readMarker()
{
    return Sql::scalar(QStringLiteral("SELECT Version FROM tblRightsVersion"));
}

} // namespace

void CurrentRights::clear()
{
    m_flags.clear();
    m_admin = false;
    m_marker = QVariant();
    ++m_generation;
}

bool CurrentRights::syncIfChanged()
{
    if (Session::currentUserId().isEmpty() || !Database::isOpen())
        return false;
    const QVariant marker = readMarker();
    if (!m_marker.isNull() && !marker.isNull() && marker.toLongLong() == m_marker.toLongLong())
        return false;
    refresh();
    return true;
}

bool CurrentRights::syncQuietly()
{
    try {
        return syncIfChanged();
    } catch (const DbError &e) {
        qDebug("rights check: %s", qUtf8Printable(e.message()));
        return false;
    }
}

QString CurrentRights::revokedMessage() { return QStringLiteral("对不起，您没有使用该功能的权限！"); }

void CurrentRights::refresh()
{
    clear();
    // Read before the rights: a change landing in between moves it again and is caught next time.
    const QVariant marker = readMarker();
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
    m_marker = marker;
    emit RightsNotifier::instance()->changed();
}

bool CurrentRights::holds(const QString &code) const { return m_flags.contains(code); }

bool CurrentRights::hasFlag(const QString &code, RightFlag::Flag flag) const
{
    auto it = m_flags.constFind(code);
    return it != m_flags.cend() && (it.value() & flag);
}
