#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class RecordSet;

// Scaffolding the benchmarks share: options, timing, a demo database in a folder, and the
// comparison of our answer with another program's on the same question.
namespace Bench {

// Keeps the reads of every value from being optimised away.
extern volatile qint64 sink;

struct Options {
    int customers = 100000;
    int repeat = 5;
    QString only; // runs only the cases whose name holds this text
};
// "--customers N" and "--repeat R", each at least 1; "--only TEXT" for profiling one case.
Options parseOptions(int argc, char **argv, int defaultRepeat);

double median(std::vector<double> v);
double timeMs(const std::function<void()> &work);

// Reads every value once, as a grid painting all rows would; returns the row count.
qint64 touchAll(RecordSet *rs);

// The sqlite3 command-line tool; empty (and said on stderr) when it is not installed.
QString findSqlite3(const char *program);

// A program folder at appDir with its server file naming a new default database, which is left
// open. False (and said on stderr) when the database cannot be made.
bool createDatabase(const char *program, const QString &appDir);

struct Case {
    const char *name;
    std::function<qint64()> ours; // returns the rows it produced
    QString statement;            // the same question for the other program
};
// Runs every case repeat times, ours and then theirs (its milliseconds; negative when it
// failed, which throws DbError), and prints a row of medians and their ratio per case.
void compare(const QList<Case> &cases, const Options &options, int nameWidth,
             const std::function<double(const QString &statement)> &theirs);

} // namespace Bench
