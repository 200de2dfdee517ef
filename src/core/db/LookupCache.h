#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>

class QSqlDriver;

// Names by code from reference lists and other lookup sources, each map read in one query on
// first use and kept until its table changes. A RecordSet writing a table invalidates that
// table's maps; closing the connection drops them all (a new database has other rows).
class LookupCache : public QObject
{
    Q_OBJECT
public:
    using Map = QHash<QString, QVariant>; // code -> name

    static LookupCache &instance();

    // The map of sourceTable.codeColumn -> sourceTable.nameColumn. Throws DbError when unreadable.
    std::shared_ptr<const Map> map(const QString &sourceTable, const QString &codeColumn, const QString &nameColumn);
    // The name of one code, empty (null) when the code is unknown.
    QVariant name(const QString &sourceTable, const QString &codeColumn, const QString &nameColumn,
                  const QVariant &code);

    void invalidate(const QString &sourceTable);
    void clear();
    // Grows with every invalidation: holders of a map compare it to know theirs is stale.
    quint64 generation() const { return m_generation; }

signals:
    void invalidated(const QString &sourceTable); // empty: everything

private:
    LookupCache() = default;
    void watchConnection();

    QHash<QString, std::shared_ptr<const Map>> m_maps; // "table|code|name" lower-case
    quint64 m_generation = 1;
    QPointer<QSqlDriver> m_driver;
};
