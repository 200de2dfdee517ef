#pragma once
#include "RightCatalogue.h"

#include <QHash>
#include <QString>
#include <QVariant>

// The logged-in user's rights, read once and kept: enabling is evaluated on every idle tick and
// must not query the database each time. Refreshed after the rights editor saves, and whenever
// the database's rights change marker (tblRightsVersion, moved by any workstation's change of
// rights or administrator flag) differs from the one read with the cache.
class CurrentRights
{
public:
    static CurrentRights &instance();

    // Loads the rights and administrator flag of Session::currentUserId(), then tells
    // RightsNotifier so that command enabling is re-evaluated.
    void refresh();
    void clear();

    // One small read of the change marker; reloads (refresh()) only when it moved since the
    // cache was read. For the idle check and before a command runs. Nothing is read without a
    // logged-in user or an open database. Returns true when the rights were reloaded. Throws
    // DbError when the database fails.
    bool syncIfChanged();
    // The same, for the idle check: a failing database keeps the cache (the next command
    // meets the error itself). Engine text goes to the debug log only.
    bool syncQuietly();

    // Shown when a command the user could still click is refused because his right was taken
    // away meanwhile: "对不起，您没有使用该功能的权限！"
    static QString revokedMessage();

    bool holds(const QString &code) const;
    bool hasFlag(const QString &code, RightFlag::Flag flag) const;
    bool isAdmin() const { return m_admin; }
    quint64 generation() const { return m_generation; } // changes with every refresh

private:
    QHash<QString, unsigned> m_flags; // code -> RightFlag bits; presence = holds the code
    bool m_admin = false;
    quint64 m_generation = 0;
    QVariant m_marker; // the change marker read with the cache; null = not read
};
