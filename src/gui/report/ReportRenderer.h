#pragma once
#include "PreparedReport.h"
#include "reports/ReportData.h"
#include "reports/ReportTemplate.h"

#include <QDate>
#include <QImage>
#include <QVariantMap>

class QPainter;

// Lays a template out over its rows into pages (prepare) and paints prepared pages on any
// device (paintPage). Texts are measured with Qt's font engine in device-independent units, so
// the preview at any zoom, the printer and the PDF show the same page breaks.
class ReportRenderer
{
public:
    struct Input {
        ReportTemplate layout;
        ReportData data;
        QVariantMap master; // the master record of a detail print
        bool hasMaster = false;
        QVariantMap company; // tblUserInfo: {{Sender.X}}, {{@Company}}
        QDate printDate;     // invalid: today
        // A picture (a chart) across the printable width on the first page, above a list
        // body, as tall as its proportions ask and the page allows. pictureOnly: the body is
        // left out and the picture may take the whole page.
        QImage picture;
        bool pictureOnly = false;
    };

    static PreparedReport prepare(const Input &input);
    // One page carrying a message (a missing or unreadable template) instead of an empty page.
    static PreparedReport messagePage(const QString &text, const QString &detail = {});

    // pxPerMm: device pixels per millimetre at which to paint (zoom and device resolution).
    static void paintPage(QPainter &painter, const PreparedReport &report, int page, double pxPerMm);

    static QString defaultFontFamily(); // a CJK font present on the system
};
