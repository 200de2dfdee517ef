/*
 * Implements "import": it takes the options, checks the kind and the file, reads the header row,
 * and only then opens the database and checks the importing user. It then builds the column
 * mapping, runs the Importer and prints the refused and duplicate rows with a summary. The mapping
 * found is remembered for the layout unless a mapping file overrode it. After the database is
 * opened, every exit goes through finish() so it is closed.
 */
#include "CliCommon.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/Sql.h"
#include "importing/ImportMapping.h"
#include "importing/Importer.h"
#include "importing/TableReader.h"
#include "session/Session.h"

#include <QFileInfo>

namespace Cli {

// import customers|contacts FILE: the import window's work for scripts. The mapping is the one
// the header proposes, then the one remembered for this layout, then the mapping file's lines.
int runImport(QStringList args)
{
    QString sheetText, mappingFile, userId, reportFile;
    bool sheetGiven = false, mappingGiven = false, userGiven = false, reportGiven = false;
    if (!takeValue(args, QStringLiteral("--sheet"), &sheetText, &sheetGiven)
        || !takeValue(args, QStringLiteral("--mapping"), &mappingFile, &mappingGiven)
        || !takeValue(args, QStringLiteral("--user"), &userId, &userGiven)
        || !takeValue(args, QStringLiteral("--report"), &reportFile, &reportGiven))
        return Exit::Usage;
    // All options and flags are removed first, so exactly two arguments must remain: the kind and
    // the file.
    const bool skipBad = takeFlag(args, QStringLiteral("--skip-bad"));
    const bool allOrNothing = takeFlag(args, QStringLiteral("--all-or-nothing"));
    const bool dryRun = takeFlag(args, QStringLiteral("--dry-run"));
    const QString usageLine = QStringLiteral("用法: qxr-cli import customers|contacts FILE [--sheet N] [--mapping FILE] "
                                             "[--skip-bad|--all-or-nothing] [--dry-run] [--user ID] [--report FILE]");
    ImportFields::Kind kind;
    if (args.size() != 2 || !ImportFields::kindFromName(args.first(), &kind)) {
        if (args.size() > 2)
            err(QStringLiteral("import: 未知参数：%1").arg(args.mid(2).join(QLatin1Char(' '))));
        err(usageLine);
        return Exit::Usage;
    }
    // With neither flag given, the policy below defaults to all-or-nothing.
    if (skipBad && allOrNothing) {
        err(QStringLiteral("import: --skip-bad 与 --all-or-nothing 只能选一个"));
        return Exit::Usage;
    }
    const QString file = args.at(1);
    if (!userGiven)
        userId = QStringLiteral("Admin");

    QString error;
    int sheet = 0;
    if (sheetGiven) {
        QStringList names;
        if (!TableReader::sheetNames(file, &names, &error)) {
            err(QStringLiteral("import: %1").arg(error));
            return Exit::Failed;
        }
        bool ok = false;
        // A number is a 1-based position, e.g. "2" gives index 1; any other text is looked up as a
        // sheet name, and an unknown name gives -1 and is refused.
        sheet = sheetText.toInt(&ok) - 1;
        if (!ok)
            sheet = int(names.indexOf(sheetText));
        // An empty sheet list means the file is no workbook, so --sheet is a call error there.
        if (names.isEmpty() || sheet < 0 || sheet >= names.size()) {
            err(names.isEmpty() ? QStringLiteral("import: --sheet 只用于 Excel 工作簿")
                                : QStringLiteral("import: 没有工作表 %1（共 %2 个：%3）")
                                      .arg(sheetText).arg(names.size()).arg(names.join(QStringLiteral("、"))));
            return Exit::Usage;
        }
    }
    std::unique_ptr<TableReader> reader = TableReader::open(file, sheet, &error);
    if (!reader) {
        err(QStringLiteral("import: %1").arg(error));
        return Exit::Failed;
    }
    QStringList header;
    // The header is read before the database is opened, so a bad or empty file fails without
    // touching it.
    if (!reader->next(&header)) {
        err(QStringLiteral("import: %1").arg(reader->error().isEmpty() ? QStringLiteral("文件中没有表头行") : reader->error()));
        return Exit::Failed;
    }

    if (openProgramDatabase().isNull())
        return Exit::Failed;
    const auto finish = [](int rc) {
        Database::close();
        return rc;
    };
    try {
        // The user must exist before it becomes the session's current user, which the import then
        // works as.
        if (!Sql::exists(QStringLiteral("SELECT 1 FROM tblUser WHERE UserID = :u"), {{QStringLiteral(":u"), userId}})) {
            err(QStringLiteral("import: 没有用户 %1（用 --user 指定导入的用户）").arg(userId));
            return finish(Exit::Usage);
        }
    } catch (const DbError &e) {
        err(QStringLiteral("import: %1").arg(e.message()));
        return finish(Exit::Failed);
    }
    Session::setCurrentUserId(userId);

    // Later steps override earlier ones: the header's proposal, then the mapping remembered for
    // this layout, then the mapping file's lines.
    ImportMapping mapping(kind, header);
    mapping.propose();
    mapping.restore();
    if (mappingGiven && !mapping.readFile(mappingFile, &error)) {
        err(QStringLiteral("import: %1").arg(error));
        return finish(Exit::Usage);
    }
    out(QStringLiteral("%1：%2").arg(QFileInfo(file).fileName(), reader->description()));
    QStringList pairs;
    for (int c = 0; c < mapping.columnCount(); ++c)
        if (mapping.fieldOf(c) >= 0)
            pairs << QStringLiteral("%1→%2").arg(header.at(c), ImportFields::fields(kind).at(mapping.fieldOf(c)).caption);
    out(QStringLiteral("对应关系：%1").arg(pairs.join(QStringLiteral("，"))));

    Importer::Options options;
    options.policy = skipBad ? Importer::Policy::SkipBad : Importer::Policy::AllOrNothing;
    options.dryRun = dryRun;
    options.userId = userId;
    options.fileName = QFileInfo(file).fileName();
    const Importer::Result result = Importer::run(*reader, mapping, options);
    // Only a mapping worked out without a file, on a run without a general error, is remembered
    // for this header layout.
    if (!mappingGiven && result.error.isEmpty())
        mapping.remember();

    // Likely duplicates are printed after the refused rows, in the same "第 N 行" form.
    for (const Importer::Refusal &r : result.refusals + result.duplicates)
        out(QStringLiteral("第 %1 行：%2").arg(r.line).arg(r.reason));
    // The report lists the likely duplicates after the refused rows.
    if (reportGiven && !(result.refusals.isEmpty() && result.duplicates.isEmpty())
        && !Importer::saveRefusals(reportFile, header, result.refusals + result.duplicates, &error))
        err(QStringLiteral("import: %1").arg(error));
    if (!result.error.isEmpty()) {
        err(QStringLiteral("import: %1").arg(result.error));
        return finish(Exit::Failed);
    }
    if (dryRun)
        out(QStringLiteral("检查完毕（未导入）：读入 %1 行，通过 %2 行，拒绝 %3 行")
                .arg(result.rows).arg(result.passed).arg(result.refusals.size()));
    else
        out(result.summary());
    // Refusals fail the call under all-or-nothing and on a dry run, e.g. a dry run of 10 rows with
    // one refused exits 1; with --skip-bad refused rows still exit 0, and duplicates never change
    // the code.
    const bool refusedAll = (dryRun || options.policy == Importer::Policy::AllOrNothing) && !result.refusals.isEmpty();
    return finish(refusedAll ? Exit::Failed : Exit::Ok);
}

} // namespace Cli
