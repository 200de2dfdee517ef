#include "OwnerFilter.h"
#include "CurrentRights.h"

#include "session/Session.h"

OwnerFilter ListRowOwnerFilter(const QString &userId, bool isAdministrator)
{
    if (isAdministrator)
        return {};
    return {QStringLiteral("SUser = :SUser"), {{QStringLiteral(":SUser"), userId}}};
}

OwnerFilter ListRowOwnerFilter()
{
    return ListRowOwnerFilter(Session::currentUserId(), CurrentRights::instance().isAdmin());
}
