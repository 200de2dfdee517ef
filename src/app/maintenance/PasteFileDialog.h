#pragma once
#include <QDialog>
#include <functional>

class FolderPicker;
class QLineEdit;
class QPushButton;

// "剪切文件" / "复制文件": pastes one chosen source file into the chosen target folder, moving it
// when FileClipMode is "Cut". Never overwrites; stays open for more files.
class TfrmPasteFile : public QDialog
{
    Q_OBJECT
public:
    // Asks for the source file; returns an empty string when the user cancels.
    using SourceChooser = std::function<QString(QWidget *parent, const QString &startFolder)>;

    explicit TfrmPasteFile(const QString &folder, QWidget *parent = nullptr);

    bool isCut() const { return m_cut; }
    QString folder() const;
    void setFolder(const QString &folder);
    QString source() const;
    FolderPicker *picker() const { return m_picker; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *pasteButton() const { return m_paste; }

    // Replaces the open-file dialog (tests); an empty chooser restores it.
    static void setSourceChooser(SourceChooser chooser);

public slots:
    void chooseSource(); // "请选择源文件目录"
    void pasteFile();    // "粘贴"

private:
    bool m_cut;
    FolderPicker *m_picker;
    QLineEdit *m_source;
    QPushButton *m_choose;
    QPushButton *m_paste;
    QPushButton *m_cancel;
};
