#pragma once
#include <functional>

struct sqlite3;

// While it lives, a statement on the program's SQLite connection calls tick every few thousand
// steps of the engine, so that work inside one long statement can show a sign of life. tick must
// not touch the connection (no statement, no event loop that might run one). The server engine
// runs a statement out of our reach: there it does nothing. Not nested.
class StatementTicks
{
public:
    explicit StatementTicks(std::function<void()> tick);
    ~StatementTicks();
    StatementTicks(const StatementTicks &) = delete;
    StatementTicks &operator=(const StatementTicks &) = delete;

    // Engine steps between two ticks: a few milliseconds of work.
    static constexpr int Steps = 50000;

private:
    static int ticked(void *self);
    std::function<void()> m_tick;
    sqlite3 *m_db = nullptr;
};
