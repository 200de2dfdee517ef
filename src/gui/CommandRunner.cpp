#include "CommandRunner.h"
#include "BusyCursor.h"
#include "Prompter.h"
#include "form/RecordForm.h"

#include "db/DbError.h"
#include "db/SqlErrors.h"
#include "log/ActionLog.h"
#include "security/CurrentRights.h"

#include <QGuiApplication>

namespace {

// A statement that may wait for another workstation's lock shows the wait cursor meanwhile.
void showWait(bool waiting)
{
    if (waiting)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace

namespace CommandRunner {

bool guarded(QWidget *parent, const std::function<void()> &body)
{
    static const bool indicatorInstalled = (DbWait::setIndicator(&showWait), true);
    Q_UNUSED(indicatorInstalled);
    const BusyCursor busy;
    try {
        body();
        return true;
    } catch (const DbBusyError &e) {
        // Nothing was stored and nothing is lost: the user tries again later.
        Prompter::warn(parent, e.message());
    } catch (const DbConstraintError &e) {
        // Refused for what was typed: the user corrects it, the edit stays.
        Prompter::warn(parent, e.message());
    } catch (const RecordConflict &e) {
        RecordForm::offerReload(parent, e);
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
