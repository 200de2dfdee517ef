#include "Importer.h"
#include "ImportDuplicates.h"
#include "RowChecker.h"
#include "TableReader.h"

#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/LookupCache.h"
#include "db/Sql.h"
#include "db/SqlErrors.h"
#include "db/SqliteStatement.h"
#include "duplicates/DuplicateIndex.h"
#include "log/ActionLog.h"
#include "maintenance/FileArea.h"
#include "search/SearchIndex.h"
#include "session/WorkProgress.h"

#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>
#include <algorithm>
#include <optional>

using namespace ImportFields;

namespace Importer {

namespace {

// Rows per INSERT into the staging table: one round trip for many rows on a server.
constexpr int kBatchRows = 100;
// Rows moved from the staging table into the real one per statement. The embedded engine's
// full-text index of the search box writes its pending entries out at the end of every
// statement that touches it, so few large statements cost far less than many small ones;
// between them the import reports its progress and may be cancelled.
constexpr int kMoveRows = 10000;
// Rows compared with the stored customers per round of look-ups.
constexpr int kResolveRows = 400;

// The checked rows go first into a temporary table without indexes or triggers, then into the
// real table by one INSERT ... SELECT per kMoveRows rows, in the order of the file. The real
// table's triggers (the search index, the duplicate marks) fire for every row as they would
// for an editor's INSERT.
class Inserter
{
public:
    Inserter(const QString &table, const QStringList &columns)
        : m_table(table)
    {
        const SqlDialect &d = Database::dialect();
        QStringList cols;
        for (const QString &c : columns)
            cols << d.ident(c);
        m_columns = cols.join(QLatin1Char(','));
        // Shaped like the real columns, so the values take the same types on the way through.
        // Not prepared: the server prepares no DDL.
        QSqlQuery q(Database::connection());
        for (const QString &sql : {QStringLiteral("DROP TABLE IF EXISTS %1").arg(kStage),
                                   QStringLiteral("CREATE TEMP TABLE %1%2 AS SELECT 0 AS qxrSeq, %3 FROM %4 WHERE 1 = 0")
                                       .arg(kStage, d.isPostgres() ? QStringLiteral(" ON COMMIT DROP") : QString(), m_columns, table)})
            if (!q.exec(sql))
                SqlErrors::raise(q.lastError());
        m_head = QStringLiteral("INSERT INTO %1 (qxrSeq,%2) VALUES ").arg(kStage, m_columns);
        m_tuple = QLatin1Char('(') + QStringList(columns.size() + 1, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    }

    ~Inserter()
    {
        // Gone with a rolled-back transaction anyway; after a commit it is dropped here.
        QSqlQuery(Database::connection()).exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kStage));
    }

    void add(const QVariantList &values)
    {
        m_pending << values;
        if (m_pending.size() == kBatchRows)
            flush();
    }

    qsizetype staged() const { return m_staged + m_pending.size(); }

    // Everything added so far into the real table.
    void store()
    {
        flush();
        if (m_staged == 0)
            return;
        Sql::exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY qxrSeq").arg(m_table, m_columns, kStage));
        Sql::exec(QStringLiteral("DELETE FROM %1").arg(kStage));
        m_staged = 0;
    }

private:
    static constexpr QLatin1StringView kStage{"qxrImportRows"};

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        if (m_pending.size() == kBatchRows) {
            if (!m_full)
                m_full = prepare(kBatchRows);
            bind(*m_full, 0, kBatchRows);
        } else {
            if (!m_one)
                m_one = prepare(1);
            for (int r = 0; r < m_pending.size(); ++r)
                bind(*m_one, r, 1);
        }
        m_staged += m_pending.size();
        m_pending.clear();
    }

    void bind(QSqlQuery &q, int from, int rows)
    {
        for (int r = from; r < from + rows; ++r) {
            q.addBindValue(++m_seq);
            for (const QVariant &v : std::as_const(m_pending.at(r)))
                q.addBindValue(v);
        }
        if (!q.exec())
            SqlErrors::raise(q.lastError());
    }

    QSqlQuery prepare(int rows) const
    {
        QSqlQuery q(Database::connection());
        QString sql = m_head;
        for (int i = 0; i < rows; ++i) {
            if (i)
                sql += QLatin1Char(',');
            sql += m_tuple;
        }
        if (!q.prepare(sql))
            SqlErrors::raise(q.lastError());
        return q;
    }

    QString m_table, m_columns, m_head, m_tuple;
    std::optional<QSqlQuery> m_full, m_one;
    QList<QVariantList> m_pending;
    qsizetype m_staged = 0;
    qint64 m_seq = 0;
};

// The bulk way on SQLite: every checked row straight into the real table by SQLite's own
// statement, in the order of the file, with the table's search and duplicate-mark triggers
// suspended; finish() then writes what they would have written for the rows after firstRowid.
class DirectInserter
{
public:
    DirectInserter(Kind kind, const QStringList &columns, qint64 rebuildIndexesFrom)
        : m_kind(kind)
    {
        // Once the import has brought at least as many rows as the table held before, the
        // table's secondary indexes are cheaper made again at the end (a sort) than fed row by
        // row (a random insert into each of them per row).
        m_dropIndexesAt = qMax(rebuildIndexesFrom, Sql::scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table(kind))).toLongLong());
        const SqlDialect &d = Database::dialect();
        QStringList cols;
        for (const QString &c : columns)
            cols << d.ident(c);
        m_firstRowid = Sql::scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM %1").arg(table(kind))).toLongLong();
        const QList<BulkLoad::Trigger> search = SearchIndex::rowTriggers(d);
        const QList<BulkLoad::Trigger> marks = DuplicateIndex::rowTriggers(d);
        QList<BulkLoad::Trigger> triggers;
        for (const BulkLoad::Trigger &t : search + marks)
            if (t.table.compare(table(kind), Qt::CaseInsensitive) == 0)
                triggers << t;
        m_bulk.suspend({}, triggers);
        m_insert = std::make_unique<SqliteStatement>(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                         .arg(table(kind), cols.join(QLatin1Char(',')),
                                                              QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
    }

    void add(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_insert->bind(i, values.at(i));
        const DbWait::Scope waiting;
        m_insert->exec();
        if (++m_added == m_dropIndexesAt)
            m_bulk.suspend({table(m_kind)}, {});
    }

    // Before the commit, after the last row (and, for customers, after their keys are stored).
    void finish()
    {
        m_insert.reset();
        m_bulk.restoreIndexes();
        const QVariantMap after{{QStringLiteral(":after"), m_firstRowid}};
        if (m_kind == Kind::Customers) {
            SearchIndex::addRowsAfter(SearchIndex::Kind::Customer, m_firstRowid);
            // The import writes the keys of its customers itself; what stays marked is a customer
            // whose contacts were stored before it, as after the row-by-row way.
            Sql::exec(QStringLiteral("INSERT OR IGNORE INTO qxrDupDirty (CustID) SELECT c.CustId FROM tblCustomers c "
                                     "WHERE c.rowid > :after AND c.CustId IS NOT NULL "
                                     "AND EXISTS (SELECT 1 FROM tblLinkmans l WHERE l.CustID = c.CustId)"),
                      after);
        } else {
            SearchIndex::addRowsAfter(SearchIndex::Kind::Contact, m_firstRowid);
            Sql::exec(QStringLiteral("INSERT OR IGNORE INTO qxrDupDirty (CustID) SELECT CustID FROM tblLinkmans "
                                     "WHERE rowid > :after AND CustID IS NOT NULL"),
                      after);
        }
        m_bulk.restoreTriggers();
    }

private:
    Kind m_kind;
    qint64 m_firstRowid = 0;
    qint64 m_dropIndexesAt = 0;
    qint64 m_added = 0;
    BulkLoad m_bulk{false};
    std::unique_ptr<SqliteStatement> m_insert;
};

// The values of the named column of a checked row, as text ("" for NULL or an unmapped column).
QString valueOf(const QStringList &columns, const QVariantList &values, const QString &column)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return values.at(i).toString();
    return {};
}

} // namespace

QString Result::summary() const
{
    QString s = QStringLiteral("读入 %1 行，导入 %2 行，拒绝 %3 行").arg(rows).arg(imported).arg(refusals.size());
    if (!duplicates.isEmpty())
        s += QStringLiteral("，可能重复 %1 行").arg(duplicates.size());
    if (cancelled)
        s += QStringLiteral("（已取消，全部撤销）");
    else if (!error.isEmpty())
        s += QStringLiteral("（出错，全部撤销）");
    else if (rolledBack)
        s += QStringLiteral("（有被拒绝的行，全部撤销）");
    return s;
}

QString logText(Kind kind, const Result &result)
{
    return QStringLiteral("系统设置-数据导入-导入%1：%2").arg(kindName(kind), result.summary());
}

Result run(TableReader &reader, const ImportMapping &mapping, const Options &options, const Progress &progress)
{
    Result result;
    const QStringList missing = mapping.missingRequired();
    if (!missing.isEmpty()) {
        result.error = QStringLiteral("文件中没有对应到以下必填字段的列：%1").arg(missing.join(QStringLiteral("、")));
        return result;
    }
    const Kind kind = mapping.kind();
    WorkProgress status(QStringLiteral("正在导入%1").arg(kindName(kind)));
    QStringList folders; // customers whose record folder the stored rows need
    try {
        RowChecker checker(mapping);
        if (options.prepareChecker)
            options.prepareChecker(checker);
        const QStringList columns = checker.columns() + QStringList{QStringLiteral("SUser")};

        // A large import into the embedded file touches every index of the table in a random
        // order: with the engine's small default page cache those pages would be written out to
        // the WAL and read back again and again. The cache is widened for the import only.
        const bool embedded = !Database::dialect().isPostgres();
        int oldCache = 0;
        if (!options.dryRun && embedded) {
            oldCache = Sql::scalar(QStringLiteral("PRAGMA cache_size")).toInt();
            Sql::exec(QStringLiteral("PRAGMA cache_size = -65536"));
        }
        const auto restoreCache = qScopeGuard([&] {
            if (!options.dryRun && embedded)
                QSqlQuery(Database::connection()).exec(QStringLiteral("PRAGMA cache_size = %1").arg(oldCache));
        });
        // The bulk way on SQLite also writes through a rollback journal instead of the WAL when
        // no other connection has the file open: a WAL would receive every page of the import
        // once more and then copy it into the file. Set before the transaction, back after it.
        std::optional<BulkLoad> journal;
        if (!options.dryRun && embedded && options.bulk && SqliteStatement::available())
            journal.emplace(true, 65536);
        std::unique_ptr<TransactionGuard> tx;
        std::unique_ptr<Inserter> inserter;
        std::unique_ptr<DirectInserter> direct;
        // Likely duplicates of new customers, against the index brought up to date before
        // the import's own transaction begins.
        std::unique_ptr<ImportDuplicates> duplicates;
        if (kind == Kind::Customers)
            duplicates = std::make_unique<ImportDuplicates>(Database::connection());
        if (!options.dryRun) {
            tx = std::make_unique<TransactionGuard>();
            if (options.bulk && SqliteStatement::available())
                direct = std::make_unique<DirectInserter>(kind, columns, options.rebuildIndexesFrom);
            else
                inserter = std::make_unique<Inserter>(table(kind), columns);
        }
        const bool storing = inserter || direct;
        qsizetype unstored = 0; // rows added since the last storeStaged()
        const auto storeStaged = [&] {
            if (inserter)
                inserter->store();
            if (duplicates)
                duplicates->store();
            unstored = 0;
        };
        QSet<QString> folderSet;
        QStringList cells;
        QVariantList values;
        while (reader.next(&cells)) {
            ++result.rows;
            const QString why = checker.check(cells, reader.lineNumber(), &values);
            if (!why.isEmpty()) {
                result.refusals << Refusal{reader.lineNumber(), why, cells};
            } else {
                ++result.passed;
                // All or nothing: after the first refusal the rest is only checked.
                const bool store = storing && (options.policy == Policy::SkipBad || result.refusals.isEmpty());
                if (duplicates)
                    duplicates->add(reader.lineNumber(), checker.customerOf(values),
                                    valueOf(checker.columns(), values, QStringLiteral("CustName")),
                                    {valueOf(checker.columns(), values, QStringLiteral("Telephone")),
                                     valueOf(checker.columns(), values, QStringLiteral("MainTelephone"))},
                                    cells, store);
                if (store) {
                    const QString cust = checker.customerOf(values);
                    values << options.userId;
                    if (direct)
                        direct->add(values);
                    else
                        inserter->add(values);
                    ++unstored;
                    if (!cust.isEmpty() && !folderSet.contains(cust)) {
                        folderSet.insert(cust);
                        folders << cust;
                    }
                    if (unstored >= kMoveRows)
                        storeStaged();
                }
                if (duplicates && duplicates->unresolved() >= kResolveRows)
                    duplicates->resolve();
            }
            status.done(result.rows);
            if (progress && (result.rows % 200) == 0 && !progress(reader.permille(), result.rows)) {
                result.cancelled = true;
                break;
            }
        }
        if (!reader.error().isEmpty() && !result.cancelled)
            throw DbError(reader.error());
        const bool keep = !result.cancelled && (options.policy == Policy::SkipBad || result.refusals.isEmpty());
        if (duplicates && !result.cancelled)
            duplicates->resolve();
        if (storing && keep) {
            storeStaged();
            if (direct)
                direct->finish();
        }
        if (progress && !result.cancelled && !progress(1000, result.rows))
            result.cancelled = true;

        if (storing && keep && !result.cancelled) {
            inserter.reset();
            direct.reset();
            tx->commit();
            result.imported = result.passed;
        } else if (storing) {
            result.rolledBack = true;
            folders.clear();
        }
        if (duplicates && !result.cancelled)
            for (const ImportDuplicates::Notice &n : duplicates->notices())
                result.duplicates << Refusal{n.line, n.reason, n.cells};
    } catch (const DbError &e) {
        // The guard has rolled back on the way out.
        result.error = e.message();
        result.rolledBack = !options.dryRun;
        result.imported = 0;
        folders.clear();
    }
    if (options.dryRun)
        return result;

    if (result.imported > 0)
        LookupCache::instance().invalidate(table(kind));
    // The editors make the customer's folder on saving; imported rows get theirs the same way.
    result.folders = folders;
    if (options.makeFolders && !folders.isEmpty())
        FileArea::ensureCustomerFolders(folders);
    try {
        ActionLog::write(logText(kind, result));
    } catch (const DbError &e) {
        qWarning().noquote() << "import log line not written:" << e.message();
    }
    return result;
}

bool saveRefusals(const QString &path, const QStringList &header, const QList<Refusal> &refusals, QString *error)
{
    const auto field = [](const QString &text) {
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
            || text.contains(QLatin1Char('\r')))
            return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return text;
    };
    const auto line = [&](const QStringList &cells) {
        QStringList out;
        for (const QString &c : cells)
            out << field(c);
        return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法写入文件 %1：%2").arg(path, f.errorString());
        return false;
    }
    QString text = line(QStringList{QStringLiteral("行号"), QStringLiteral("原因")} + header);
    for (const Refusal &r : refusals)
        text += line(QStringList{QString::number(r.line), r.reason} + r.cells);
    f.write("\xEF\xBB\xBF");
    f.write(text.toUtf8());
    if (!f.commit()) {
        *error = QStringLiteral("无法写入文件 %1：%2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace Importer
