/*
 * Merges one customer into another. refusal checks the delete right, that the two codes differ and
 * exist, and who owns them. merge then works inside one TransactionGuard: it moves the removed
 * customer's folder contents, repoints every code column, folds the "其他资料" row, deletes the
 * customer, catches the duplicate index up and writes the log line. Every rename is recorded so
 * that any exception renames it back, last to first, before rethrowing. Only after the commit is
 * the removed folder dropped, and only if it is empty.
 */
#include "CustomerMerge.h"
#include "DuplicateIndex.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/Sql.h"
#include "log/ActionLog.h"
#include "maintenance/FileArea.h"
#include "security/CurrentRights.h"
#include "security/OwnerFilter.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

struct Move {
    QString from;
    QString to;
};

// Walks the moves from last to first and renames each target back to its source, so a folder that
// was moved in and then filled is restored in the right order.
void undo(const QList<Move> &moves)
{
    for (auto it = moves.crbegin(); it != moves.crend(); ++it)
        QDir().rename(it->to, it->from);
}

// A name in folder that nothing has yet: the removed customer's code is added to a clashing one.
QString freeName(const QDir &folder, const QFileInfo &entry, const QString &code)
{
    if (!folder.exists(entry.fileName()))
        return folder.filePath(entry.fileName());
    // Only a file with both a base name and a suffix gets the tag in front of its extension.
    // Folders and names like ".env" or "README" get it at the end. For example, "report.tar.gz"
    // with code C012 becomes "report.tar（C012）.gz", and ".env" becomes ".env（C012）".
    const bool plainFile = entry.isFile() && !entry.suffix().isEmpty() && !entry.completeBaseName().isEmpty();
    const QString stem = plainFile ? entry.completeBaseName() : entry.fileName();
    const QString ext = plainFile ? QLatin1Char('.') + entry.suffix() : QString();
    // The first try uses the bare code, and later ones add -2, -3 and so on: a second clash on
    // "a.txt" gives "a（C012-2）.txt". The loop ends only when a free name is found.
    for (int n = 1;; ++n) {
        const QString tag = n == 1 ? code : QStringLiteral("%1-%2").arg(code).arg(n);
        const QString name = QStringLiteral("%1（%2）%3").arg(stem, tag, ext);
        if (!folder.exists(name))
            return folder.filePath(name);
    }
}

// Moves what the removed customer's folder holds into the kept customer's folder, never over a
// file; the moves done are returned so that they can be undone.
QList<Move> moveFiles(const QString &keep, const QString &remove)
{
    QList<Move> moves;
    const QDir from(FileArea::customerFolder(remove));
    // When the removed customer has no folder name, or no folder on disk, there is nothing to move
    // and the kept customer's folder is not created.
    if (FileArea::customerFolder(remove).isEmpty() || !from.exists())
        return moves;
    const QString toPath = FileArea::ensureCustomerFolder(keep);
    if (toPath.isEmpty())
        throw DbError(QStringLiteral("合并失败：无法创建客户“%1”的文件夹。").arg(keep));
    const QDir to(toPath);
    // Hidden and system entries are included so that nothing stays behind to stop the later rmdir.
    const QFileInfoList entries = from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        const QString target = freeName(to, e, FileArea::folderName(remove));
        // On the first failed rename, the moves already made are undone here before the throw.
        // merge's own moves list is still empty at that point, so its catch undoes nothing twice.
        if (!QDir().rename(e.absoluteFilePath(), target)) {
            undo(moves);
            throw DbError(QStringLiteral("合并失败：无法移动文件“%1”，请关闭使用它的程序后再试。").arg(e.fileName()));
        }
        moves << Move{e.absoluteFilePath(), target};
    }
    return moves;
}

// The kept customer's "其他资料" row keeps what it has and takes the rest from the removed one's.
void mergeAddInfo(const QVariantMap &codes)
{
    // Reads the customer's row into a map keyed by lower-cased field names, so that it matches
    // Schema's column names whatever their case. The map is empty when the customer has no row.
    auto rowOf = [](const QVariant &code) {
        QVariantMap row;
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM tblCustomerAddInfo WHERE CustID = :c"), {{QStringLiteral(":c"), code}});
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i).toLower(), q.value(i));
        return row;
    };
    const QVariantMap kept = rowOf(codes.value(QStringLiteral(":keep")));
    // The kept customer has no row, so the removed one's row, if there is one, is simply given the
    // kept code.
    if (kept.isEmpty()) {
        Sql::exec(QStringLiteral("UPDATE tblCustomerAddInfo SET CustID = :keep WHERE CustID = :remove"), codes);
        return;
    }
    const QVariantMap removed = rowOf(codes.value(QStringLiteral(":remove")));
    QStringList sets;
    QVariantMap values{{QStringLiteral(":keep"), codes.value(QStringLiteral(":keep"))}};
    for (const ColumnDef &c : Schema::table(QStringLiteral("tblCustomerAddInfo"))->columns) {
        const QString key = c.name.toLower();
        // A column is copied only when the kept text is empty and the removed one is not. For
        // example, a kept Fax of "" and a removed Fax of "123" add "Fax = :Fax" bound to "123".
        // CustID is never copied.
        if (key == QLatin1String("custid") || !kept.value(key).toString().isEmpty() || removed.value(key).toString().isEmpty())
            continue;
        sets << QStringLiteral("%1 = :%1").arg(c.name);
        values.insert(QLatin1Char(':') + c.name, removed.value(key));
    }
    if (!sets.isEmpty())
        Sql::exec(QStringLiteral("UPDATE tblCustomerAddInfo SET %1 WHERE CustID = :keep").arg(sets.join(QStringLiteral(", "))), values);
    // The removed row still carries the old code after its values are copied, so it is deleted
    // here.
    Sql::exec(QStringLiteral("DELETE FROM tblCustomerAddInfo WHERE CustID = :remove"), {{QStringLiteral(":remove"), codes.value(QStringLiteral(":remove"))}});
}

} // namespace

namespace CustomerMerge {

const QList<CodeColumn> &codeColumns()
{
    // merge visits these in order; tblOperates appears twice because both CustID and LinkCustID
    // hold codes.
    static const QList<CodeColumn> all = {
        {QStringLiteral("tblLinkmans"), QStringLiteral("CustID")},
        {QStringLiteral("tblOperates"), QStringLiteral("CustID")},
        {QStringLiteral("tblOperates"), QStringLiteral("LinkCustID")},
        {QStringLiteral("tblCustomerState"), QStringLiteral("CustID")},
        {QStringLiteral("tblPlan"), QStringLiteral("CustID")},
        {QStringLiteral("tblCustomerAddInfo"), QStringLiteral("CustID")},
    };
    return all;
}

QString logText(const QString &keep, const QString &remove)
{
    return QStringLiteral("客户业务管理-重复客户-合并：%1并入%2").arg(remove, keep);
}

QString refusal(const QString &keep, const QString &remove)
{
    // The delete right on record type "301" is checked first, before any query runs.
    if (!CurrentRights::instance().hasFlag(QStringLiteral("301"), RightFlag::Delete))
        return QStringLiteral("对不起，您没有删除客户资料的权限，不能合并客户！");
    if (keep.isEmpty() || remove.isEmpty() || keep == remove)
        return QStringLiteral("请选择两个不同的客户进行合并！");
    // Both codes are read in one query; fewer than two rows means one or both customers are gone.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustId, SUser FROM tblCustomers WHERE CustId IN (:keep, :remove)"),
                            {{QStringLiteral(":keep"), keep}, {QStringLiteral(":remove"), remove}});
    const OwnerFilter owner = ListRowOwnerFilter();
    const QString user = owner.params.value(QStringLiteral(":SUser")).toString();
    int found = 0;
    bool foreign = false;
    while (q.next()) {
        ++found;
        // An empty owner filter puts no limit on whose customers may be merged; otherwise every
        // row read must belong to the filter's user.
        if (!owner.isEmpty() && q.value(1).toString() != user)
            foreign = true;
    }
    if (found < 2)
        return QStringLiteral("对不起，要合并的客户已不存在，请刷新后再试！");
    if (foreign)
        return QStringLiteral("对不起，您只能合并属于自己的客户！");
    return {};
}

QString merge(const QString &keep, const QString &remove)
{
    const QString refused = refusal(keep, remove);
    if (!refused.isEmpty())
        return refused;
    const QVariantMap codes{{QStringLiteral(":keep"), keep}, {QStringLiteral(":remove"), remove}};
    QList<Move> moves;
    try {
        TransactionGuard guard;
        // Files first: whatever fails after them, in the database or in the commit, moves them back.
        moves = moveFiles(keep, remove);
        for (const CodeColumn &c : codeColumns()) {
            // The add-info row is merged column by column rather than repointed, since both
            // customers may have one.
            if (c.table == QLatin1String("tblCustomerAddInfo"))
                mergeAddInfo(codes);
            else
                Sql::exec(QStringLiteral("UPDATE %1 SET %2 = :keep WHERE %2 = :remove").arg(c.table, c.column), codes);
        }
        Sql::exec(QStringLiteral("DELETE FROM tblCustomers WHERE CustId = :remove"), {{QStringLiteral(":remove"), remove}});
        // Passing true makes catchUp run inside this transaction instead of opening its own, so
        // the rebuilt keys commit or roll back together with the merge.
        DuplicateIndex::catchUp(Database::connection(), true);
        ActionLog::write(logText(keep, remove));
        guard.commit();
    } catch (...) {
        // The rethrow comes after the files are back, so the caller sees the original error with
        // the disk as it was.
        undo(moves);
        throw;
    }
    // The emptied folder goes; one that still holds something (a file in use) stays.
    if (const QString folder = FileArea::customerFolder(remove); !folder.isEmpty())
        QDir().rmdir(folder);
    return {};
}

} // namespace CustomerMerge
