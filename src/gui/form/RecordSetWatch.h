#pragma once
#include <QList>
#include <QObject>
#include <functional>

// The connections by which a widget or model follows the record set it shows. Watching another
// set (or none) drops the connections to the previous one.
class RecordSetWatch
{
public:
    RecordSetWatch() = default;
    RecordSetWatch(const RecordSetWatch &) = delete;
    RecordSetWatch &operator=(const RecordSetWatch &) = delete;
    ~RecordSetWatch() { clear(); }

    // update runs in context on each of the given signals (changes) of records; none without records.
    template <typename Sender, typename... Signals>
    void watch(Sender *records, QObject *context, const std::function<void()> &update, Signals... changes)
    {
        clear();
        if (records)
            (m_connections << ... << QObject::connect(records, changes, context, update));
    }

    void clear()
    {
        for (const QMetaObject::Connection &c : std::as_const(m_connections))
            QObject::disconnect(c);
        m_connections.clear();
    }

private:
    QList<QMetaObject::Connection> m_connections;
};
