#pragma once
#include "db/StatementTicks.h"
#include "session/WorkProgress.h"

namespace Analysis {

// The sign of life of one analysis while it computes: the status bar hears of it once the work
// passes QuietMs, also in the middle of a long statement (on SQLite), and between two statements
// the windows may paint. One per computation a window asks for; not nested.
class Progress
{
public:
    Progress();
    // Between two statements of the analysis.
    void step() { m_work.idle(); }

    // Sooner than other work: a window without a sign for half a second looks frozen.
    static constexpr qint64 QuietMs = 300;

private:
    WorkProgress m_work;
    StatementTicks m_ticks;
};

} // namespace Analysis
