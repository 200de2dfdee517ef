#include "Importer.h"
#include "RowChecker.h"
#include "TableReader.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/LookupCache.h"
#include "db/Sql.h"
#include "db/SqlErrors.h"
#include "log/ActionLog.h"
#include "maintenance/FileArea.h"
#include "session/WorkProgress.h"

#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

using namespace ImportFields;

namespace Importer {

namespace {

// Rows per INSERT: one round trip for many rows on a server, well inside both engines' limits
// on bound values.
constexpr int kBatchRows = 100;

class Inserter
{
public:
    Inserter(const QString &table, const QStringList &columns)
    {
        const SqlDialect &d = Database::dialect();
        QStringList cols;
        for (const QString &c : columns)
            cols << d.ident(c);
        m_head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, cols.join(QLatin1Char(',')));
        m_tuple = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        m_full = prepare(kBatchRows);
    }

    void add(const QVariantList &values)
    {
        m_pending << values;
        if (m_pending.size() == kBatchRows)
            flush();
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        QSqlQuery *q = &m_full;
        QSqlQuery rest(Database::connection());
        if (m_pending.size() != kBatchRows) {
            rest = prepare(int(m_pending.size()));
            q = &rest;
        }
        for (const QVariantList &row : std::as_const(m_pending))
            for (const QVariant &v : row)
                q->addBindValue(v);
        if (!q->exec())
            SqlErrors::raise(q->lastError());
        m_pending.clear();
    }

private:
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

    QString m_head, m_tuple;
    QSqlQuery m_full;
    QList<QVariantList> m_pending;
};

} // namespace

QString Result::summary() const
{
    QString s = QStringLiteral("读入 %1 行，导入 %2 行，拒绝 %3 行").arg(rows).arg(imported).arg(refusals.size());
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

        std::unique_ptr<TransactionGuard> tx;
        std::unique_ptr<Inserter> inserter;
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
        if (!options.dryRun) {
            tx = std::make_unique<TransactionGuard>();
            inserter = std::make_unique<Inserter>(table(kind), columns);
        }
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
                const bool store = inserter && (options.policy == Policy::SkipBad || result.refusals.isEmpty());
                if (store) {
                    const QString cust = checker.customerOf(values);
                    values << options.userId;
                    inserter->add(values);
                    if (!cust.isEmpty() && !folderSet.contains(cust)) {
                        folderSet.insert(cust);
                        folders << cust;
                    }
                }
            }
            status.done(result.rows);
            if (progress && (result.rows % 200) == 0 && !progress(reader.permille(), result.rows)) {
                result.cancelled = true;
                break;
            }
        }
        if (!reader.error().isEmpty() && !result.cancelled)
            throw DbError(reader.error());
        if (progress && !result.cancelled && !progress(1000, result.rows))
            result.cancelled = true;

        const bool keep = !result.cancelled && (options.policy == Policy::SkipBad || result.refusals.isEmpty());
        if (inserter && keep) {
            inserter->flush();
            tx->commit();
            result.imported = result.passed;
        } else if (inserter) {
            result.rolledBack = true;
            folders.clear();
        }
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
    if (options.makeFolders && !folders.isEmpty() && FileArea::ensureRoot())
        for (const QString &cust : std::as_const(folders))
            FileArea::ensureCustomerFolder(cust);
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
