#pragma once
#include "importing/ImportMapping.h"
#include "importing/Importer.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "导入客户/联系人" (modal): a CSV or XLSX file, its sheet, what it holds, the mapping of its
// columns to fields (proposed, editable, remembered per layout), a preview, a check without
// storing, the import with progress and cancel, and the refused rows with their reasons.
class TfrmImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmImport(QWidget *parent = nullptr);

    // The command's work after its log line: the window shown modally.
    static void open(QWidget *parent);

    // File dialogs; tests replace them. save: a file to write (the refusal report).
    using FileChooser = std::function<QString(QWidget *parent, bool save, const QString &filter)>;
    static void setFileChooser(FileChooser chooser);
    // Answers the progress dialog after each report; tests cancel through it. false = cancel.
    static void setProgressProbe(std::function<bool(int permille)> probe);

    bool loadFile(const QString &path); // false (and said) when it cannot be read
    void setKind(ImportFields::Kind kind);
    void setSkipBad(bool skipBad);
    bool check();    // "检查": false when it could not run
    bool runImport(); // "导入": true when rows were stored
    bool saveReport(); // "保存拒绝报告..."

    const ImportMapping &mapping() const { return m_mapping; }
    void setField(int column, int field); // as choosing in the mapping table does
    QTableWidget *mappingTable() const { return m_mappingTable; }
    QTableWidget *previewTable() const { return m_preview; }
    QTableWidget *refusedTable() const { return m_refused; }
    QTableWidget *duplicatesTable() const { return m_duplicates; }
    QLabel *resultLabel() const { return m_result; }
    const Importer::Result &lastResult() const { return m_last; }

private:
    void chooseFile();
    void readHeader(); // header, preview and mapping of the chosen sheet and kind
    void fillMapping();
    void showResult(const Importer::Result &result, bool dryRun);
    Importer::Result execute(bool dryRun);

    QString m_path;
    QLineEdit *m_file;
    QComboBox *m_sheet;
    QComboBox *m_kind;
    QLabel *m_about;
    QTableWidget *m_mappingTable;
    QTableWidget *m_preview;
    QRadioButton *m_skipBad;
    QRadioButton *m_allOrNothing;
    QPushButton *m_check;
    QPushButton *m_import;
    QPushButton *m_save;
    QLabel *m_result;
    QTableWidget *m_refused;
    QTableWidget *m_duplicates;
    ImportMapping m_mapping;
    QStringList m_header;
    Importer::Result m_last;
    bool m_filling = false;
};
