#pragma once
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// A report template as read from its text file (format: README, "Report templates"). Plain
// data; measuring and painting live in the gui layer. Lengths are millimetres, font sizes points.
struct ReportStyle {
    double size = 0; // 0: the template's base size
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool alignGiven = false;
    bool rule = false;  // line under the row
    bool box = false;   // frame around the item
    int boxes = 0;      // one framed cell per character (postcodes)
    bool wrap = true;
};

// A header, footer or group-header row: up to three texts, left, centred and right.
struct ReportLine {
    ReportStyle style;
    QString left, center, right;
};

struct ReportColumn {
    QString caption;
    QString field;          // a column name, or a text with {{...}} references
    double width = 0;       // mm, or percent of the printable width when percent is set
    bool percent = false;
    Qt::Alignment align = Qt::AlignLeft;
    bool alignGiven = false;
    QString format;
};

// One caption/value pair of a record block (detail templates, the master block).
struct ReportField {
    QString caption;
    QString field;
    QString format;
    bool wide = false; // takes a whole line
};

struct ReportItem { // placed text of a label or envelope
    QRectF rect;
    ReportStyle style;
    QString text;
};

struct ReportTemplate {
    enum class Body { List, Record, Label };

    // [page]
    QSizeF pageSize{210, 297}; // portrait size in mm; landscape swaps it
    bool landscape = false;
    QMarginsF margins{15, 12, 15, 12}; // left, top, right, bottom
    double fontSize = 9;
    QString fontFamily;
    QString title;

    QList<ReportLine> header; // on every page, above the body
    QList<ReportLine> footer; // on every page, at the bottom

    Body body = Body::List;

    // [list]
    QList<ReportColumn> columns;
    QString lines = QStringLiteral("grid"); // grid | rows | none
    QString shade = QStringLiteral("#e8e8e8");
    QStringList totals;
    QString totalCaption = QStringLiteral("合计");
    // totalsBy: a total row per distinct value of one field after the total row, for amounts that
    // only add up within that value (contract amounts in their own currency).
    QString totalsByField;
    QStringList totalsBy;
    QString totalsByCaption; // empty: "合计（{{field}}）"

    // [group] (list only): a heading row before each run of equal values, subtotals after it
    QString groupField;
    QList<ReportLine> groupHeader;
    QStringList groupTotals;
    QString groupTotalCaption = QStringLiteral("小计");

    // [master]: a block printed once above the body; link keeps only the detail rows whose
    // linkDetail column equals the master's linkMaster column.
    QList<ReportField> masterFields;
    int masterColumns = 2;
    QString linkDetail, linkMaster;

    // [record]
    QList<ReportField> recordFields;
    int recordColumns = 2;
    bool recordPerPage = false;
    ReportLine recordTitle;
    bool hasRecordTitle = false;

    // [label]
    QSizeF labelSize{0, 0};
    int labelColumns = 1, labelRows = 1;
    QPointF labelOrigin{0, 0}; // first label's top-left corner on the sheet
    QSizeF labelGap{0, 0};     // horizontal and vertical gap between labels
    bool labelBorder = false;
    QList<ReportItem> labelItems;

    QSizeF effectivePageSize() const
    {
        return landscape ? pageSize.transposed() : pageSize;
    }

    // Parses the template text; on error returns false with "第 N 行：reason".
    static bool parse(const QString &text, ReportTemplate *out, QString *error);
    // Reads a UTF-8 file and parses it.
    static bool load(const QString &path, ReportTemplate *out, QString *error);
};
