/*
 * Imports customers or contacts from a CSV or Excel file in stages. loadFile lists the sheets, and
 * readHeader reads the header row and up to 20 preview rows, then builds an ImportMapping.
 * fillMapping shows one field combo per file column. check runs Importer as a dry run and
 * runImport runs it for real, both through execute, which reopens the file. showResult fills the
 * refused and duplicate tables and keeps the result in m_last for saveReport. m_filling silences
 * the combo signals while code refills them. The file chooser and the progress probe are
 * function-local statics that every window shares, and the setters replace them.
 */
#include "ImportWindow.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "importing/TableReader.h"
#include "session/Session.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The maximum number of data rows read into the preview. The first of them also supplies the
// mapping samples.
constexpr int kPreviewRows = 20;

// Starts as the Qt file dialogs. The save flag picks the save dialog for the report and the open
// dialog for the import file.
TfrmImport::FileChooser &chooser()
{
    static TfrmImport::FileChooser c = [](QWidget *parent, bool save, const QString &filter) {
        return save ? QFileDialog::getSaveFileName(parent, QStringLiteral("保存拒绝报告"), QString(), filter)
                    : QFileDialog::getOpenFileName(parent, QStringLiteral("选择导入文件"), QString(), filter);
    };
    return c;
}

// Empty by default. When set, execute calls it with each progress value in permille, and a false
// answer cancels the run.
std::function<bool(int)> &probe()
{
    static std::function<bool(int)> p;
    return p;
}

// Made without a parent; adding the table to a layout on the dialog gives it one. Cells are
// read-only and selection takes whole rows.
QTableWidget *table(const char *name, const QStringList &captions)
{
    auto *t = new QTableWidget(0, int(captions.size()));
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(captions);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    return t;
}

} // namespace

// Replaces the chooser for every import window from now on, not only this one.
void TfrmImport::setFileChooser(FileChooser c) { chooser() = std::move(c); }
void TfrmImport::setProgressProbe(std::function<bool(int)> p) { probe() = std::move(p); }

void TfrmImport::open(QWidget *parent)
{
    TfrmImport window(parent);
    window.exec();
}

TfrmImport::TfrmImport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("导入客户/联系人"));
    setModal(true);
    resize(900, 680);

    auto *top = new QGridLayout;
    // Puts the caption in column col and its input in column col + 1 of the top grid.
    auto addLabelled = [&](int row, int col, const QString &caption, QWidget *input) {
        auto *label = new QLabel(caption, this);
        labelInput(label, input);
        top->addWidget(label, row, col);
        top->addWidget(input, row, col + 1);
    };
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtFile"));
    m_file->setReadOnly(true);
    auto *browse = new QPushButton(QStringLiteral("选择文件..."), this);
    browse->setObjectName(QStringLiteral("btnChoose"));
    addLabelled(0, 0, QStringLiteral("文件："), m_file);
    top->addWidget(browse, 0, 2);
    m_sheet = new QComboBox(this);
    m_sheet->setObjectName(QStringLiteral("cbxSheet"));
    // Enabled only when the chosen file has more than one sheet.
    m_sheet->setEnabled(false);
    addLabelled(1, 0, QStringLiteral("工作表："), m_sheet);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cbxKind"));
    m_kind->addItems({QStringLiteral("客户"), QStringLiteral("联系人")});
    addLabelled(2, 0, QStringLiteral("导入内容："), m_kind);
    m_about = new QLabel(this);
    m_about->setObjectName(QStringLiteral("lblAbout"));
    // The reader's description spans the sheet row and the kind row, beside them.
    top->addWidget(m_about, 1, 2, 2, 1);
    top->setColumnStretch(1, 1);

    m_mappingTable = table("grdMapping", {QStringLiteral("文件中的列"), QStringLiteral("对应字段"), QStringLiteral("第一行数据")});
    m_mappingTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_mappingTable->setColumnWidth(0, 180);
    m_mappingTable->setColumnWidth(1, 200);
    auto *mapBox = new QGroupBox(QStringLiteral("字段对应："), this);
    (new QVBoxLayout(mapBox))->addWidget(m_mappingTable);
    // The preview starts with no columns; readHeader sets them from the file's header.
    m_preview = table("grdPreview", {});
    auto *previewBox = new QGroupBox(QStringLiteral("预览（前 %1 行）：").arg(kPreviewRows), this);
    (new QVBoxLayout(previewBox))->addWidget(m_preview);

    m_allOrNothing = new QRadioButton(QStringLiteral("有任何一行被拒绝就全部不导入"), this);
    m_allOrNothing->setObjectName(QStringLiteral("rbAllOrNothing"));
    // The default policy is that one refused row stops the whole import.
    m_allOrNothing->setChecked(true);
    m_skipBad = new QRadioButton(QStringLiteral("跳过被拒绝的行，导入其余各行"), this);
    m_skipBad->setObjectName(QStringLiteral("rbSkipBad"));
    auto *options = new QHBoxLayout;
    options->addWidget(m_allOrNothing);
    options->addWidget(m_skipBad);
    options->addStretch();

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("lblResult"));
    m_refused = table("grdRefused", {QStringLiteral("行号"), QStringLiteral("原因")});
    m_refused->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *refusedBox = new QGroupBox(QStringLiteral("被拒绝的行："), this);
    auto *refusedLayout = new QVBoxLayout(refusedBox);
    refusedLayout->addWidget(m_result);
    refusedLayout->addWidget(m_refused);
    // Likely duplicates of stored customers or of earlier rows: imported all the same.
    m_duplicates = table("grdDuplicates", {QStringLiteral("行号"), QStringLiteral("可能重复")});
    m_duplicates->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *duplicatesBox = new QGroupBox(QStringLiteral("可能重复的行（仍会导入）："), this);
    (new QVBoxLayout(duplicatesBox))->addWidget(m_duplicates);

    m_check = new QPushButton(QStringLiteral("检查"), this);
    m_check->setObjectName(QStringLiteral("btnCheck"));
    m_import = new QPushButton(QStringLiteral("导入"), this);
    m_import->setObjectName(QStringLiteral("btnImport"));
    m_save = new QPushButton(QStringLiteral("保存拒绝报告..."), this);
    m_save->setObjectName(QStringLiteral("btnSaveReport"));
    m_save->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {browse, m_check, m_import, m_save, close})
        b->setAutoDefault(false);
    // Check and import stay disabled until a non-empty header has been read.
    m_check->setEnabled(false);
    m_import->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_check, m_import, m_save, close})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mapBox, 3);
    layout->addWidget(previewBox, 2);
    layout->addLayout(options);
    layout->addWidget(refusedBox, 2);
    layout->addWidget(duplicatesBox, 1);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &TfrmImport::chooseFile);
    // Changing the sheet or the kind reads the header again and rebuilds the mapping. m_filling
    // stops this while loadFile refills the sheet list.
    connect(m_sheet, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            readHeader();
    });
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            readHeader();
    });
    connect(m_check, &QPushButton::clicked, this, &TfrmImport::check);
    connect(m_import, &QPushButton::clicked, this, &TfrmImport::runImport);
    connect(m_save, &QPushButton::clicked, this, &TfrmImport::saveReport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// A cancelled dialog gives an empty path and changes nothing.
void TfrmImport::chooseFile()
{
    const QString path = chooser()(this, false, QStringLiteral("CSV 或 Excel 文件 (*.csv *.txt *.xlsx);;所有文件 (*)"));
    if (!path.isEmpty())
        loadFile(path);
}

// If the sheets cannot be listed, the previous file and everything shown for it stay as they were.
bool TfrmImport::loadFile(const QString &path)
{
    QStringList sheets;
    QString error;
    if (!TableReader::sheetNames(path, &sheets, &error)) {
        Prompter::warn(this, error);
        return false;
    }
    m_path = path;
    m_file->setText(QDir::toNativeSeparators(path));
    // clear and addItems emit currentIndexChanged. The guard stops them from reading the file, and
    // readHeader is called once afterwards.
    m_filling = true;
    m_sheet->clear();
    m_sheet->addItems(sheets);
    m_sheet->setEnabled(sheets.size() > 1);
    m_filling = false;
    readHeader();
    // True only when the chosen sheet gave a header row.
    return !m_header.isEmpty();
}

void TfrmImport::setKind(ImportFields::Kind kind)
{
    // Combo index 0 is customers and 1 is contacts. A real change of index also makes readHeader
    // run again through the signal.
    m_kind->setCurrentIndex(kind == ImportFields::Kind::Customers ? 0 : 1);
}

void TfrmImport::setSkipBad(bool skipBad)
{
    (skipBad ? m_skipBad : m_allOrNothing)->setChecked(true);
}

// Clears the preview, the earlier results and m_last before reading, so a stale report cannot be
// saved for a different sheet or kind.
void TfrmImport::readHeader()
{
    m_header.clear();
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    m_refused->setRowCount(0);
    m_duplicates->setRowCount(0);
    m_result->clear();
    m_save->setEnabled(false);
    m_last = {};
    const ImportFields::Kind kind = m_kind->currentIndex() == 0 ? ImportFields::Kind::Customers : ImportFields::Kind::Contacts;
    QString error;
    // With no file yet, reader stays null: no warning is shown, the header stays empty and both
    // action buttons are disabled. qMax guards the -1 index of an empty sheet combo.
    std::unique_ptr<TableReader> reader = m_path.isEmpty() ? nullptr : TableReader::open(m_path, qMax(0, m_sheet->currentIndex()), &error);
    // A failed first read with no reader error means the sheet has no rows at all. Otherwise the
    // reader's own error text is used.
    if (reader && !reader->next(&m_header) && reader->error().isEmpty())
        error = QStringLiteral("文件中没有表头行");
    else if (reader && !reader->error().isEmpty())
        error = reader->error();
    if (!error.isEmpty())
        Prompter::warn(this, error);
    m_about->setText(reader ? reader->description() : QString());

    QList<QStringList> rows;
    QStringList cells;
    // Reads data rows only while a header exists, and stops at kPreviewRows or at the end of the
    // file.
    while (reader && !m_header.isEmpty() && rows.size() < kPreviewRows && reader->next(&cells))
        rows << cells;
    m_preview->setColumnCount(int(m_header.size()));
    m_preview->setHorizontalHeaderLabels(m_header);
    m_preview->setRowCount(int(rows.size()));
    // Cells beyond the header's width are dropped, and short rows leave empty cells.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size() && c < m_header.size(); ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));

    // The mapping is rebuilt for the current kind and header, so any earlier choices in the table
    // are replaced.
    m_mapping = ImportMapping(kind, m_header);
    m_mapping.propose();
    m_mapping.restore();
    fillMapping();
    m_check->setEnabled(!m_header.isEmpty());
    m_import->setEnabled(!m_header.isEmpty());
}

// Combos are created once per column index and reused on later refills. Each combo's lambda
// captures its column c.
void TfrmImport::fillMapping()
{
    m_filling = true;
    const QList<ImportFields::Field> &fields = ImportFields::fields(m_mapping.kind());
    // If there are fewer columns than before, the extra rows are removed together with their
    // combos.
    m_mappingTable->setRowCount(m_mapping.columnCount());
    for (int c = 0; c < m_mapping.columnCount(); ++c) {
        m_mappingTable->setItem(c, 0, new QTableWidgetItem(m_header.at(c)));
        auto *combo = qobject_cast<QComboBox *>(m_mappingTable->cellWidget(c, 1));
        if (!combo) {
            combo = new QComboBox(m_mappingTable);
            combo->setObjectName(QStringLiteral("cbxField%1").arg(c));
            combo->setAccessibleName(QStringLiteral("对应字段：") + m_header.at(c));
            m_mappingTable->setCellWidget(c, 1, combo);
            connect(combo, &QComboBox::currentIndexChanged, this, [this, c](int index) {
                if (!m_filling)
                    setField(c, index - 1);
            });
        }
        combo->clear();
        // Combo index 0 means the column is not imported, so a field index maps to combo index
        // field + 1. Required fields get " *".
        combo->addItem(QStringLiteral("（不导入）"));
        for (const ImportFields::Field &f : fields)
            combo->addItem(f.required.isEmpty() ? f.caption : f.caption + QStringLiteral(" *"));
        // fieldOf giving -1 selects "（不导入）". Giving 2 selects combo index 3, the third field.
        combo->setCurrentIndex(m_mapping.fieldOf(c) + 1);
        // The sample is the first preview row's cell, or empty when there is no preview row or
        // that cell is missing.
        const QString sample = m_preview->rowCount() > 0 && m_preview->item(0, c) ? m_preview->item(0, c)->text() : QString();
        m_mappingTable->setItem(c, 2, new QTableWidgetItem(sample));
    }
    m_filling = false;
}

// field is the combo index minus one, so -1 takes the column out of the import.
void TfrmImport::setField(int column, int field)
{
    m_mapping.setField(column, field);
    fillMapping(); // a field taken from another column shows there as "（不导入）"
}

// Opens the file again from its first row rather than reusing the preview reader. The header read
// here is only skipped; the mapping is still built on m_header.
Importer::Result TfrmImport::execute(bool dryRun)
{
    const QString kindName = ImportFields::kindName(m_mapping.kind());
    QString error;
    std::unique_ptr<TableReader> reader = TableReader::open(m_path, qMax(0, m_sheet->currentIndex()), &error);
    QStringList header;
    if (reader && !reader->next(&header))
        error = reader->error().isEmpty() ? QStringLiteral("文件中没有表头行") : reader->error();
    // On an open or header failure, the result carries only the error and no progress dialog
    // appears.
    if (!reader || !error.isEmpty()) {
        Importer::Result r;
        r.error = error;
        return r;
    }
    // Progress runs in permille, 0 to 1000, and the dialog appears only if the run takes longer
    // than 500 ms.
    QProgressDialog progress(dryRun ? QStringLiteral("正在检查%1...").arg(kindName) : QStringLiteral("正在导入%1...").arg(kindName),
                             QStringLiteral("取消"), 0, 1000, this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Without these settings, reaching 1000 would reset and hide the dialog while the result is
    // still being put together.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    Importer::Options options;
    options.policy = m_skipBad->isChecked() ? Importer::Policy::SkipBad : Importer::Policy::AllOrNothing;
    options.dryRun = dryRun;
    options.userId = Session::currentUserId();
    options.fileName = QFileInfo(m_path).fileName();
    // The callback returns false once the dialog has been cancelled, whether by the user or by the
    // probe.
    return Importer::run(*reader, m_mapping, options, [&](int permille, qint64 rows) {
        progress.setValue(permille);
        progress.setLabelText((dryRun ? QStringLiteral("正在检查%1... 已读入 %2 行") : QStringLiteral("正在导入%1... 已读入 %2 行"))
                                  .arg(kindName)
                                  .arg(rows));
        if (probe() && !probe()(permille))
            progress.cancel();
        return !progress.wasCanceled();
    });
}

// Keeps the result in m_last so that saveReport writes exactly what the tables show.
void TfrmImport::showResult(const Importer::Result &result, bool dryRun)
{
    m_last = result;
    m_refused->setRowCount(int(result.refusals.size()));
    for (int i = 0; i < result.refusals.size(); ++i) {
        m_refused->setItem(i, 0, new QTableWidgetItem(QString::number(result.refusals.at(i).line)));
        m_refused->setItem(i, 1, new QTableWidgetItem(result.refusals.at(i).reason));
    }
    m_duplicates->setRowCount(int(result.duplicates.size()));
    for (int i = 0; i < result.duplicates.size(); ++i) {
        m_duplicates->setItem(i, 0, new QTableWidgetItem(QString::number(result.duplicates.at(i).line)));
        m_duplicates->setItem(i, 1, new QTableWidgetItem(result.duplicates.at(i).reason));
    }
    // The report can be saved when there is at least one refused or duplicate row.
    m_save->setEnabled(!result.refusals.isEmpty() || !result.duplicates.isEmpty());
    // For a dry run, 100 rows read with 97 passed and 3 refused gives "读入 100 行，通过 97 行，拒绝 3 行".
    // The duplicate count is added only when it is not zero.
    if (dryRun)
        m_result->setText(QStringLiteral("检查完毕（未导入）：读入 %1 行，通过 %2 行，拒绝 %3 行")
                              .arg(result.rows).arg(result.passed).arg(result.refusals.size())
                          + (result.duplicates.isEmpty() ? QString() : QStringLiteral("，可能重复 %1 行").arg(result.duplicates.size())));
    else
        m_result->setText(result.summary());
}

// Every required field must have a column before the dry run starts. On an error the earlier
// tables stay as they were. Returns false when the run was cancelled.
bool TfrmImport::check()
{
    if (m_header.isEmpty())
        return false;
    const QStringList missing = m_mapping.missingRequired();
    if (!missing.isEmpty()) {
        Prompter::warn(this, QStringLiteral("请为必填字段选择文件中的列：%1").arg(missing.join(QStringLiteral("、"))));
        return false;
    }
    const Importer::Result r = execute(true);
    if (!r.error.isEmpty()) {
        Prompter::warn(this, QStringLiteral("无法检查：%1").arg(r.error));
        return false;
    }
    showResult(r, true);
    return !r.cancelled;
}

bool TfrmImport::runImport()
{
    if (m_header.isEmpty())
        return false;
    const QStringList missing = m_mapping.missingRequired();
    if (!missing.isEmpty()) {
        Prompter::warn(this, QStringLiteral("请为必填字段选择文件中的列：%1").arg(missing.join(QStringLiteral("、"))));
        return false;
    }
    // The mapping is remembered before the run, so it is kept even when the import then fails.
    m_mapping.remember();
    const Importer::Result r = execute(false);
    if (!r.error.isEmpty()) {
        // The engine's words stay in the log file; the user is told what happened.
        qWarning().noquote() << "import failed:" << r.error;
        // The result is still shown on failure, so any refused rows are visible. The user sees
        // only the first line of the error.
        showResult(r, false);
        Prompter::warn(this, QStringLiteral("导入没有完成，没有导入任何%1。\n%2")
                                 .arg(ImportFields::kindName(m_mapping.kind()), r.error.section(QLatin1Char('\n'), 0, 0)));
        return false;
    }
    showResult(r, false);
    if (r.imported > 0)
        Prompter::info(this, QStringLiteral("导入完成：%1。").arg(r.summary()));
    else
        Prompter::warn(this, QStringLiteral("没有导入任何%1：%2。").arg(ImportFields::kindName(m_mapping.kind()), r.summary()));
    // True only when at least one row was imported; any refusals are still listed in the tables.
    return r.imported > 0;
}

// Works from the last check or import, with m_header as the report's columns.
bool TfrmImport::saveReport()
{
    if (m_last.refusals.isEmpty() && m_last.duplicates.isEmpty())
        return false;
    const QString path = chooser()(this, true, QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return false;
    QString error;
    // The likely duplicates follow the refused rows.
    if (!Importer::saveRefusals(path, m_header, m_last.refusals + m_last.duplicates, &error)) {
        Prompter::warn(this, error);
        return false;
    }
    Prompter::info(this, QStringLiteral("拒绝报告已保存。"));
    return true;
}
