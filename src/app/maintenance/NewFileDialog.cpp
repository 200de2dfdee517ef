/*
 * Implements the dialog that creates empty files of a chosen type in the folder picked by its
 * FolderPicker. The folder given to the constructor is set on the picker with signals blocked.
 * createFile validates the name, then the type, then builds the path and asks FileArea to create
 * the file. Each refusal warns and returns focus to the field at fault. On success only the
 * picker's list is refreshed, so the dialog stays open for more files.
 */
#include "NewFileDialog.h"
#include "FolderPicker.h"

#include "Prompter.h"
#include "maintenance/FileArea.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

TfrmNewFile::TfrmNewFile(const QString &folder, QWidget *parent)
    : QDialog(parent)
    , m_name(new QLineEdit(this))
    , m_types(new QListWidget(this))
    , m_picker(new FolderPicker(QStringLiteral("请选择文件目录："), this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
    , m_new(new QPushButton(QStringLiteral("新建..."), this))
{
    setObjectName(QStringLiteral("frmNewFile"));
    setWindowTitle(QStringLiteral("新建文件"));
    // TfrmTools creates this dialog on its stack and runs exec(), so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto *nameLabel = new QLabel(QStringLiteral("文 件 名："), this);
    nameLabel->setBuddy(m_name);
    auto *typeLabel = new QLabel(QStringLiteral("文件类型："), this);
    typeLabel->setBuddy(m_types);
    m_types->addItems({QStringLiteral("文本文件（*.Txt）"), QStringLiteral("Microsoft Word文档（*.doc)"),
                       QStringLiteral("Microsoft Excel文件（*.xls）")});
    // No type is preselected, so createFile can demand an explicit choice.
    m_types->setCurrentRow(-1);
    // The height allows exactly three rows plus both frame edges and 4 px. For example, rows of 20
    // px and a 1 px frame give 60 + 2 + 4 = 66.
    m_types->setMaximumHeight(m_types->sizeHintForRow(0) * 3 + 2 * m_types->frameWidth() + 4);

    auto *form = new QGridLayout;
    form->addWidget(nameLabel, 0, 0);
    form->addWidget(m_name, 0, 1);
    form->addWidget(typeLabel, 1, 0, Qt::AlignTop);
    form->addWidget(m_types, 1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_picker, 1);
    layout->addLayout(buttons);

    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &TfrmNewFile::createFile);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_new, &QPushButton::clicked, this, &TfrmNewFile::startNewName);
    // The tools window's browser follows the folder chosen here.
    connect(m_picker, &FolderPicker::folderChanged, &FileArea::instance(), &FileArea::pointAt);

    {
        // Blocks the picker's folderChanged for the opening folder, so it is not passed on to
        // FileArea::pointAt. Later changes are passed on.
        const QSignalBlocker block(m_picker);
        m_picker->setFolder(folder);
    }
    resize(640, 460);
    m_name->setFocus();
}

QString TfrmNewFile::folder() const { return m_picker->folder(); }
void TfrmNewFile::setFolder(const QString &folder) { m_picker->setFolder(folder); }

void TfrmNewFile::startNewName()
{
    m_name->clear();
    m_name->setFocus();
}

void TfrmNewFile::createFile()
{
    // The name is passed exactly as typed.
    const QString name = m_name->text();
    switch (FileArea::checkNewName(name)) {
    case FileArea::NameCheck::Empty:
        Prompter::warn(this, QStringLiteral("请输入需要创建的文件名称！"));
        m_name->setFocus();
        return;
    case FileArea::NameCheck::Invalid:
        Prompter::warn(this, QStringLiteral("文件名称不能含有“\\”、“/”或控制字符，也不能是“.”或“..”！"));
        m_name->setFocus();
        return;
    case FileArea::NameCheck::Ok:
        break;
    }
    const int type = m_types->currentRow();
    // Both checks are needed because a current row can remain after its selection is cleared.
    if (type < 0 || !m_types->currentItem()->isSelected()) {
        Prompter::warn(this, QStringLiteral("请选择需要创建的文件的类型！"));
        m_types->setFocus();
        return;
    }
    // The order matches the rows added to m_types, so row 1 yields a Word extension.
    static const FileArea::FileType types[] = {FileArea::FileType::Text, FileArea::FileType::Word, FileArea::FileType::Excel};
    // The extension is always appended, so a name typed with its own extension gets a second one.
    const QString path = folder() + QLatin1Char('/') + name + FileArea::extension(types[type]);
    QString error;
    switch (FileArea::createEmptyFile(path, &error)) {
    // An existing file is never replaced. The user is sent back to the name field.
    case FileArea::CreateResult::Exists:
        Prompter::warn(this, QStringLiteral("该文件已存在，请输入其他文件名称！"));
        m_name->setFocus();
        return;
    case FileArea::CreateResult::Failed:
        // The message names only the file name, plus the error text FileArea filled in.
        Prompter::error(this, QStringLiteral("无法创建文件“%1”：%2").arg(QFileInfo(path).fileName(), error));
        return;
    case FileArea::CreateResult::Created:
        break;
    }
    // A success leaves the name in place; "新建..." clears it for the next file.
    m_picker->refresh();
}
