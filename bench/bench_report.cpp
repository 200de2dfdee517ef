// Prepares a list report over generated rows and writes it as PDF; prints the times and the
// peak memory. build/bin/bench_report [--rows N] [--template FILE]
// Default template: the shipped customer list (data/Data/Report/frCustomers.frf beside the program).
#include "report/ReportJob.h"
#include "report/ReportOutput.h"
#include "reports/ReportData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Returns the largest resident size this process has reached so far, in the unit getrusage gives;
// main divides it by 1024 to print megabytes.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Each value comes from the row number: for i = 42 the id is "C000042" (zero-filled to six
// digits), the contact cycles through 97 names and the salesman through 13. Rows 0, 7, 14 and so
// on take the long address because i % 7 is zero there.
ReportData customers(int n)
{
    const QStringList names = {QStringLiteral("CustId"), QStringLiteral("CustName"), QStringLiteral("MainLinkman"),
                               QStringLiteral("Telephone"), QStringLiteral("Address"), QStringLiteral("VocationName"),
                               QStringLiteral("LevelName"), QStringLiteral("OriginName"), QStringLiteral("Operater")};
    ReportData d(names);
    for (int i = 0; i < n; ++i)
        d.appendRow({QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("青岛第%1贸易有限公司").arg(i),
                     QStringLiteral("联系人%1").arg(i % 97), QStringLiteral("0532-%1").arg(8000000 + i),
                     // every seventh address is long enough to wrap onto a second line
                     i % 7 ? QStringLiteral("山东省青岛市市南区香港中路%1号").arg(i)
                           : QStringLiteral("山东省青岛市市南区香港中路%1号海景大厦东塔二十八层二八零六室转采购部").arg(i),
                     QStringLiteral("制造业"), QStringLiteral("A级"), QStringLiteral("展会"), QStringLiteral("业务员%1").arg(i % 13)});
    return d;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen is set only when no platform was chosen, so the program can start without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int rows = 10000;
    QString tpl = QCoreApplication::applicationDirPath() + QStringLiteral("/Data/Report/frCustomers.frf");
    const QStringList args = app.arguments();
    // Flags are read in pairs; a flag in the last place has no value and is ignored. A --rows
    // value that is not a number becomes 0 rows.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--template"))
            tpl = args[i + 1];
    }
    const ReportData data = customers(rows);
    // Read after the rows are built, so the final peak minus this shows what preparing and writing
    // added.
    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    // Only preparation is inside this timing; warnings are printed but do not stop the run.
    const PreparedReport report = ReportJob::prepare(tpl, data, nullptr, {{QStringLiteral("UserName"), QStringLiteral("演示公司")}});
    const qint64 prepareMs = t.elapsed();
    if (!report.warnings.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(report.warnings.join(QLatin1Char('\n'))));
    QTemporaryDir dir;
    t.restart();
    QString error;
    if (!ReportOutput::writePdf(report, dir.filePath(QStringLiteral("bench.pdf")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 pdfMs = t.elapsed();
    // The size is read here because the temporary folder and the PDF in it are deleted when main
    // returns.
    const qint64 pdfBytes = QFileInfo(dir.filePath(QStringLiteral("bench.pdf"))).size();
    // Integer division rounds down: a peak of 1536 KB prints as 1 MB.
    std::printf("rows %d, pages %d\nprepare %lld ms\nwrite PDF %lld ms (%lld KB)\npeak memory %ld MB (%ld MB before preparing)\n",
                rows, report.pageCount(), prepareMs, pdfMs, pdfBytes / 1024, peakKb() / 1024, before / 1024);
    return 0;
}
