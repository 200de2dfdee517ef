#pragma once
#include <QDateTime>

// Where rules that depend on the hour read "now": the system clock in the program, a clock the
// test moves by hand elsewhere, so that nothing waits for real time to pass.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static const Clock &system();
};
