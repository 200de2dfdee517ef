#pragma once
#include <QList>
#include <QString>

// Page choices typed by the user in the print dialog: "1,3,5-12". Pure, so it is tested alone.
namespace PageRanges {

// Pages (1-based, ascending, each once) chosen by text out of pageCount pages. Empty text means
// every page. A range reaching past the last page is cut there; a choice with no page of the
// report in it, a reversed range, page 0 or anything that is not a number is an error.
bool parse(const QString &text, int pageCount, QList<int> *pages, QString *error);

} // namespace PageRanges
