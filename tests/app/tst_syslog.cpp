/*
 * Tests the system log dialog TfrmSysLog. Each test gets a fresh TestEnv, three dated log lines
 * and a shown dialog, then checks the grid, the clear, save and close buttons, and what each
 * writes back to the log. Saving goes through the dialog's replaceable chooseFile callback, so no
 * real file dialog opens. The tests read back the messages recorded by ScriptedPrompter to check
 * that none or exactly one appeared.
 */
#include "TestEnv.h"
#include "Prompter.h"
#include "db/Sql.h"
#include "log/ActionLog.h"
#include "log/IniFile.h"
#include "log/LogModel.h"
#include "log/LogService.h"
#include "log/SysLogDialog.h"
#include "session/AppPaths.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Matches the caption exactly, spaces included, so the close button must be looked up as " 关 闭".
// Returns nullptr when no button has that text.
QPushButton *button(QWidget *w, const QString &caption)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Collects the operate text of every entry in LogService order. Tests compare its size and last
// element with the three lines from init plus the line the tested command wrote.
QStringList operates()
{
    QStringList out;
    for (const LogEntry &e : LogService::entries())
        out << e.operate;
    return out;
}

// Expected log text of the save command. Tests check it is the last entry whether the save
// succeeded, was cancelled or failed.
const QString saveLine = QStringLiteral("系统设置-系统日志-保存日志");
const QString clearLine = QStringLiteral("系统设置-系统日志-清空日志");

} // namespace

class TestSysLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsTheLog();
    void clearEmptiesGridAndTable();
    void saveExportsToChosenFile();
    void cancelledSaveOnlyLogs();
    void failedExportIsReported();
    void closeButtonCloses();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<TfrmSysLog> m_dlg;
};

// The dialog is built after the three writes, so its first showing reads three rows. Each test
// relies on this starting count of 3.
void TestSysLog::init()
{
    m_env = std::make_unique<TestEnv>();
    QXR_REQUIRE_ENV(*m_env);
    m_prompter = std::make_unique<ScriptedPrompter>();
    ActionLog::write(QStringLiteral("2004-3-5 9:05:03"), QStringLiteral("客户业务管理-客户资料"));
    ActionLog::write(QStringLiteral("2004-3-5 9:05:10"), QStringLiteral("客户业务管理-客户资料-新增"));
    ActionLog::write(QStringLiteral("2004-3-5 9:06:00"), QStringLiteral("系统设置-系统日志"));
    m_dlg = std::make_unique<TfrmSysLog>();
    m_dlg->show();
}

// Resets in reverse order of init, so the dialog goes before the prompter and environment it ran
// against.
void TestSysLog::cleanup()
{
    m_dlg.reset();
    m_prompter.reset();
    m_env.reset();
}

void TestSysLog::showsTheLog()
{
    QCOMPARE(m_dlg->objectName(), QStringLiteral("frmSysLog"));
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("系统日志"));
    QVERIFY(m_dlg->isModal());
    QLabel *label = m_dlg->findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("系统操作记录："));
    QTableView *grid = m_dlg->findChild<QTableView *>();
    QVERIFY(grid);
    QCOMPARE(label->buddy(), grid);
    QCOMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(grid->model()->index(2, 3).data().toString(), QStringLiteral("系统设置-系统日志"));
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("2004-3-5 9:05:03"));
    // Lines written in init show Admin as their operator.
    QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("Admin"));
    const QStringList headers{"日志编号", "操作时间", "操作员", "操作内容"};
    for (int c = 0; c < headers.size(); ++c)
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const QString &caption : {QStringLiteral("保存日志"), QStringLiteral("清空日志"), QStringLiteral(" 关 闭")})
        QVERIFY2(button(m_dlg.get(), caption), qPrintable(caption));

    // A second showing reads the log again.
    m_dlg->hide();
    // The one-argument write adds a fourth line. The same grid pointer then reports 4 rows after
    // the dialog is shown again, so showing refills the model.
    ActionLog::write(QStringLiteral("系统设置-系统日志"));
    m_dlg->show();
    QCOMPARE(grid->model()->rowCount(), 4);
}

void TestSysLog::clearEmptiesGridAndTable()
{
    QTest::mouseClick(button(m_dlg.get(), QStringLiteral("清空日志")), Qt::LeftButton);
    QCOMPARE(m_dlg->grid()->model()->rowCount(), 0);
    // A count of zero means that any line the clear command logs for itself is gone as well.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblLog")).toInt(), 0);
    QVERIFY(m_prompter->messages().isEmpty());

    // Clearing the empty log again: its own line goes too.
    QTest::mouseClick(button(m_dlg.get(), QStringLiteral("清空日志")), Qt::LeftButton);
    QCOMPARE(m_dlg->grid()->model()->rowCount(), 0);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblLog")).toInt(), 0);
}

void TestSysLog::saveExportsToChosenFile()
{
    // The Log folder is made again when someone removed it.
    const QString logDir = AppPaths::logDir();
    // Removes the log folder, so the click must make it again before offering it to chooseFile.
    QVERIFY(QDir(logDir).removeRecursively());
    const QString path = logDir + QStringLiteral("mylog.ini");
    QString offeredDir;
    bool folderExisted = false;
    // The stub records the folder it was offered and whether that folder existed at that moment,
    // then answers with a file inside it.
    m_dlg->chooseFile = [&](QWidget *, const QString &dir) {
        offeredDir = dir;
        folderExisted = QFileInfo(dir).isDir();
        return path;
    };

    QTest::mouseClick(button(m_dlg.get(), QStringLiteral("保存日志")), Qt::LeftButton);

    QVERIFY(m_prompter->messages().isEmpty());
    // The offered folder ends in a slash, matching how path was built from logDir at the top.
    QCOMPARE(offeredDir, m_env->appDir() + QStringLiteral("Log/"));
    QVERIFY(folderExisted);
    const QList<LogEntry> log = LogService::entries();
    // The 3 init lines plus the save line give 4. The export below also holds 4 keys, so the save
    // line is logged before the file is written.
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.last().operate, saveLine);
    // The grid was read again, and the export holds every entry including the save command's own.
    QCOMPARE(m_dlg->grid()->model()->rowCount(), 4);
    IniFile ini;
    QVERIFY(ini.load(path));
    QCOMPARE(ini.keys(QStringLiteral("LogFile")).size(), 4);
    // Each key in section LogFile is an entry's logId, and its value must equal
    // LogService::exportValue for that entry.
    for (const LogEntry &e : log)
        QCOMPARE(ini.value(QStringLiteral("LogFile"), QString::number(e.logId)), LogService::exportValue(e));
}

// An empty string from chooseFile acts as a cancel. The stub is asked once, no message appears and
// no file lands in the log folder, yet the save line is still logged.
void TestSysLog::cancelledSaveOnlyLogs()
{
    int asked = 0;
    m_dlg->chooseFile = [&](QWidget *, const QString &) {
        ++asked;
        return QString();
    };
    QTest::mouseClick(button(m_dlg.get(), QStringLiteral("保存日志")), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(operates().size(), 4);
    QCOMPARE(operates().last(), saveLine);
    QVERIFY(QDir(AppPaths::logDir()).entryList(QDir::Files).isEmpty());
}

void TestSysLog::failedExportIsReported()
{
    // The path lies under folders that do not exist, so the export fails. The result is one
    // Critical message titled 系统提示 that names the path, no file, and the save line still logged.
    const QString path = m_env->appDir() + QStringLiteral("no/such/folder/log.ini");
    m_dlg->chooseFile = [&](QWidget *, const QString &) { return path; };
    QTest::mouseClick(button(m_dlg.get(), QStringLiteral("保存日志")), Qt::LeftButton);
    QCOMPARE(m_prompter->messages().size(), 1);
    QCOMPARE(m_prompter->messages().first().icon, QMessageBox::Critical);
    QCOMPARE(m_prompter->messages().first().title, QStringLiteral("系统提示"));
    QVERIFY2(m_prompter->lastText().contains(path), qPrintable(m_prompter->lastText()));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(operates().last(), saveLine);
}

void TestSysLog::closeButtonCloses()
{
    QVERIFY(m_dlg->isVisible());
    QTest::mouseClick(button(m_dlg.get(), QStringLiteral(" 关 闭")), Qt::LeftButton);
    QVERIFY(!m_dlg->isVisible());
    // Still only the 3 lines from init.
    QCOMPARE(operates().size(), 3); // closing writes no line
}

QTEST_MAIN(TestSysLog)
#include "tst_syslog.moc"
