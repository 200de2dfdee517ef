#include "CommandRunner.h"
#include "BusyCursor.h"
#include "Prompter.h"

#include "db/DbError.h"
#include "log/ActionLog.h"
#include "security/CurrentRights.h"

namespace CommandRunner {

bool guarded(QWidget *parent, const std::function<void()> &body)
{
    const BusyCursor busy;
    try {
        body();
        return true;
    } catch (const DbError &e) {
        Prompter::error(parent, e.message());
    } catch (const std::exception &e) {
        Prompter::error(parent, QString::fromUtf8(e.what()));
    }
    return false;
}

bool run(QWidget *parent, const QString &logText, const std::function<void()> &body)
{
    return guarded(parent, [&] {
        if (!logText.isEmpty())
            ActionLog::write(logText);
        if (body)
            body();
    });
}

bool run(QWidget *parent, const QString &logText, const std::function<bool()> &allowed,
         const std::function<void()> &body)
{
    bool refused = false;
    const bool ok = run(parent, logText, [&] {
        CurrentRights::instance().syncIfChanged();
        refused = allowed && !allowed();
        if (refused)
            Prompter::warn(parent, CurrentRights::revokedMessage());
        else if (body)
            body();
    });
    return ok && !refused;
}

} // namespace CommandRunner
