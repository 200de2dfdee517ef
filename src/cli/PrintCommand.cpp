/*
 * Prints one print-catalogue entry to a PDF from the command line. runPrintCommand checks the
 * arguments, finds the entry and loads its rows; for a detail entry it also loads the master row
 * named by --master. It then prepares the report and writes it. The database is closed as soon as
 * the report is prepared, before any load error is reported or the PDF is written.
 */
#include "PrintCommand.h"

#include "CliCommon.h"
#include "db/Database.h"
#include "report/ReportJob.h"
#include "report/ReportOutput.h"
#include "reports/PrintCatalogue.h"
#include "reports/ReportSources.h"

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>

int runPrintCommand(const QStringList &input)
{
    using namespace Cli;
    QStringList args = input;
    // main creates a QGuiApplication only for the print command; any other application object is
    // refused here.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        err(QStringLiteral("print: 需要图形程序对象（QGuiApplication）"));
        return Exit::Failed;
    }
    QString outFile, masterKey, dateText;
    bool hasOut = false, hasMaster = false, hasDate = false;
    if (!takeValue(args, QStringLiteral("--out"), &outFile, &hasOut)
        || !takeValue(args, QStringLiteral("--master"), &masterKey, &hasMaster)
        || !takeValue(args, QStringLiteral("--date"), &dateText, &hasDate))
        return Exit::Usage;
    if (args.size() != 1 || !hasOut || outFile.isEmpty()) {
        err(QStringLiteral("用法: qxr-cli print TEMPLATE --out FILE.pdf [--master KEY] [--date yyyy-MM-dd]"));
        return Exit::Usage;
    }
    const PrintEntry *entry = PrintCatalogue::find(args.first());
    if (!entry) {
        // Each known name is the template file without its last four characters, e.g. frAgeing.frf
        // gives frAgeing, listed once even when several entries share a template.
        QStringList known;
        for (const PrintEntry &e : PrintCatalogue::entries())
            if (!known.contains(e.templateFile.chopped(4)))
                known << e.templateFile.chopped(4);
        err(QStringLiteral("print: 未知的报表：%1（可用：%2）").arg(args.first(), known.join(QStringLiteral(", "))));
        return Exit::Usage;
    }
    QDate date;
    if (hasDate) {
        date = QDate::fromString(dateText, Qt::ISODate);
        if (!date.isValid()) {
            err(QStringLiteral("print: --date 应为 yyyy-MM-dd：%1").arg(dateText));
            return Exit::Usage;
        }
    }
    if (entry->isDetail() && !hasMaster) {
        err(QStringLiteral("print: %1 打印一条主记录的明细，请用 --master 指定 %2 的 %3")
                .arg(entry->templateFile, entry->masterDataset, entry->masterKey));
        return Exit::Usage;
    }

    if (openProgramDatabase().isNull())
        return Exit::Failed;
    QString error;
    ReportData data;
    QVariantMap master;
    bool ok = ReportSources::load(entry->dataset, &data, &error);
    if (ok && entry->isDetail()) {
        ReportData masters;
        ok = ReportSources::load(entry->masterDataset, &masters, &error);
        if (ok) {
            // Only master rows whose masterKey column equals the given key remain; when several
            // match, the first is used.
            masters = masters.filtered(entry->masterKey, masterKey);
            if (masters.rowCount() == 0) {
                error = QStringLiteral("没有 %1 为 %2 的记录").arg(entry->masterKey, masterKey);
                ok = false;
            } else {
                master = masters.rowMap(0);
                // The windows hand over a detail list that already follows its master.
                data = data.filtered(entry->detailKey, master.value(masters.columns().at(masters.columnIndex(entry->masterKey))));
            }
        }
    }
    PreparedReport report;
    // The master row is passed only for detail entries; date stays invalid when --date was not
    // given.
    if (ok)
        report = ReportJob::prepare(PrintCatalogue::templatePath(*entry), data, entry->isDetail() ? &master : nullptr,
                                    ReportSources::companyProfile(), date);
    Database::close();
    if (!ok) {
        err(QStringLiteral("print: %1").arg(error));
        return Exit::Failed;
    }
    // Warnings go to stderr but do not stop the PDF.
    for (const QString &w : report.warnings)
        err(w);
    if (!ReportOutput::writePdf(report, outFile, &error)) {
        err(error);
        return Exit::Failed;
    }
    // The row count is that of the detail rows after they were filtered by the master.
    out(QStringLiteral("已打印 %1 行、%2 页到 %3").arg(data.rowCount()).arg(report.pageCount())
            .arg(QFileInfo(outFile).absoluteFilePath()));
    return Exit::Ok;
}
