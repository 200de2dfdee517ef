#pragma once
#include "PreparedReport.h"

#include <QList>
#include <QString>

class QPrinter;

// Prepared pages onto paper or into a PDF file.
namespace ReportOutput {

// pages: 1-based page numbers; empty means every page.
bool writePdf(const PreparedReport &report, const QString &file, QString *error, const QList<int> &pages = {});
// Prints the pages `copies` times (the printer system makes copies itself when it can).
bool print(const PreparedReport &report, QPrinter &printer, const QList<int> &pages, QString *error);
// Sets the printer's paper to the report's page size, full page, no margins.
void setupPrinter(const PreparedReport &report, QPrinter &printer);

} // namespace ReportOutput
