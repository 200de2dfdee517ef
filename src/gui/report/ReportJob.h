#pragma once
#include "PreparedReport.h"
#include "reports/PrintCatalogue.h"
#include "reports/ReportData.h"

#include <QDate>
#include <QImage>
#include <QVariantMap>

class QWidget;

// The print job every "打印" goes through: the dataset's rows, a template file from
// AppDir + "Data/Report/", the prepared pages in the preview.
namespace ReportJob {

// Loads the template and lays the rows out. A missing template gives one page saying which
// file is missing; a template with errors gives one page with the error. company: the
// tblUserInfo row; when empty it is read from the open database, if any.
PreparedReport prepare(const QString &templatePath, const ReportData &data, const QVariantMap *master = nullptr,
                       QVariantMap company = {}, const QDate &printDate = {});

// The same with a picture (a chart) above the list, or alone on the page (pictureOnly).
PreparedReport prepare(const QString &templatePath, const ReportData &data, const QVariantMap &master,
                       const QImage &picture, bool pictureOnly);

// Prepares and shows the preview (maximised, modal) for a catalogue entry. The caller has
// written the command's log line (CommandRunner::run with entry.logText).
void preview(QWidget *parent, const PrintEntry &entry, const ReportData &data, const QVariantMap *master = nullptr);

// The whole command: log line first (when the entry has one), then the preview. Returns false
// when the command failed (a database error, shown to the user).
bool run(QWidget *parent, const QString &entryId, const ReportData &data, const QVariantMap *master = nullptr);

} // namespace ReportJob
