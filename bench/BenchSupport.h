#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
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
    QString only;   // runs only the cases whose name holds this text
    QString server; // a postgresql:// URI: the cases run on a new database of that server
};
// "--customers N" and "--repeat R", each at least 1; "--only TEXT" for profiling one case;
// "--server URI" for the PostgreSQL mode.
Options parseOptions(int argc, char **argv, int defaultRepeat);

double median(std::vector<double> v);
double timeMs(const std::function<void()> &work);

// Reads every value once, as a grid painting all rows would; returns the row count.
qint64 touchAll(RecordSet *rs);

// The sqlite3 command-line tool; empty (and said on stderr) when it is not installed.
QString findSqlite3(const char *program);

// Milliseconds the sqlite3 tool takes to run the statement(s) on the file with its output
// discarded, starting the tool included; negative when it fails.
double sqliteMs(const QString &sqlite3, const QString &file, const QString &statement);

// The statement with its bound values written in, for the other program: numbers as they are,
// anything else as a quoted string. Only our own values (days, codes, user names, search text)
// are ever written so. Names may be given with or without their colon; a name that is not
// bound stays as it is.
QString withValues(const QString &sql, const QVariantMap &params);

// Records the statements our (SQLite) connection starts while it lives, each with the values
// bound to it written in by SQLite itself: the very statements a computation ran, for the
// sqlite3 tool. Statements of triggers are left out.
class StatementRecorder
{
public:
    StatementRecorder();
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder &) = delete;
    StatementRecorder &operator=(const StatementRecorder &) = delete;
    const QStringList &statements() const { return m_statements; }
    // The statements as one script, each ended by ';'.
    QString script() const;

private:
    static int traced(unsigned type, void *self, void *statement, void *text);
    QStringList m_statements;
};

// Milliseconds our (SQLite) connection takes to run the statements through SQLite's own
// interface, every value of every row read as text: the statements without Qt's driver and
// without starting a program. Negative when one fails.
double engineMs(const QStringList &statements);

// The psql command-line tool; empty (and said on stderr) when it is not installed or serverUri
// is no postgresql:// URI.
QString findPsql(const char *program, const QString &serverUri);

// Milliseconds psql takes to run the statement on the database at uri with its output
// discarded, starting the tool included; negative when it fails.
double psqlMs(const QString &psql, const QString &uri, const QString &statement);

// The PostgreSQL mode's own database, qxr_bench_<pid of the benchmark>, on the server named by
// serverUri (whose path names the database to connect to for creating and dropping it).
QString serverDatabaseName();
QString serverDatabaseUri(const QString &serverUri, const QString &name);

// Makes that database on the server (through psql, so that any URI psql understands works),
// then a program folder at appDir whose server file names it, with the schema put in and the
// connection left open. False (and said on stderr) when any step fails.
bool createServerDatabase(const char *program, const QString &psql, const QString &appDir,
                          const QString &serverUri, const QString &name);
// Closes our connection and drops the database, whoever else is still connected.
void dropServerDatabase(const char *program, const QString &psql, const QString &serverUri, const QString &name);

// A program folder at appDir with its server file naming a new default database, which is left
// open. False (and said on stderr) when the database cannot be made.
bool createDatabase(const char *program, const QString &appDir);

struct Case {
    const char *name;
    std::function<qint64()> ours; // returns the rows it produced
    QString statement;            // the same question for the other program
};
// Runs every case repeat times, ours and then theirs (its milliseconds; negative when it
// failed, which throws DbError), and prints a row of medians and their ratio per case; `tool`
// names the other program in the header and the error.
void compare(const QList<Case> &cases, const Options &options, int nameWidth,
             const std::function<double(const QString &statement)> &theirs, const char *tool = "sqlite3");

} // namespace Bench
