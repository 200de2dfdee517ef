/*
 * Runs the three modal database windows (backup, restore and database location), all built on one
 * shape: a path field with a browse button, where OK calls the subclass's confirm and "..." calls
 * its browse. Each confirm runs its work inside CommandRunner::run under a log text, asks through
 * Prompter, calls Backup under a wait cursor, and on success shows the done text and accepts the
 * dialog. Restore and relocate refresh the shared datasets before their result is checked. Files
 * are picked through static choosers that tests can replace, with a QFileDialog when none is set.
 */
#include "BackupWindows.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "db/Database.h"
#include "maintenance/Backup.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The backup and restore windows use this filter; the location window uses kServerFilter, which
// has the same *.wdb pattern under another caption.
const QString kBackupFilter = QStringLiteral("数据文件 (*.wdb)");
const QString kServerFilter = QStringLiteral("数据库文件 (*.wdb)");

// Function-local static that starts empty, so chooseSave shows the real dialog until
// setSaveChooser stores a function; storing an empty function brings the dialog back.
BackupWindows::FileChooser &saveChooser()
{
    static BackupWindows::FileChooser chooser;
    return chooser;
}

BackupWindows::FileChooser &openChooser()
{
    static BackupWindows::FileChooser chooser;
    return chooser;
}

// An open dialog accepts only an existing file and a save dialog any name. Returns the first
// selected path, or an empty string on cancel; callers then leave the field unchanged.
QString runDialog(QWidget *parent, bool save, const QString &title, const QString &folder, const QString &name,
                  const QString &filter)
{
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A typed name without a suffix gets .wdb, e.g. "day1" becomes "day1.wdb".
    dialog.setDefaultSuffix(QStringLiteral("wdb"));
    // The backup asks about an existing file itself, also for a typed path.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Preselects the given name inside the starting folder.
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Copies of a large database, and the server's tools, take their time: the wait cursor meanwhile.
template <typename Work>
bool withWaitCursor(Work work)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out of work, a thrown exception included, so each
    // override is matched by exactly one restore.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    return work();
}

// A path field shows the platform's separators; files are named as typed.
QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// The connection was closed and opened again: shared datasets and rights follow it.
void refreshDatasets(QWidget *parent)
{
    // Skipped when the reconnect left the database closed, since there is nothing to reload.
    if (Database::isOpen())
        CommandRunner::guarded(parent, [] { Backup::refreshAfterReconnect(); });
}

} // namespace

// The chooser is kept in a static, so it applies to every later window until it is replaced.
void BackupWindows::setSaveChooser(FileChooser chooser) { saveChooser() = std::move(chooser); }
void BackupWindows::setOpenChooser(FileChooser chooser) { openChooser() = std::move(chooser); }

QString BackupWindows::chooseSave(QWidget *parent, const QString &title, const QString &folder, const QString &name,
                                  const QString &filter)
{
    // A stored chooser takes precedence and receives the same arguments the dialog would get.
    if (saveChooser())
        return saveChooser()(parent, title, folder, name, filter);
    return runDialog(parent, true, title, folder, name, filter);
}

QString BackupWindows::chooseOpen(QWidget *parent, const QString &title, const QString &folder, const QString &name,
                                  const QString &filter)
{
    if (openChooser())
        return openChooser()(parent, title, folder, name, filter);
    return runDialog(parent, false, title, folder, name, filter);
}

void BackupWindows::openBackup(QWidget *parent)
{
    // For a server database, when the returned text names missing tools it is shown as the warning
    // and no window opens.
    if (Backup::liveIsServer()) {
        if (const QString missing = Backup::serverToolsMissing(); !missing.isEmpty()) {
            Prompter::warn(parent, missing);
            return;
        }
    }
    // Creates the backup folder one level deep, so the chooser's starting folder exists.
    AppPaths::createOneLevel(Backup::backupFolder());
    TfrmBackup window(parent);
    window.exec();
}

void BackupWindows::openRestore(QWidget *parent)
{
    if (Backup::liveIsServer()) {
        if (const QString missing = Backup::serverToolsMissing(); !missing.isEmpty()) {
            Prompter::warn(parent, missing);
            return;
        }
    }
    AppPaths::createOneLevel(Backup::backupFolder());
    TfrmRestore window(parent);
    window.exec();
}

void BackupWindows::openServerSettings(QWidget *parent)
{
    // There is no tool check here, because this window only changes which location Server.txt
    // names.
    TfrmServer window(parent);
    window.exec();
}

// The subclass's browse and confirm are reached only through the button lambdas, which run after
// construction, so the pure virtuals are never called while the base is being built.
TfrmPathDialog::TfrmPathDialog(QWidget *parent, const QString &objectName, const QString &caption,
                               const QString &label, const QString &okText)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);
    auto *text = new QLabel(label, this);
    text->setObjectName(QStringLiteral("lblPath"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edtPath"));
    text->setBuddy(m_path);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    // Just wide enough for the three dots plus 24 pixels of padding.
    m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    m_ok = new QPushButton(okText, this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));

    // The lambdas call through this, so the finished subclass's overrides run.
    connect(m_browse, &QPushButton::clicked, this, [this] { browse(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(pathRow);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(460, 150);
    // Enter in the path field presses OK.
    m_ok->setDefault(true);
}

// --- backup

QString TfrmBackup::questionText()
{
    return QStringLiteral("系统准备备份数据，如果该文件目录存在您以前\r备份的数据，系统会将您以前备份的数据覆盖，\r"
                          "建议将数据保存在新的文件目录！按[确定]继续，\r按[取消]返回！");
}

QString TfrmBackup::doneText() { return QStringLiteral("数据备份成功！"); }

TfrmBackup::TfrmBackup(QWidget *parent)
    : TfrmPathDialog(parent, QStringLiteral("frmBackup"), QStringLiteral("数据备份"),
                     QStringLiteral("请选择备份数据库的系统目录："), QStringLiteral("备份"))
{
    // The field starts at the default backup file, shown with native separators.
    pathEdit()->setText(shown(Backup::defaultBackupFile()));
}

void TfrmBackup::browse()
{
    const QString path = BackupWindows::chooseSave(this, windowTitle(), Backup::backupFolder(),
                                                   Backup::databaseFileName(), kBackupFilter);
    if (!path.isEmpty())
        pathEdit()->setText(shown(path));
}

bool TfrmBackup::runBackup()
{
    bool done = false;
    // done is set only as the last step, so declining a question, a failed backup or an exception
    // caught by the runner all leave runBackup returning false.
    CommandRunner::run(this, QStringLiteral("系统设置-数据备份-备份"), [&] {
        if (!Prompter::okCancel(this, questionText()))
            return;
        // The field shows native separators; Backup gets "/" ones.
        const QString target = QDir::fromNativeSeparators(pathEdit()->text());
        bool replace = false;
        // The overwrite question is asked here because the file dialog's own question is switched
        // off, and typed paths need it too. It is skipped when the target is the live database
        // file, and replace tells backupTo that the user agreed.
        if (!target.isEmpty() && QFileInfo::exists(target) && !Backup::isLiveDatabaseFile(target)) {
            // No is the default button, so pressing Enter keeps the existing file.
            if (!Prompter::yesNo(this, QStringLiteral("文件 %1 已存在，覆盖吗？").arg(shown(target)), Prompter::defaultTitle(),
                                 QMessageBox::No))
                return;
            replace = true;
        }
        QString error;
        // Session::today() is passed for the dated copy; on failure error holds the reason shown
        // to the user.
        if (!withWaitCursor([&] { return Backup::backupTo(target, replace, Session::today(), &error); })) {
            Prompter::warn(this, QStringLiteral("对不起，数据备份失败：%1").arg(error));
            return;
        }
        Prompter::info(this, doneText());
        done = true;
        // accept ends exec in openBackup and closes the window.
        accept();
    });
    return done;
}

// --- restore

QString TfrmRestore::questionText()
{
    return QStringLiteral("恢复以前备份数据之前，请确认您已经备份好\r当前的数据，以免对您造成不必要的损失！按\r"
                          "[确定]系统将恢复以前的备份数据，按[取消]\r返回！");
}

QString TfrmRestore::missingText() { return QStringLiteral("对不起，您要恢复的数据库文件不存在！"); }
QString TfrmRestore::doneText() { return QStringLiteral("数据恢复成功！"); }

TfrmRestore::TfrmRestore(QWidget *parent)
    : TfrmPathDialog(parent, QStringLiteral("frmRestore"), QStringLiteral("数据恢复"),
                     QStringLiteral("请选择恢复数据库文件所在的系统目录："), QStringLiteral("恢复"))
{
    pathEdit()->setText(shown(Backup::defaultBackupFile()));
}

void TfrmRestore::browse()
{
    const QString path = BackupWindows::chooseOpen(this, windowTitle(), Backup::backupFolder(),
                                                   Backup::databaseFileName(), kBackupFilter);
    if (!path.isEmpty())
        pathEdit()->setText(shown(path));
}

bool TfrmRestore::runRestore()
{
    bool done = false;
    // Same pattern as runBackup: done becomes true only after a successful restore.
    CommandRunner::run(this, QStringLiteral("系统设置-数据恢复-恢复"), [&] {
        if (!Prompter::okCancel(this, questionText()))
            return;
        const QString source = QDir::fromNativeSeparators(pathEdit()->text());
        // Checked after the confirmation. An empty path, or one that names a folder or nothing at
        // all, gets the missing-file message.
        if (source.isEmpty() || !QFileInfo(source).isFile()) {
            Prompter::warn(this, missingText());
            return;
        }
        QString error;
        const bool ok = withWaitCursor([&] { return Backup::restoreFrom(source, Session::today(), &error); });
        // Runs before the result is checked, so the datasets follow the connection whether or not
        // the restore succeeded.
        refreshDatasets(this);
        if (!ok) {
            Prompter::warn(this, QStringLiteral("对不起，%1").arg(error));
            return;
        }
        Prompter::info(this, doneText());
        done = true;
        accept();
    });
    return done;
}

// --- database location

QString TfrmServer::missingText() { return QStringLiteral("对不起，您设置的服务器中数据库文件不存在！"); }
QString TfrmServer::doneText() { return QStringLiteral("服务器设置成功！"); }

TfrmServer::TfrmServer(QWidget *parent)
    : TfrmPathDialog(parent, QStringLiteral("frmServer"), QStringLiteral("服务器设置"),
                     QStringLiteral("请选择数据库文件所在目录："), QStringLiteral("保存"))
{
    // The whole first line of Server.txt. A server location is shown through Database::describe, a
    // file path with native separators.
    m_location = ServerFile::readFirstLine(AppPaths::serverFile());
    // A server's password is not shown; saving the field unchanged keeps it.
    m_shown = Database::isServerLocation(m_location) ? Database::describe(m_location) : shown(m_location);
    pathEdit()->setText(m_shown);
}

void TfrmServer::browse()
{
    const QString current = QDir::fromNativeSeparators(pathEdit()->text());
    // A server location has no folder, so the chooser starts in the program folder; for a file it
    // starts beside the file, e.g. C:/data/x.wdb opens in C:/data.
    const QString folder = Database::isServerLocation(current) ? Session::appDir() : QFileInfo(current).absolutePath();
    const QString path = BackupWindows::chooseOpen(this, QStringLiteral("服务器数据库文件路径设置"), folder,
                                                   Backup::databaseFileName(), kServerFilter);
    if (!path.isEmpty())
        pathEdit()->setText(shown(path));
}

bool TfrmServer::runSave()
{
    bool done = false;
    CommandRunner::run(this, QStringLiteral("系统设置-服务器设置-保存"), [&] {
        const QString text = pathEdit()->text();
        // When the field is unchanged, the stored line is used, so a server password that was
        // hidden from the field is kept. A typed server location is used as typed, and anything
        // else is treated as a file path with "/" separators.
        const QString location = text == m_shown ? m_location
                                 : Database::isServerLocation(text) ? text
                                                                    : QDir::fromNativeSeparators(text);
        // Only a file location is checked for existence here; a server location goes straight to
        // relocate.
        if (!Database::isServerLocation(location) && (location.isEmpty() || !QFileInfo(location).isFile())) {
            Prompter::warn(this, missingText());
            return;
        }
        QString error;
        const bool ok = withWaitCursor([&] { return Backup::relocate(location, &error); });
        // Refreshed before the result is checked, as in runRestore.
        refreshDatasets(this);
        if (!ok) {
            Prompter::warn(this, QStringLiteral("对不起，%1").arg(error));
            return;
        }
        Prompter::info(this, doneText());
        done = true;
        accept();
    });
    return done;
}
