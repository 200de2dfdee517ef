#pragma once
#include "RightCatalogue.h"

#include <QHash>
#include <QString>

// The logged-in user's rights, read once and kept: enabling is evaluated on every idle tick and
// must not query the database each time. Refreshed after the rights editor saves.
class CurrentRights
{
public:
    static CurrentRights &instance();

    // Loads the rights and administrator flag of Session::currentUserId(), then tells
    // RightsNotifier so that command enabling is re-evaluated.
    void refresh();
    void clear();

    bool holds(const QString &code) const;
    bool hasFlag(const QString &code, RightFlag::Flag flag) const;
    bool isAdmin() const { return m_admin; }
    quint64 generation() const { return m_generation; } // changes with every refresh

private:
    QHash<QString, unsigned> m_flags; // code -> RightFlag bits; presence = holds the code
    bool m_admin = false;
    quint64 m_generation = 0;
};
