#pragma once
#include <QString>
#include <QVariantMap>

class RecordSet;

// The owner rule of the customer, contact and operation lists: an ordinary user sees only the
// rows whose SUser is his own UserID, an administrator sees all. The clause is meant for
// RecordSet::setFilter; the user ID is bound, never pasted into it.
struct OwnerFilter {
    QString where;      // "SUser = :SUser", or empty for no filter
    QVariantMap params; // {":SUser" -> the user ID} when filtered

    bool isEmpty() const { return where.isEmpty(); }
};

// For the logged-in user (Session::currentUserId, administrator flag from CurrentRights).
OwnerFilter ListRowOwnerFilter();
OwnerFilter ListRowOwnerFilter(const QString &userId, bool isAdministrator);

// Keeps a list under the owner rule true to it after its own writes, whichever way a row was
// stored: a stored row that is not the user's own (saved without owner, as the close question
// does, or given to someone else) is dropped at once by reading the set again. Only while the
// set's filter or statement carries the rule (:SUser); once per set.
void followOwnerRule(RecordSet *rs);
