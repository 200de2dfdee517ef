#pragma once
#include "RecordSet.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QSqlDriver;

// The shared datasets of the program, one per name ("tblCustomers", "qryPlan", ...). Windows take
// them from here and never own datasets of their own, so a filter, current row or pending edit
// left by one window is what the next one sees.
//
// One process-wide instance (DataModule::instance()). A set is made and opened on first use;
// the objects live as long as the process, so windows may keep the pointers. When the database
// connection closes every set returns to its designed state (no rows, no pending edit, designed
// statement and filter) and is opened again on its next use over the new connection.
class DataModule : public QObject
{
    Q_OBJECT
public:
    enum class Direction { Receivable, Payable }; // "收款" / "付款"

    static DataModule &instance();

    // The named set, opened. Throws DbError for an unknown name or when it cannot be read.
    RecordSet *set(const QString &name);
    // The named set as it is, not opened: for a window that reads it itself right after.
    RecordSet *built(const QString &name);
    bool isKnown(const QString &name) const;
    QStringList names() const;

    // Drops the rows, pending edits and filters of every set (the connection closed).
    void reset();

    // The receivables ("qryGathering") or payables ("qryPayment") statement: one row per
    // operation of that direction with at least one sub-item and an existing customer.
    RecordSet *accounts(Direction direction) { return set(accountsSetName(direction)); }
    static QString accountsSetName(Direction direction);
    static QString directionText(Direction direction);
    // The statement itself; the direction is bound as :InOrOut.
    static QString accountsStatement(Direction direction);

    // The names the customer sets show beside their codes (CountryName, DistName, ...).
    static void addCustomerLookups(RecordSet *customers);

    // The insert guards: a new row without its code is cancelled, never stored.
    static bool customerInsertGuard(RecordSet &customers);
    static bool operationInsertGuard(RecordSet &operations);

private:
    DataModule() = default;
    RecordSet *build(const QString &name);
    void watchConnection();

    QHash<QString, RecordSet *> m_sets; // lower-case name -> set
    QPointer<QSqlDriver> m_driver;
};
