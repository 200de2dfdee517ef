/*
 * Implements the dialog that copies or moves one source file into the folder chosen in its
 * FolderPicker. Whether it moves is fixed at construction from Session::fileClipMode, which
 * TfrmTools sets just before building the dialog. The source comes from a chooser that defaults to
 * QFileDialog but can be replaced process-wide through setSourceChooser. pasteFile hands source,
 * target folder and mode to FileArea::paste, reports the result and refreshes the picker's list.
 */
#include "PasteFileDialog.h"
#include "FolderPicker.h"

#include "Prompter.h"
#include "maintenance/FileArea.h"
#include "session/Session.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A function-local static, so every dialog shares one chooser and it exists before first use.
TfrmPasteFile::SourceChooser &chooser()
{
    static TfrmPasteFile::SourceChooser c;
    return c;
}
}

void TfrmPasteFile::setSourceChooser(SourceChooser c) { chooser() = std::move(c); }

TfrmPasteFile::TfrmPasteFile(const QString &folder, QWidget *parent)
    : QDialog(parent)
    , m_cut(Session::fileClipMode() == QLatin1String("Cut"))
    , m_picker(new FolderPicker(QStringLiteral("请选择目标文件夹："), this))
    , m_source(new QLineEdit(this))
    , m_choose(new QPushButton(QStringLiteral("请选择源文件目录"), this))
    , m_paste(new QPushButton(QStringLiteral("粘贴"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("frmPasteFile"));
    setWindowTitle(m_cut ? QStringLiteral("剪切文件") : QStringLiteral("复制文件"));

    m_source->setReadOnly(true);
    m_source->setAccessibleName(QStringLiteral("源文件"));
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(m_choose);
    sourceRow->addWidget(m_source, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_paste);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picker, 1);
    layout->addLayout(sourceRow);
    layout->addLayout(buttons);

    m_paste->setDefault(true);
    connect(m_choose, &QPushButton::clicked, this, &TfrmPasteFile::chooseSource);
    connect(m_paste, &QPushButton::clicked, this, &TfrmPasteFile::pasteFile);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_picker, &FolderPicker::folderChanged, &FileArea::instance(), &FileArea::pointAt);

    {
        // As in the new-file dialog, the opening folder is not passed on to FileArea::pointAt.
        const QSignalBlocker block(m_picker);
        m_picker->setFolder(folder);
    }
    resize(640, 460);
}

QString TfrmPasteFile::folder() const { return m_picker->folder(); }
void TfrmPasteFile::setFolder(const QString &folder) { m_picker->setFolder(folder); }
// The field shows native separators, so they are converted back for use as a path.
QString TfrmPasteFile::source() const { return QDir::fromNativeSeparators(m_source->text()); }

void TfrmPasteFile::chooseSource()
{
    // The browse starts in the target folder while no source is chosen, then in the current
    // source's folder.
    const QString start = source().isEmpty() ? folder() : QFileInfo(source()).absolutePath();
    const QString picked = chooser() ? chooser()(this, start)
                                     : QFileDialog::getOpenFileName(this, QStringLiteral("请选择源文件"), start);
    // A cancelled choice returns an empty string and keeps the previous source.
    if (!picked.isEmpty())
        m_source->setText(QDir::toNativeSeparators(picked));
}

void TfrmPasteFile::pasteFile()
{
    const QString from = source();
    if (from.isEmpty()) {
        Prompter::warn(this, QStringLiteral("请选择源文件！"));
        return;
    }
    QString error;
    switch (FileArea::paste(from, folder(), m_cut, &error)) {
    case FileArea::PasteResult::Done:
        if (m_cut)
            m_source->clear(); // it is gone from where it was
        break;
    case FileArea::PasteResult::TargetExists:
        Prompter::warn(this, QStringLiteral("目标文件夹中已有同名文件，不能粘贴！"));
        break;
    case FileArea::PasteResult::CopyFailed:
        Prompter::error(this, QStringLiteral("无法粘贴文件“%1”：%2").arg(QFileInfo(from).fileName(), error));
        break;
    case FileArea::PasteResult::SourceNotRemoved:
        // In this case the file already exists in the target, so a retry would be refused as
        // TargetExists.
        Prompter::error(this, QStringLiteral("文件已复制到目标文件夹，但无法删除源文件：%1").arg(error));
        break;
    }
    // Runs after every outcome, so the list shows any file that reached the target.
    m_picker->refresh();
}
