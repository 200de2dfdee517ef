#pragma once
#include <QDateTime>
#include <QString>

// The operation log. Every command writes its line first, before its checks, so refused and
// cancelled commands are logged too.
namespace ActionLog {

// The time text: short date, one space, long time ("2004-3-15 9:05:33").
QString timeText(const QDateTime &moment);

// Appends one entry (time text, CurrentUserID, action). Throws DbError when the row is refused.
void write(const QString &timeText, const QString &action);
// The usual call: the current moment.
void write(const QString &action);

} // namespace ActionLog
