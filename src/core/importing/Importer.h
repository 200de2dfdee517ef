#pragma once
#include "ImportMapping.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class RowChecker;
class TableReader;

// Imports the rows of a table into tblCustomers or tblLinkmans in one transaction: every row
// checked as the editors check it, refused rows reported with their reason, SUser set to the
// importing user, one log line with the counts, and the customers' record folders made as the
// editors make them once the rows are stored.
namespace Importer {

enum class Policy {
    SkipBad,      // store the good rows, report the refused ones
    AllOrNothing, // store nothing when any row is refused
};

struct Options {
    Policy policy = Policy::SkipBad;
    bool dryRun = false;  // check only: nothing stored, logged or created
    QString userId;       // SUser of the new rows
    QString fileName;     // for the log line
    bool makeFolders = true; // the record folders; the benchmark times them on their own
    // SQLite: the table's search and duplicate-mark triggers are suspended inside the import's
    // transaction and what they would have written is written once for the new rows (the same
    // rows, marks and keys); the rows go straight into the table through SQLite's own statement.
    // False takes the row-by-row way, which the server always takes.
    bool bulk = true;
    // The bulk way drops the table's secondary indexes and makes them again at the end once this
    // many rows, and at least as many as the table held, are in.
    qint64 rebuildIndexesFrom = 5000;
    // Called with the row checker before the first row, to add checks of the caller's own.
    std::function<void(RowChecker &)> prepareChecker;
};

struct Refusal {
    qint64 line = 0;     // line (CSV) or row (XLSX) of the file
    QString reason;      // "字段：原因"
    QStringList cells;   // the row as read
};

struct Result {
    qint64 rows = 0;      // data rows read
    qint64 imported = 0;  // rows stored (0 after a roll-back and in a dry run)
    qint64 passed = 0;    // rows that passed the checks
    QList<Refusal> refusals;
    // Customers that passed and may duplicate a stored customer or an earlier row of the file:
    // imported all the same (when the policy lets the row in), reason "可能重复：C001 某某公司（名称相同）".
    QList<Refusal> duplicates;
    bool cancelled = false;
    bool rolledBack = false; // all-or-nothing with refused rows, cancel, or an error
    QString error;           // the import could not run or failed (nothing stored)
    QStringList folders;     // customers whose record folders the stored rows need
    QString summary() const; // "读入 N 行，导入 M 行，拒绝 K 行" and why nothing was stored
};

// Progress: permille of the file and rows read so far; false cancels (everything rolls back).
using Progress = std::function<bool(int permille, qint64 rows)>;

// Reads the data rows that follow the header (already read by the caller into the mapping) and
// imports them. Database errors do not escape: they end in Result::error with nothing stored.
Result run(TableReader &reader, const ImportMapping &mapping, const Options &options, const Progress &progress = {});

// The refused rows as CSV (UTF-8 with BOM, for spreadsheet programs): "行号", "原因", then the
// file's own header and cells. False with *error when the file cannot be written.
bool saveRefusals(const QString &path, const QStringList &header, const QList<Refusal> &refusals, QString *error);

// The log line of an import: "系统设置-数据导入-导入客户：" + summary.
QString logText(ImportFields::Kind kind, const Result &result);

} // namespace Importer
