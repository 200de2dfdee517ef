/*
 * Turns a template path and report rows into prepared pages and shows them in a modal preview.
 * Both prepare overloads funnel into prepareWith, which checks the file, loads the template, fills
 * a renderer Input and lets ReportRenderer lay it out. preview wraps prepare in a TfrmReport
 * dialog. run looks up a catalogue entry and hands preview to CommandRunner::run together with the
 * entry's log text.
 */
#include "ReportJob.h"

#include "CommandRunner.h"
#include "ReportRenderer.h"
#include "TfrmReport.h"
#include "db/Database.h"
#include "reports/ReportSources.h"
#include "reports/ReportTemplate.h"

#include <QFileInfo>

namespace ReportJob {

namespace {

PreparedReport prepareWith(const QString &templatePath, const ReportData &data, const QVariantMap *master,
                           QVariantMap company, const QDate &printDate, const QImage &picture, bool pictureOnly)
{
    const QString shown = QFileInfo(templatePath).absoluteFilePath();
    // A missing or broken template becomes a one-page report rather than an error return, so
    // callers always have pages to show.
    if (!QFileInfo::exists(templatePath))
        return ReportRenderer::messagePage(QStringLiteral("找不到报表模板文件：") + shown);
    ReportRenderer::Input in;
    QString error;
    if (!ReportTemplate::load(templatePath, &in.layout, &error))
        return ReportRenderer::messagePage(QStringLiteral("报表模板文件有误：") + shown, error);
    // The company row is read only when the caller passed none and a database is open; otherwise
    // sender fields and @company resolve to nothing.
    if (company.isEmpty() && Database::isOpen())
        company = ReportSources::companyProfile();
    in.data = data;
    in.company = company;
    in.printDate = printDate;
    // hasMaster tells the renderer that a master row exists, even when the map is empty.
    if (master) {
        in.master = *master;
        in.hasMaster = true;
    }
    in.picture = picture;
    in.pictureOnly = pictureOnly;
    return ReportRenderer::prepare(in);
}

} // namespace

PreparedReport prepare(const QString &templatePath, const ReportData &data, const QVariantMap *master,
                       QVariantMap company, const QDate &printDate)
{
    return prepareWith(templatePath, data, master, std::move(company), printDate, {}, false);
}

PreparedReport prepare(const QString &templatePath, const ReportData &data, const QVariantMap &master,
                       const QImage &picture, bool pictureOnly)
{
    // No company and an invalid date are passed, so the company comes from the database and the
    // renderer falls back to today's date.
    return prepareWith(templatePath, data, &master, {}, {}, picture, pictureOnly);
}

void preview(QWidget *parent, const PrintEntry &entry, const ReportData &data, const QVariantMap *master)
{
    TfrmReport frm(parent);
    frm.setReport(prepare(PrintCatalogue::templatePath(entry), data, master));
    frm.showModal();
}

bool run(QWidget *parent, const QString &entryId, const ReportData &data, const QVariantMap *master)
{
    const PrintEntry *entry = PrintCatalogue::find(entryId);
    // An unknown id asserts in debug builds and returns false when assertions are off.
    Q_ASSERT_X(entry, "ReportJob::run", "unknown print entry");
    if (!entry)
        return false;
    return CommandRunner::run(parent, entry->logText, [&] { preview(parent, *entry, data, master); });
}

} // namespace ReportJob
