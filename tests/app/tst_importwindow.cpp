// QXR_BOTH_ENGINES
#include "TestEnv.h"

#include "Prompter.h"
#include "db/Sql.h"
#include "importing/ImportWindow.h"
#include "importing/TableReader.h"
#include "main/MainWindow.h"
#include "session/Session.h"
#include "security/CurrentRights.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Returns the path so a caller can write a file and pass its name on in the same expression.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Builds a semicolon-separated sheet of `good` valid rows, plus one row whose date doesn't exist
// when withBad is set. Codes are padded to four digits and days cycle through 1..28; for example,
// i = 29 gives "W0029;窗口客户0029;V1;O1;L1;S1;2025-1-2", since 1 + 29 % 28 = 2.
QByteArray customers(int good, bool withBad)
{
    // Headers as a user's own sheet has them: one the window cannot place ("编号") and a caption.
    QByteArray out = "编号;客户名称;行业类别;客户来源;客户级别;客户状态;建档日期\n";
    for (int i = 0; i < good; ++i)
        out += QStringLiteral("W%1;窗口客户%1;V1;O1;L1;S1;2025-1-%2\n").arg(i, 4, 10, QLatin1Char('0')).arg(1 + i % 28).toUtf8();
    if (withBad)
        out += "WBAD;坏日期;V1;O1;L1;S1;2025-02-30\n";
    return out;
}

// Counts every customer row; the tests expect 0 before any import.
int stored() { return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt(); }

} // namespace

class TestImportWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mappingCheckImportAndReport();
    void cancelTakesEverythingBack();
    void commandOpensTheWindow();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<QTemporaryDir> m_files;
};

void TestImportWindow::init()
{
    m_env = std::make_unique<TestEnv>();
    m_files = std::make_unique<QTemporaryDir>();
    QXR_REQUIRE_ENV(*m_env);
    // These lookup rows give the codes V1, O1, L1 and S1 something to match, so in the sample
    // sheets only the impossible date is refused.
    for (const char *sql : {"INSERT INTO tblVocation (VocationId, VocationName) VALUES ('V1', '制造业')",
                            "INSERT INTO tblCustOrigin (OriginID, OriginName) VALUES ('O1', '展会')",
                            "INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('L1', '重要')",
                            "INSERT INTO tblCustState (StateID, StateName) VALUES ('S1', '正常')"})
        Sql::exec(QString::fromUtf8(sql));
}

void TestImportWindow::cleanup()
{
    // The static hooks are cleared so a chooser or probe that captured a finished test's locals is
    // never called again.
    TfrmImport::setFileChooser({});
    TfrmImport::setProgressProbe({});
    m_env.reset();
}

void TestImportWindow::mappingCheckImportAndReport()
{
    ScriptedPrompter prompter;
    const QString path = writeFile(m_files->filePath("w.csv"), customers(3, true));
    TfrmImport w;
    QVERIFY(w.loadFile(path));
    // Three good rows plus the bad one; the header is not counted as a row.
    QCOMPARE(w.previewTable()->rowCount(), 4);
    QCOMPARE(w.previewTable()->item(0, 1)->text(), QStringLiteral("窗口客户0000"));
    QVERIFY(w.findChild<QLabel *>("lblAbout")->text().contains(QStringLiteral("分号")));

    // "编号" names no field: the check asks for the code column before reading any row.
    auto *codeCombo = qobject_cast<QComboBox *>(w.mappingTable()->cellWidget(0, 1));
    QVERIFY(codeCombo);
    QCOMPARE(codeCombo->currentIndex(), 0);
    QVERIFY(!w.check());
    QVERIFY2(prompter.lastText().contains(QStringLiteral("客户代码")), qPrintable(prompter.lastText()));
    codeCombo->setCurrentIndex(ImportFields::indexOf(ImportFields::Kind::Customers, "CustId") + 1);
    QCOMPARE(w.mapping().fieldOf(0), ImportFields::indexOf(ImportFields::Kind::Customers, "CustId"));

    QVERIFY(w.check());
    QCOMPARE(stored(), 0);
    QCOMPARE(w.refusedTable()->rowCount(), 1);
    // Rows are numbered with the header as row 1: header, W0000, W0001, W0002, then WBAD as row 5.
    QCOMPARE(w.refusedTable()->item(0, 0)->text(), QStringLiteral("5"));
    QCOMPARE(w.refusedTable()->item(0, 1)->text(), QStringLiteral("建档日期：“2025-02-30”不是有效的日期"));

    // All or nothing (the default) stores nothing; skipping the bad row stores the rest.
    QVERIFY(!w.runImport());
    QCOMPARE(stored(), 0);
    w.findChild<QRadioButton *>("rbSkipBad")->setChecked(true);
    // Cleared so lastText shows only this import's summary.
    prompter.clear();
    QVERIFY(w.runImport());
    QCOMPARE(stored(), 3);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers WHERE SUser = 'Admin'")).toInt(), 3);
    QCOMPARE(prompter.lastText(), QStringLiteral("导入完成：读入 4 行，导入 3 行，拒绝 1 行。"));

    const QString report = m_files->filePath("refused.csv");
    // The chooser returns the report path only for a save; any open request gets an empty path.
    TfrmImport::setFileChooser([&](QWidget *, bool save, const QString &) { return save ? report : QString(); });
    QVERIFY(w.saveReport());
    QFile f(report);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A report line gives the row number, the reason, then the row's own fields, starting with its
    // code.
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("5,建档日期：“2025-02-30”不是有效的日期,WBAD")));

    // The layout's mapping is remembered: the same header opens with the code in place.
    TfrmImport again;
    QVERIFY(again.loadFile(writeFile(m_files->filePath("w2.csv"), customers(1, false))));
    QCOMPARE(again.mapping().fieldOf(0), ImportFields::indexOf(ImportFields::Kind::Customers, "CustId"));

    // A new code under a stored customer's name: listed as a likely duplicate, not refused.
    QVERIFY(again.loadFile(writeFile(m_files->filePath("w3.csv"),
                                     "编号;客户名称;行业类别;客户来源;客户级别;客户状态;建档日期\nW9;窗口客户0001;V1;O1;L1;S1;2025-1-9\n")));
    QVERIFY(again.check());
    QCOMPARE(again.refusedTable()->rowCount(), 0);
    QCOMPARE(again.duplicatesTable()->rowCount(), 1);
    // Row 2 is the single data row after the header. Its name matches W0001, which was stored by
    // the earlier import.
    QCOMPARE(again.duplicatesTable()->item(0, 0)->text(), QStringLiteral("2"));
    QCOMPARE(again.duplicatesTable()->item(0, 1)->text(), QStringLiteral("可能重复：W0001 窗口客户0001（名称相同）"));
    QVERIFY2(again.resultLabel()->text().endsWith(QStringLiteral("可能重复 1 行")), qPrintable(again.resultLabel()->text()));
    QVERIFY(again.runImport());
    // Three rows from the first import plus this one; the likely duplicate is still stored.
    QCOMPARE(stored(), 4);
    // Closed and reopened so the read sees the report just written again.
    f.close();
    QVERIFY(again.saveReport());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("2,可能重复：W0001 窗口客户0001（名称相同）,W9")));
}

void TestImportWindow::cancelTakesEverythingBack()
{
    ScriptedPrompter prompter;
    // The header says "客户代码" instead of "编号", so the code column is placed from the header alone
    // and no mapping step is needed.
    const QString path = writeFile(m_files->filePath("many.csv"), customers(1000, false).replace("编号", "客户代码"));
    TfrmImport w;
    QVERIFY(w.loadFile(path));
    w.setSkipBad(true);
    int reports = 0;
    // The probe returns true on calls 1 and 2 and false on call 3, which cancels. Since nothing of
    // the 1000 rows remains stored, the rows already written are taken back.
    TfrmImport::setProgressProbe([&](int) { return ++reports < 3; });
    QVERIFY(!w.runImport());
    QVERIFY(w.lastResult().cancelled);
    QCOMPARE(stored(), 0);
    QVERIFY2(w.resultLabel()->text().contains(QStringLiteral("已取消")), qPrintable(w.resultLabel()->text()));
}

void TestImportWindow::commandOpensTheWindow()
{
    ScriptedPrompter prompter;
    CurrentRights::instance().refresh();
    TfrmMain main;
    main.refreshEnabling();
    QAction *a = main.action(QStringLiteral("Act_ImportRecords"));
    QVERIFY(a && a->isEnabled());
    QString seen;
    // runCommand opens the import window modally and blocks. The zero-delay timer runs inside that
    // modal loop, waits until the dialog is active, records its name and rejects it so runCommand
    // can return.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        seen = QApplication::activeModalWidget()->objectName();
        qobject_cast<QDialog *>(QApplication::activeModalWidget())->reject();
    });
    QVERIFY(main.runCommand(QStringLiteral("Act_ImportRecords")));
    QCOMPARE(seen, QStringLiteral("frmImport"));
    // The newest log row must hold the command's log text, so running the command is logged.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID DESC")).toString(),
             QStringLiteral("系统设置-数据导入-导入客户/联系人"));
}

QTEST_MAIN(TestImportWindow)
#include "tst_importwindow.moc"
