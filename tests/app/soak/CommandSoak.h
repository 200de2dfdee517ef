#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Runs the real program in a child process, as the administrator, through every command of the
// main window in turn (open the window, press its 刷新 where it has one, close it), then ends it
// through 退出系统. Shared by the soak test and the soak benchmark.
namespace CommandSoak {

struct Step {
    QString command;
    qint64 ms = 0;      // from the command to its window being idle again
    qint64 rssKb = 0;   // resident memory after the step
    qint64 peakKb = 0;  // the process's peak resident memory so far
    bool ran = false;   // the command was enabled and triggered
    QString window;     // the window it showed (hosted, or the modal one closed)
};

struct Result {
    bool started = false;
    bool exitAnswered = false; // the exit question was answered 是
    bool ended = false;        // the process ended within the limit after that answer
    int exitCode = -1;
    qint64 endMs = -1;         // from the exit answer to the end of the process
    QList<Step> steps;
    QStringList skipped;       // commands that start other programs
    QString output;            // the child's stderr, for failure messages
};

// In the parent: starts `program` (the calling executable) as the child on the program folder
// `home`, waits, and reads what it reported. endLimitMs bounds the wait after the exit answer.
Result run(const QString &program, const QString &home, int endLimitMs, int totalLimitMs);

// True when this process was started by run() as the child.
bool isChild();
// The child's whole life; returns the process's exit code.
int childMain(int argc, char **argv);

} // namespace CommandSoak
