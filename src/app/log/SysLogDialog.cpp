/*
 * Shows the log model in a read-only grid that selects one whole row at a time, with save, clear
 * and close buttons. Every showing reloads the model. Save asks for a file through the replaceable
 * chooseFile, reloads, and exports the model's entries into that file. Clear empties the log
 * through LogService and reloads. Save and clear each run through CommandRunner with their own log
 * line, and each reload selects the first row when there is one.
 */
#include "SysLogDialog.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "log/LogModel.h"
#include "log/LogService.h"
#include "session/AppPaths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmSysLog::TfrmSysLog(QWidget *parent)
    : QDialog(parent),
      chooseFile(&TfrmSysLog::askSaveFile),
      m_model(new LogModel(this)),
      m_label(new QLabel(QStringLiteral("系统操作记录："), this)),
      m_grid(new QTableView(this)),
      m_btnSave(new QPushButton(QStringLiteral("保存日志"), this)),
      m_btnClear(new QPushButton(QStringLiteral("清空日志"), this)),
      m_btnClose(new QPushButton(QStringLiteral(" 关 闭"), this))
{
    setObjectName(QStringLiteral("frmSysLog"));
    setWindowTitle(QStringLiteral("系统日志"));
    setModal(true);
    resize(640, 440);

    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    // The vertical header is hidden, but its section size still sets the row height: the font's
    // height plus 8 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(LogModel::LogIdColumn, 72);
    m_grid->setColumnWidth(LogModel::DateTimeColumn, 150);
    m_grid->setColumnWidth(LogModel::UserColumn, 90);
    m_label->setBuddy(m_grid);
    m_grid->setAccessibleName(m_label->text());

    m_btnSave->setObjectName(QStringLiteral("spBtnSave"));
    m_btnClear->setObjectName(QStringLiteral("spBtnClear"));
    m_btnClose->setObjectName(QStringLiteral("spBtnClose"));
    // With auto-default off, none of the three buttons becomes the default button that Enter would
    // press.
    for (QPushButton *b : {m_btnSave, m_btnClear, m_btnClose})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnClear);
    buttons->addWidget(m_btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_btnSave, &QPushButton::clicked, this, &TfrmSysLog::spBtnSaveClick);
    connect(m_btnClear, &QPushButton::clicked, this, &TfrmSysLog::spBtnClearClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::close);
}

QString TfrmSysLog::mergeQuestion(const QString &path)
{
    return QStringLiteral("文件 %1 已存在。日志将合并到该文件中：相同编号的记录被替换，其他内容保留。继续吗？")
        .arg(QDir::toNativeSeparators(path));
}

QString TfrmSysLog::askSaveFile(QWidget *parent, const QString &initialDir)
{
    // The filter offers INI files only; the dialog starts in the folder the caller passes.
    QFileDialog dlg(parent, QStringLiteral("保存日志"), initialDir, QStringLiteral("ini文件(*.ini)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(QStringLiteral("ini"));
    // The proposed name is "log", and the default suffix makes a bare name such as "log" come back
    // as "log.ini".
    dlg.selectFile(QStringLiteral("log"));
    // The export merges into an existing file rather than replacing it: the question says so.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // A cancelled dialog or one with no selection gives an empty path, which the save step treats
    // as cancel.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    const QString path = dlg.selectedFiles().constFirst();
    // An existing file needs a yes to the merge question, where No is the default; declining also
    // returns an empty path.
    if (QFileInfo::exists(path) && !Prompter::yesNo(parent, mergeQuestion(path), Prompter::defaultTitle(), QMessageBox::No))
        return {};
    return path;
}

void TfrmSysLog::showEvent(QShowEvent *event)
{
    // Every showing reads the log afresh, so the line of the command that opened it is there.
    CommandRunner::guarded(this, [this] { reload(); });
    // The model is reloaded before the base showEvent runs, so the first painted grid already
    // shows the fresh rows.
    QDialog::showEvent(event);
}

void TfrmSysLog::reload()
{
    m_model->reload();
    // An empty log leaves the grid with no selection.
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
}

void TfrmSysLog::spBtnSaveClick()
{
    CommandRunner::run(this, QStringLiteral("系统设置-系统日志-保存日志"), [this] {
        const QString dir = AppPaths::logDir();
        AppPaths::createOneLevel(dir);
        // A null chooseFile gives an empty path, the same as a cancelled dialog.
        const QString path = chooseFile ? chooseFile(this, dir) : QString();
        if (path.isEmpty())
            return;
        // The reload just before the export makes the written entries the log as it stands now,
        // not as it stood when the dialog was shown.
        reload();
        // exportIni returns an error text, empty on success; only a non-empty text is reported.
        const QString error = LogService::exportIni(path, m_model->entries());
        if (!error.isEmpty())
            Prompter::error(this, QStringLiteral("日志保存失败。\n") + error);
    });
}

void TfrmSysLog::spBtnClearClick()
{
    CommandRunner::run(this, QStringLiteral("系统设置-系统日志-清空日志"), [this] {
        LogService::clear();
        // The reload shows the emptied log at once.
        reload();
    });
}
