#include "CommandRunner.h"
#include "Prompter.h"
#include "form/RecordForm.h"

#include "db/DbError.h"
#include "log/ActionLog.h"

namespace CommandRunner {

bool guarded(QWidget *parent, const std::function<void()> &body)
{
    try {
        body();
        return true;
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

} // namespace CommandRunner
