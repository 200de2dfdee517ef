#pragma once
#include "report/PreparedReport.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

class AnalysisChart;
class CommandBar;
class QAbstractItemModel;
class QChart;
class QPainter;
class QWidget;

// The commands that take an analysis out of its window, the same for every analysis window
// (distributions, rankings, time, trend and fund allocation):
//   "导出图表"  the chart as PNG or SVG at a chosen size, or as PDF on the report page
//   "导出数据"  the table as CSV or XLSX through the grid's exporters
//   "复制图表"  the chart as shown onto the clipboard
//   "打印预览"  chart, title, period, table, print date and page numbers in the report preview
// Each writes its log line ("图表分析-" + caption + "-" + command) first, as every command does.
// A window describes what it shows in a Source and installs the commands on its bar.
class AnalysisOutput : public QObject
{
    Q_OBJECT
public:
    struct LegendEntry {
        QColor color;
        QString text;
    };
    struct Source {
        QString caption;                         // the window's caption, "业务排行榜"
        std::function<QChart *()> chart;
        std::function<QSize()> shownSize;        // the whole picture as laid out in the window
        std::function<QList<LegendEntry>()> legend; // a pie's legend beside the chart; may be empty
        // The table as the window shows it (sorted as the user sorted it). Its last three
        // columns are the name, the figure and the share; a fourth before them is the rank. A
        // row with children (a ranking's summed rest) stands for them in an export.
        std::function<QAbstractItemModel *()> table;
        std::function<QString(double)> figure;   // a figure as the table writes it (the total)
        std::function<QString()> period;         // "统计期间：..." or empty
    };

    static AnalysisOutput *install(QWidget *window, CommandBar *bar, Source source);
    // The source of a window drawn by an AnalysisChart: its picture, legend and table.
    static Source chartSource(const QString &caption, AnalysisChart *chart, std::function<QString()> period);

    // Hooks for tests: the save dialog (filters "PNG 图片 (*.png)" ...; empty path cancels) and the
    // size dialog (false cancels).
    using FileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &suggested,
                                              const QStringList &filters)>;
    using SizeChooser = std::function<bool(QWidget *parent, QSize *size)>;
    static void setFileChooser(FileChooser chooser);
    static void setSizeChooser(SizeChooser chooser);

    static QString templateFile(); // "frAnalysis.frf" in the report folder
    static QStringList commandCaptions();

    bool hasResult() const; // a chart has been drawn
    // The picture at this size in logical pixels: chart, and the legend at its right when
    // there is one. dpr > 1 gives a finer image of the same layout.
    QImage chartImage(const QSize &size, qreal dpr = 1.0) const;
    void paintChart(QPainter &painter, const QRectF &target) const;
    // .png or .svg at size; .pdf on the report page (size not used).
    bool writeChart(const QString &path, const QSize &size, QString *error) const;
    // .csv or .xlsx: every row of the table (a summed rest as the rows it sums), view order.
    bool writeTable(const QString &path, QString *error, int *rows = nullptr) const;
    // The report page(s): heading, period, print date, the chart and (withTable) the table's
    // rows as shown with their total, page numbers at the foot.
    PreparedReport prepareReport(bool withTable) const;
    QSize defaultSize() const; // the picture as shown, at least 400 x 300

    void exportChart();
    void exportTable();
    void copyChart();
    void printPreview();

private:
    AnalysisOutput(QWidget *window, Source source);
    bool ready();

    QWidget *m_window;
    Source m_source;
};
