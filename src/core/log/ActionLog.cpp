#include "ActionLog.h"
#include "db/Sql.h"
#include "session/Session.h"


namespace ActionLog {

QString timeText(const QDateTime &moment)
{
    // The short date and long time of a Chinese desktop, fixed so that logs read the same on
    // every workstation whatever its locale.
    return moment.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
}

void write(const QString &text, const QString &action)
{
    Sql::exec(QStringLiteral("INSERT INTO tblLog (LogDateTime, UserID, Operate) VALUES (:t, :u, :o)"),
              {{QStringLiteral("t"), text}, {QStringLiteral("u"), Session::currentUserId()},
               {QStringLiteral("o"), action}});
}

void write(const QString &action)
{
    write(timeText(QDateTime::currentDateTime()), action);
}

} // namespace ActionLog
