/*
 * Builds the owner filter for the logged-in user and keeps a list that uses it consistent after
 * posting. followOwnerRule() marks the set with a property so its posted handler is connected only
 * once. That handler reloads the set when the stored row's SUser no longer matches the user.
 */
#include "OwnerFilter.h"
#include "CurrentRights.h"

#include "db/RecordSet.h"
#include "session/Session.h"

namespace {

const char *const kFollowing = "qxrFollowsOwnerRule";

bool ruleInForce(const RecordSet &rs)
{
    const QLatin1String param(":SUser");
    return rs.filter().contains(param, Qt::CaseInsensitive) || rs.select().contains(param, Qt::CaseInsensitive);
}

} // namespace

OwnerFilter ListRowOwnerFilter(const QString &userId, bool isAdministrator)
{
    // Administrators get an empty filter, meaning no restriction.
    if (isAdministrator)
        return {};
    return {QStringLiteral("SUser = :SUser"), {{QStringLiteral(":SUser"), userId}}};
}

OwnerFilter ListRowOwnerFilter()
{
    return ListRowOwnerFilter(Session::currentUserId(), CurrentRights::instance().isAdmin());
}

void followOwnerRule(RecordSet *rs)
{
    if (!rs || rs->property(kFollowing).toBool())
        return;
    rs->setProperty(kFollowing, true);
    QObject::connect(rs, &RecordSet::posted, rs, [rs] {
        if (rs->currentRow() < 0 || rs->fieldIndex(QStringLiteral("SUser")) < 0 || !ruleInForce(*rs))
            return;
        if (rs->value(QStringLiteral("SUser")).toString() != Session::currentUserId())
            rs->refresh();
    });
}
