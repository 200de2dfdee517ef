/*
 * Adds four commands (export chart, export data, copy chart, print preview) to an analysis
 * window's command bar and serves them from a Source of callbacks that yield the chart, its shown
 * size, legend lines, table model, figure formatting and period. Each command first checks that
 * the chart holds a series and warns otherwise. PNG, SVG and clipboard pictures all come from
 * paintChart, which draws the legend at the right and renders the chart's scene resized to the
 * target before restoring its size. PDF and print preview go through a prepared report built from
 * the table's rows and a finely rendered picture. File and size dialogs can be replaced for the
 * whole process through setFileChooser and setSizeChooser.
 */
#include "AnalysisOutput.h"
#include "AnalysisChart.h"

#include "BusyCursor.h"
#include "Prompter.h"
#include "form/CommandBar.h"
#include "grid/GridExport.h"
#include "report/ReportJob.h"
#include "report/ReportOutput.h"
#include "report/TfrmReport.h"
#include "reports/PrintCatalogue.h"
#include "reports/ReportData.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QChartView>
#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Function-local statics hold the replaceable choosers; while one is empty, the built-in dialog is
// used.
AnalysisOutput::FileChooser &fileChooser()
{
    static AnalysisOutput::FileChooser c;
    return c;
}
AnalysisOutput::SizeChooser &sizeChooser()
{
    static AnalysisOutput::SizeChooser c;
    return c;
}

// Each filter ends in "(*.suffix)", which suffixOfFilter relies on.
const QString kPng = QStringLiteral("PNG 图片 (*.png)");
const QString kSvg = QStringLiteral("SVG 图形 (*.svg)");
const QString kPdf = QStringLiteral("PDF 文件 (*.pdf)");
const QString kXlsx = QStringLiteral("Excel 工作簿 (*.xlsx)");
const QString kCsv = QStringLiteral("CSV 文件 (*.csv)");

// "PNG 图片 (*.png)": mid from after "*." gives "png)", chopped(1) drops the ")" giving "png"; a
// filter without "*." gives an empty suffix.
QString suffixOfFilter(const QString &filter)
{
    const int star = filter.indexOf(QLatin1String("*."));
    return star < 0 ? QString() : filter.mid(star + 2).chopped(1);
}

// The save dialog; a name typed without a known suffix takes the chosen filter's.
QString chooseFile(QWidget *parent, const QString &title, const QString &suggested, const QStringList &filters)
{
    // Two paths: a replaced chooser, or the save dialog, which also tells which filter the user
    // picked.
    QString path;
    if (fileChooser()) {
        path = fileChooser()(parent, title, suggested, filters);
    } else {
        // Starts at the first filter and receives the filter selected when the dialog closes.
        QString filter = filters.value(0);
        path = QFileDialog::getSaveFileName(parent, title, suggested, filters.join(QLatin1String(";;")), &filter);
        if (!path.isEmpty()) {
            // A suffix not belonging to any filter gets the selected filter's appended: "report"
            // with SVG chosen gives "report.svg", "a.txt" gives "a.txt.svg"; comparison is
            // lower-case.
            const QString suffix = QFileInfo(path).suffix().toLower();
            bool known = false;
            for (const QString &f : filters)
                known = known || suffixOfFilter(f) == suffix;
            if (!known)
                path += QLatin1Char('.') + suffixOfFilter(filter);
        }
        return path;
    }
    // A replaced chooser reports no selected filter, so an empty result passes through and an
    // unknown suffix takes the first filter's.
    if (path.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const QString &f : filters)
        if (suffixOfFilter(f) == suffix)
            return path;
    return path + QLatin1Char('.') + suffixOfFilter(filters.value(0));
}

// Returns false and leaves *size untouched on cancel; on accept *size holds the two spin-box
// values.
bool chooseSize(QWidget *parent, QSize *size)
{
    if (sizeChooser())
        return sizeChooser()(parent, size);
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("图片大小"));
    auto *form = new QFormLayout;
    const auto spin = [&dialog](int value) {
        auto *box = new QSpinBox(&dialog);
        // Values are kept within 100 to 10000 pixels, so a seed outside that range is clamped on
        // display.
        box->setRange(100, 10000);
        box->setSuffix(QStringLiteral(" 像素"));
        box->setValue(value);
        return box;
    };
    QSpinBox *width = spin(size->width());
    QSpinBox *height = spin(size->height());
    // The buddy and accessible name let the label's text identify its spin box.
    const auto row = [form](const QString &text, QSpinBox *box) {
        auto *label = new QLabel(text);
        label->setBuddy(box);
        box->setAccessibleName(text);
        form->addRow(label, box);
    };
    row(QStringLiteral("宽度："), width);
    row(QStringLiteral("高度："), height);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *size = QSize(width->value(), height->value());
    return true;
}

// Leaf rows in view order: a row with children stands for them.
void collectRows(const QAbstractItemModel &model, const QModelIndex &parent, bool leaves, QList<QModelIndex> &out)
{
    // With leaves set, a row with children is replaced by its descendants, recursively; without it
    // only the top-level rows are taken, and a parent row stands for its group. Indexes are in
    // column 0, in model order.
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        if (leaves && model.hasChildren(index))
            collectRows(model, index, leaves, out);
        else
            out << index;
    }
}

bool isNumber(const QVariant &v)
{
    // Only these numeric types count; a string holding digits is not a number.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A share is exported as the fraction it shows ("12.50%" -> 0.125), whatever the model sorts on.
GridExport::Cell cellOf(const QModelIndex &index)
{
    // A display text ending in "%" is exported as a fraction: "1,234.50%" loses its commas and the
    // sign, 1234.50 / 100 = 12.345.
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.endsWith(QLatin1Char('%'))) {
        bool ok = false;
        const double percent = QString(text).remove(QLatin1Char(',')).chopped(1).toDouble(&ok);
        if (ok)
            return {percent / 100.0, text};
    }
    // Otherwise a numeric UserRole value is exported as a number with the display text as its
    // shown form; a cell with empty text stays text even if it has a raw number.
    const QVariant raw = index.data(Qt::UserRole);
    if (isNumber(raw) && !text.isEmpty())
        return {raw.toDouble(), text};
    return {text, text};
}

} // namespace

// Parented to the window, so it is deleted with it.
AnalysisOutput::AnalysisOutput(QWidget *window, Source source)
    : QObject(window), m_window(window), m_source(std::move(source))
{
    setObjectName(QStringLiteral("analysisOutput"));
}

AnalysisOutput *AnalysisOutput::install(QWidget *window, CommandBar *bar, Source source)
{
    auto *out = new AnalysisOutput(window, std::move(source));
    const QString log = QStringLiteral("图表分析-") + out->m_source.caption + QLatin1Char('-');
    const QStringList captions = commandCaptions();
    // Handler order must match commandCaptions(): export chart, export data, copy chart, print
    // preview.
    const QList<std::function<void()>> handlers = {[out] { out->exportChart(); }, [out] { out->exportTable(); },
                                                   [out] { out->copyChart(); }, [out] { out->printPreview(); }};
    for (int i = 0; i < captions.size(); ++i) {
        // Only the fourth command, print preview, gets Ctrl+P.
        const QKeySequence key = i == 3 ? QKeySequence(Qt::CTRL | Qt::Key_P) : QKeySequence();
        // Logged as "图表分析-<window caption>-<command caption>".
        bar->add({captions.at(i), key, {}, RightFlag::None, log + captions.at(i), {}, handlers.at(i)});
    }
    return out;
}

// The callbacks capture the raw chart pointer, so they are only valid while that chart exists.
AnalysisOutput::Source AnalysisOutput::chartSource(const QString &caption, AnalysisChart *chart,
                                                  std::function<QString()> period)
{
    Source s;
    s.caption = caption;
    s.chart = [chart] { return chart->chart(); };
    s.shownSize = [chart] { return chart->view()->size(); };
    s.legend = [chart] {
        QList<LegendEntry> out;
        const QStringList texts = chart->legendEntries();
        const QList<QColor> colors = chart->colors();
        // Legend texts and colours are paired up to the shorter of the two lists.
        for (int i = 0; i < texts.size() && i < colors.size(); ++i)
            out.append({colors.at(i), texts.at(i)});
        return out;
    };
    s.table = [chart] {
        // The model of whatever widget the chart shows under its picture, when that widget is an
        // item view; otherwise nullptr.
        auto *view = qobject_cast<QAbstractItemView *>(chart->tableWidget());
        return view ? view->model() : nullptr;
    };
    s.figure = [chart](double v) { return chart->figureText(v); };
    s.period = std::move(period);
    return s;
}

void AnalysisOutput::setFileChooser(FileChooser chooser) { fileChooser() = std::move(chooser); }
void AnalysisOutput::setSizeChooser(SizeChooser chooser) { sizeChooser() = std::move(chooser); }

QString AnalysisOutput::templateFile() { return QStringLiteral("frAnalysis.frf"); }

QStringList AnalysisOutput::commandCaptions()
{
    return {QStringLiteral("导出图表"), QStringLiteral("导出数据"), QStringLiteral("复制图表"), QStringLiteral("打印预览")};
}

bool AnalysisOutput::hasResult() const
{
    // A result means a chart with at least one series.
    QChart *chart = m_source.chart();
    return chart && !chart->series().isEmpty();
}

bool AnalysisOutput::ready()
{
    if (hasResult())
        return true;
    Prompter::warn(m_window, QStringLiteral("还没有分析结果，请先生成图表。"));
    return false;
}

QSize AnalysisOutput::defaultSize() const
{
    // Without a shownSize callback the invalid QSize expands to 400×300; a shown size is only ever
    // enlarged to that minimum.
    const QSize shown = m_source.shownSize ? m_source.shownSize() : QSize();
    return shown.expandedTo(QSize(400, 300));
}

void AnalysisOutput::paintChart(QPainter &painter, const QRectF &target) const
{
    QChart *chart = m_source.chart();
    // Without a chart in a scene nothing is painted, not even the white background.
    if (!chart || !chart->scene())
        return;
    painter.save();
    painter.fillRect(target, Qt::white);
    const QList<LegendEntry> legend = m_source.legend ? m_source.legend() : QList<LegendEntry>();
    QRectF chartRect = target;
    if (!legend.isEmpty()) {
        // The legend at the right, in a font small enough for all its lines to fit.
        QFont font = chart->font();
        // A font set in pixels reports no point size, so 9pt is assumed as the starting size.
        double pt = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
        QFontMetricsF fm(font, painter.device());
        const auto lineHeight = [&] { return fm.height() * 1.3; };
        // Shrinks by 0.5pt until every line, at 1.3 times the font height, fits within the target
        // height less 16, stopping at 5pt even if they still do not fit.
        while (pt > 5 && lineHeight() * legend.size() > target.height() - 16) {
            pt -= 0.5;
            font.setPointSizeF(pt);
            fm = QFontMetricsF(font, painter.device());
        }
        double textWidth = 0;
        for (const LegendEntry &e : legend)
            textWidth = std::max(textWidth, fm.horizontalAdvance(e.text));
        const double swatch = fm.height() * 0.7;
        // The legend takes the text width plus swatch and margins, but never more than 40% of the
        // target; the chart gets the rest.
        const double width = std::min(target.width() * 0.4, textWidth + swatch + 20);
        chartRect.setWidth(target.width() - width);
        painter.setFont(font);
        // Lines are centred vertically, starting at least 8 units from the top.
        double y = target.top() + std::max(8.0, (target.height() - lineHeight() * legend.size()) / 2);
        const double x = chartRect.right() + 4;
        for (const LegendEntry &e : legend) {
            painter.fillRect(QRectF(x, y + (lineHeight() - swatch) / 2, swatch, swatch), e.color);
            painter.setPen(Qt::black);
            const QRectF textRect(x + swatch + 6, y, width - swatch - 12, lineHeight());
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                             fm.elidedText(e.text, Qt::ElideMiddle, textRect.width()));
            y += lineHeight();
        }
    }
    // The chart laid out afresh at the target's size, painted, and given back its own size.
    const QSizeF shown = chart->size();
    // The chart is resized and its layout activated so the scene is laid out for chartRect before
    // rendering; restoring both afterwards leaves the window's view as it was.
    chart->resize(chartRect.size());
    if (chart->layout())
        chart->layout()->activate();
    // The source rectangle starts at the chart's scene position with the new size, so exactly the
    // resized chart is drawn into chartRect.
    chart->scene()->render(&painter, chartRect, QRectF(chart->scenePos(), chartRect.size()),
                           Qt::IgnoreAspectRatio);
    chart->resize(shown);
    if (chart->layout())
        chart->layout()->activate();
    painter.restore();
}

QImage AnalysisOutput::chartImage(const QSize &size, qreal dpr) const
{
    // size is logical: 800×600 at dpr 2 gives a 1600×1200 pixel image, and painting uses logical
    // coordinates.
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintChart(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

bool AnalysisOutput::writeChart(const QString &path, const QSize &size, QString *error) const
{
    // The suffix picks the format: pdf goes through the report, svg through QSvgGenerator, and any
    // other suffix is saved as PNG data.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString failed = QStringLiteral("无法写入文件：%1，请检查文件夹是否存在、是否可写。").arg(path);
    if (suffix == QLatin1String("pdf")) {
        QString why;
        // The picture-only report (no table); the report writer's own reason is dropped for the
        // generic message.
        if (ReportOutput::writePdf(prepareReport(false), path, &why))
            return true;
        if (error)
            *error = failed;
        return false;
    }
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        // Points become pixels as on the screen the chart was laid out for.
        svg.setResolution(m_window->logicalDpiX());
        svg.setTitle(m_source.chart() ? m_source.chart()->title() : m_source.caption);
        QPainter painter;
        if (!painter.begin(&svg)) {
            if (error)
                *error = failed;
            return false;
        }
        paintChart(painter, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
        // Success is judged by the file having content once painting ends.
        if (QFileInfo(path).size() > 0)
            return true;
        if (error)
            *error = failed;
        return false;
    }
    if (chartImage(size).save(path, "PNG"))
        return true;
    if (error)
        *error = failed;
    return false;
}

bool AnalysisOutput::writeTable(const QString &path, QString *error, int *rowCount) const
{
    const QAbstractItemModel *model = m_source.table();
    QStringList captions;
    // Every column of the model is exported, with its header as caption.
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal).toString();
    QList<QModelIndex> rows;
    // Leaf rows, so a ranking's grouped rest is written row by row.
    collectRows(*model, {}, true, rows);
    const auto provider = [&](int r) {
        QList<GridExport::Cell> cells;
        for (int c = 0; c < captions.size(); ++c)
            cells << cellOf(rows.at(r).siblingAtColumn(c));
        return cells;
    };
    QString why;
    const GridExport::Result result = GridExport::write(path, captions, int(rows.size()), provider, {}, &why);
    // The row count is reported even when writing fails.
    if (rowCount)
        *rowCount = int(rows.size());
    if (result == GridExport::Result::Written)
        return true;
    if (error)
        *error = QStringLiteral("无法写入文件：%1，请检查文件夹是否存在、是否可写。").arg(path);
    return false;
}

PreparedReport AnalysisOutput::prepareReport(bool withTable) const
{
    const QAbstractItemModel *model = m_source.table();
    const int columns = model->columnCount();
    // With four or more columns the last four are rank, name, value and share; with three, rows
    // are numbered from 1 and the rank column is titled "序号".
    const bool ranked = columns >= 4;
    QVariantMap master;
    master.insert(QStringLiteral("Caption"), m_source.caption);
    master.insert(QStringLiteral("Title"), m_source.chart() ? m_source.chart()->title() : QString());
    master.insert(QStringLiteral("Period"), m_source.period ? m_source.period() : QString());
    master.insert(QStringLiteral("RankTitle"), ranked ? model->headerData(columns - 4, Qt::Horizontal) : QStringLiteral("序号"));
    master.insert(QStringLiteral("NameTitle"), model->headerData(columns - 3, Qt::Horizontal));
    master.insert(QStringLiteral("ValueTitle"), model->headerData(columns - 2, Qt::Horizontal));
    ReportData data({QStringLiteral("Rank"), QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Share")});
    if (withTable) {
        // The rows as the table shows them: a ranking's rest stays one summed row.
        QList<QModelIndex> rows;
        // Top-level rows only, so a summed group prints as one row.
        collectRows(*model, {}, false, rows);
        double total = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const QModelIndex &row = rows.at(i);
            const QString rank = ranked ? row.siblingAtColumn(columns - 4).data().toString() : QString::number(i + 1);
            data.appendRow({rank, row.siblingAtColumn(columns - 3).data().toString(),
                            row.siblingAtColumn(columns - 2).data().toString(),
                            row.siblingAtColumn(columns - 1).data().toString()});
            // The total sums each value cell's UserRole; a cell without one adds 0.
            total += row.siblingAtColumn(columns - 2).data(Qt::UserRole).toDouble();
        }
        // A "合计" row is added only when there are rows, and its share reads "100.00%" only when
        // the total is not zero.
        if (!rows.isEmpty())
            data.appendRow({QString(), QStringLiteral("合计"), m_source.figure ? m_source.figure(total) : QString::number(total),
                            total != 0 ? QStringLiteral("100.00%") : QString()});
    }
    PrintEntry entry;
    entry.templateFile = templateFile();
    // The picture is laid out at least as large as in the window, so that its captions keep
    // their room, in proportions a page can hold (a tall one is widened rather than squeezed),
    // and painted finer than the screen so that it prints sharply.
    const QSize shown = defaultSize();
    // Example: shown 800×600 gives width 900, height max(600, 405) = 600, width max(900, 428) =
    // 900; a tall 400×1400 gives 900, then 1400, then width max(900, 1000) = 1000.
    int width = std::max(900, shown.width());
    int height = std::max(shown.height(), width * 9 / 20);
    width = std::max(width, height * 5 / 7);
    // Scales the picture to about 2700 pixels wide, never below 1: width 900 gives 3, so 2700×1800
    // pixels; width 3000 gives 1.
    const qreal fine = std::max(1.0, 2700.0 / width);
    // Without a result the report gets an empty picture.
    const QImage picture = hasResult() ? chartImage(QSize(width, height), fine) : QImage();
    return ReportJob::prepare(PrintCatalogue::templatePath(entry), data, master, picture, !withTable);
}

void AnalysisOutput::exportChart()
{
    if (!ready())
        return;
    // Suggests "<caption>.png"; PNG, SVG and PDF are offered.
    const QString path = chooseFile(m_window, QStringLiteral("导出图表"), m_source.caption + QStringLiteral(".png"),
                                    {kPng, kSvg, kPdf});
    if (path.isEmpty())
        return;
    QSize size = defaultSize();
    // PDF skips the size dialog because the report sizes its own picture; cancelling the size
    // dialog abandons the export.
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0 && !chooseSize(m_window, &size))
        return;
    QString error;
    bool written = false;
    {
        // The busy cursor lasts only while writing, so it is gone before the message box.
        const BusyCursor busy;
        written = writeChart(path, size, &error);
    }
    if (written)
        Prompter::info(m_window, QStringLiteral("已导出图表：%1").arg(QDir::toNativeSeparators(path)));
    else
        Prompter::error(m_window, QStringLiteral("导出失败：%1").arg(error));
}

void AnalysisOutput::exportTable()
{
    if (!ready())
        return;
    // Suggests "<caption>.xlsx"; xlsx and csv are offered.
    const QString path = chooseFile(m_window, QStringLiteral("导出数据"), m_source.caption + QStringLiteral(".xlsx"),
                                    {kXlsx, kCsv});
    if (path.isEmpty())
        return;
    QString error;
    int rows = 0;
    bool written = false;
    {
        const BusyCursor busy;
        written = writeTable(path, &error, &rows);
    }
    if (written)
        Prompter::info(m_window, QStringLiteral("已导出 %1 条记录。").arg(rows));
    else
        Prompter::error(m_window, QStringLiteral("导出失败：%1").arg(error));
}

void AnalysisOutput::copyChart()
{
    if (!ready())
        return;
    // The window's device pixel ratio keeps the copied picture as sharp as the screen.
    const qreal dpr = m_window->devicePixelRatioF();
    QApplication::clipboard()->setImage(chartImage(defaultSize(), dpr));
}

void AnalysisOutput::printPreview()
{
    if (!ready())
        return;
    TfrmReport frm(m_window);
    {
        const BusyCursor busy; // a long table makes many pages
        // The report includes the table and total row; the cursor is busy only while it is
        // prepared, not while the preview is open.
        frm.setReport(prepareReport(true));
    }
    frm.showModal();
}
