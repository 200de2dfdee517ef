#pragma once
#include <QDate>
#include <QString>
#include <QtGlobal>

// A realistic, reproducible sample data set for trying the program out and for benchmarks:
// reference lists, a few user accounts, salespeople, customers with contacts, contact records,
// banking rows, operations with sub-items and schedule entries, in fixed proportions to the
// number of customers. The same seed and "today" give the same rows on either engine.
namespace DemoData {

struct Options {
    int customers = 100;
    quint64 seed = 20240501;
    QDate today;              // invalid: Session::today()
    // Indexes, search rows and duplicate keys built once after the rows (BulkLoad). Without it
    // the rows go in one by one through the triggers, as any other writer's do; the search's
    // pinyin and the duplicate keys are then left to their catch-ups.
    bool bulk = true;
};

struct Counts {
    qint64 customers = 0, contacts = 0, operations = 0, details = 0, salespeople = 0, plans = 0,
           contactRecords = 0, addInfo = 0, users = 0;
};

// Fills the open database (Database::connection()) in one transaction, the search index and the
// duplicate keys included. Refuses a database that already holds customers, so that codes never
// collide with the user's own data. Throws DbError.
Counts generate(const Options &options);

// The accounts the generator creates (besides Admin), for tests and documentation.
QStringList userIds();

} // namespace DemoData
