#pragma once
#include "ReportData.h"

#include <QString>
#include <QVariantMap>

// Report rows read straight from the database, for printing without the windows (qxr-cli, the
// benchmark): one statement per data-module dataset, with the looked-up names its lists show.
// Owner filters do not apply here; the windows print their own (filtered) datasets instead.
namespace ReportSources {

QString statement(const QString &dataset); // empty when the dataset is unknown
// Runs the dataset's statement on the program's connection; false with a message on failure.
bool load(const QString &dataset, ReportData *out, QString *error);
// The company profile (the one row of tblUserInfo); empty values when there is none.
QVariantMap companyProfile();

} // namespace ReportSources
