/*
 * For as long as the object lives, it installs a progress handler on the program's SQLite
 * connection that runs the stored tick every Steps engine steps; the destructor removes it. With
 * any other driver, m_db stays null and neither step does anything.
 */
#include "StatementTicks.h"
#include "Database.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

StatementTicks::StatementTicks(std::function<void()> tick) : m_tick(std::move(tick))
{
    const QSqlDatabase db = Database::connection();
    if (!db.isValid() || !db.driver())
        return;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    // On SQLite the driver's handle variant holds a sqlite3*, and constData points at that
    // pointer.
    m_db = *static_cast<sqlite3 *const *>(handle.constData());
    if (m_db)
        sqlite3_progress_handler(m_db, Steps, &StatementTicks::ticked, this);
}

StatementTicks::~StatementTicks()
{
    if (m_db)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

int StatementTicks::ticked(void *self)
{
    static_cast<StatementTicks *>(self)->m_tick();
    return 0; // never interrupts the statement
}
