/*
 * Tests the rights editor TfrmRight: what it loads from tblUserRight for one user, how its code
 * boxes, flag boxes and per-page select-all boxes act on each other, and what a save writes, logs
 * and signals. Each test builds its own TestEnv, so each starts from a fresh database. Users are
 * created through UserService, while right rows are written straight into the table by grant.
 * Clicks go through clickBox, which first switches to the box's tab page so it is really visible.
 * Results are read back with RightsService::load as a map from code to flag bits.
 */
#include "OtherWorkstation.h"
#include "TestEnv.h"
#include "Prompter.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "security/CurrentRights.h"
#include "security/RightCatalogue.h"
#include "security/RightDialog.h"
#include "security/RightsNotifier.h"
#include "security/RightsService.h"
#include "security/UserService.h"
#include "session/Session.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QtTest>

namespace {

using Rights = QMap<QString, unsigned>;

// Creates an active user in department D1 whose name is the id plus a fixed suffix, read back as
// "bob名" by the header check; sys makes it a system user.
void addUser(const QString &id, bool sys = false)
{
    UserRow r;
    r.userId = id;
    r.userName = id + QStringLiteral("名");
    r.deptId = QStringLiteral("D1");
    r.duty = QStringLiteral("x");
    r.state = QStringLiteral("Yes");
    r.sys = sys;
    UserService::insertUser(r, true);
}

// Rows written straight into the table, as an older database or another program may hold them.
void grant(const QString &user, const QString &code, unsigned flags)
{
    // All five flag columns are always written, each bit converted to a database bool by the
    // dialect, so flags 0 stores a row with all five false; ident quotes the column names because
    // several are SQL keywords.
    const SqlDialect &d = Database::dialect();
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, %2, %3, %4, %5) VALUES (:u, :c, :i, :m, :d, :q, :p)")
                  .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Modify")), d.ident(QStringLiteral("Delete")),
                       d.ident(QStringLiteral("Query")), d.ident(QStringLiteral("Print"))),
              {{QStringLiteral("u"), user},
               {QStringLiteral("c"), code},
               {QStringLiteral("i"), d.toDb(bool(flags & RightFlag::Insert), ColType::Bool)},
               {QStringLiteral("m"), d.toDb(bool(flags & RightFlag::Modify), ColType::Bool)},
               {QStringLiteral("d"), d.toDb(bool(flags & RightFlag::Delete), ColType::Bool)},
               {QStringLiteral("q"), d.toDb(bool(flags & RightFlag::Query), ColType::Bool)},
               {QStringLiteral("p"), d.toDb(bool(flags & RightFlag::Print), ColType::Bool)}});
}

void clickSave(TfrmRight &dlg)
{
    // The save button is found by its object name "btnSave".
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
}

// Switches the tab widget to the page holding the box; if no page holds it, the current page
// stays.
void showPageOf(TfrmRight &dlg, QWidget *box)
{
    auto *tabs = dlg.findChild<QTabWidget *>(QStringLiteral("pgcRights"));
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(box))
            tabs->setCurrentIndex(i);
}

// Clicks a box the way a user does (it must be visible on its page).
void clickBox(TfrmRight &dlg, QCheckBox *box)
{
    QVERIFY(box);
    showPageOf(dlg, box);
    QVERIFY(box->isVisible());
    // The click lands six pixels from the left edge at half height, on the end of the box where
    // the indicator is drawn, rather than at the box's centre.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Counts log rows whose operate text equals the given line exactly.
int logCount(const QString &line)
{
    return Sql::scalar(QStringLiteral("SELECT count(*) FROM tblLog WHERE Operate = :o"), {{QStringLiteral("o"), line}}).toInt();
}

// The log line each save of the dialog is expected to write.
const QString saveLog = QStringLiteral("系统设置-用户管理-权限分配-保存");

} // namespace

// No init or cleanup slots: each case creates its own environment, and some also create a
// prompter, as locals.
class TestRightDialog : public QObject
{
    Q_OBJECT
private slots:
    void showsHeaderAndStoredRights();
    void referenceListsShowTheirOwnFlags();
    void hiddenBoxes();
    void code502LostOnSave();
    void codeWithoutFlagsStoresAllNo();
    void untickingCodeUnticksItsFlags();
    void selectAllPerPage_data();
    void selectAllPerPage();
    void ownRightsApplyAtOnce();
    void administratorUnchanged();
    void failedSaveKeepsOldRights();
    void savedElsewhereMeanwhile_data();
    void savedElsewhereMeanwhile();
};

void TestRightDialog::showsHeaderAndStoredRights()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    // Code 101 is granted with no flags, which still ticks its code box.
    grant(QStringLiteral("bob"), QStringLiteral("101"), 0);
    grant(QStringLiteral("bob"), QStringLiteral("301"), RightFlag::Insert | RightFlag::Print);
    grant(QStringLiteral("bob"), QStringLiteral("306"), RightFlag::Query);
    TfrmRight dlg(QStringLiteral("bob"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("权限分配"));
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("edtUserID"))->text(), QStringLiteral("bob"));
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("edtUserName"))->text(), QStringLiteral("bob名"));
    QVERIFY(dlg.codeBox(QStringLiteral("101"))->isChecked());
    QVERIFY(!dlg.codeBox(QStringLiteral("102"))->isChecked());
    QVERIFY(dlg.flagBox(QStringLiteral("301"), RightFlag::Insert)->isChecked());
    QVERIFY(!dlg.flagBox(QStringLiteral("301"), RightFlag::Modify)->isChecked());
    QVERIFY(dlg.flagBox(QStringLiteral("301"), RightFlag::Print)->isChecked());
    QVERIFY(dlg.flagBox(QStringLiteral("306"), RightFlag::Query)->isChecked());
    // flagBox returns nullptr for a flag a code does not offer: 306 has no Insert, 201 no Modify,
    // and 101 has no flags at all.
    QCOMPARE(dlg.flagBox(QStringLiteral("306"), RightFlag::Insert), nullptr);
    QCOMPARE(dlg.flagBox(QStringLiteral("201"), RightFlag::Modify), nullptr);
    QCOMPARE(dlg.flagBox(QStringLiteral("101"), RightFlag::Insert), nullptr);
    // With nothing clicked, chosenRights reproduces exactly what load returns.
    QCOMPARE(dlg.chosenRights(), RightsService::load(QStringLiteral("bob")));
}

void TestRightDialog::referenceListsShowTheirOwnFlags()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    grant(QStringLiteral("bob"), QStringLiteral("201"), RightFlag::Insert);
    grant(QStringLiteral("bob"), QStringLiteral("202"), RightFlag::Delete);
    grant(QStringLiteral("bob"), QStringLiteral("203"), RightFlag::Insert | RightFlag::Delete);
    TfrmRight dlg(QStringLiteral("bob"));
    // Expected Insert and Delete ticks per list code; 204 has no row, so both of its boxes stay
    // unticked.
    const QList<QPair<QString, QPair<bool, bool>>> expected = {
        {QStringLiteral("201"), {true, false}}, {QStringLiteral("202"), {false, true}},
        {QStringLiteral("203"), {true, true}},  {QStringLiteral("204"), {false, false}}};
    for (const auto &e : expected) {
        QCOMPARE(dlg.flagBox(e.first, RightFlag::Insert)->isChecked(), e.second.first);
        QCOMPARE(dlg.flagBox(e.first, RightFlag::Delete)->isChecked(), e.second.second);
    }
    // A flag box's accessible name joins the list's label and the flag's label with a space.
    QCOMPARE(dlg.flagBox(QStringLiteral("202"), RightFlag::Delete)->accessibleName(), QStringLiteral("地区设置 删除"));
}

void TestRightDialog::hiddenBoxes()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    // 414 is granted even though its box is hidden in the editor.
    grant(QStringLiteral("bob"), QStringLiteral("414"), 0);
    TfrmRight dlg(QStringLiteral("bob"));
    dlg.show();
    auto *tabs = dlg.findChild<QTabWidget *>(QStringLiteral("pgcRights"));
    QStringList pages;
    for (int i = 0; i < tabs->count(); ++i)
        pages << tabs->tabText(i);
    // Tab titles follow the catalogue's page order.
    QCOMPARE(pages, RightCatalogue::pages());
    for (const RightEntry &e : RightCatalogue::entries()) {
        showPageOf(dlg, dlg.codeBox(e.code));
        // Each code box is visible exactly when the catalogue marks it shownInEditor, and only
        // shown boxes have their label checked.
        QCOMPARE(dlg.codeBox(e.code)->isVisible(), e.shownInEditor);
        if (e.shownInEditor)
            QCOMPARE(dlg.codeBox(e.code)->text(), e.label);
    }
    // 414's box is hidden but loaded and saved like the others.
    dlg.codeBox(QStringLiteral("414"))->setChecked(true);
    // Ticking the hidden box in code puts 414 into chosenRights.
    QVERIFY(dlg.chosenRights().contains(QStringLiteral("414")));
}

void TestRightDialog::code502LostOnSave()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    grant(QStringLiteral("bob"), QStringLiteral("502"), 0);
    grant(QStringLiteral("bob"), QStringLiteral("501"), 0);
    TfrmRight dlg(QStringLiteral("bob"));
    // A stored 502 row still loads unticked.
    QVERIFY(!dlg.codeBox(QStringLiteral("502"))->isChecked());
    // Even when ticked (through "全部选择") it is not written.
    dlg.show();
    // Select-all on page 4 ticks every code on that page, 502 included.
    clickBox(dlg, dlg.selectAllBox(4));
    QVERIFY(dlg.codeBox(QStringLiteral("502"))->isChecked());
    clickSave(dlg);
    // After the save, load returns only 501 and 503; the ticked 502 is not written and the stored
    // 502 row is gone.
    QCOMPARE(RightsService::load(QStringLiteral("bob")).keys(), (QStringList{"501", "503"}));
    // One save writes exactly one log line.
    QCOMPARE(logCount(saveLog), 1);
}

void TestRightDialog::codeWithoutFlagsStoresAllNo()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    TfrmRight dlg(QStringLiteral("bob"));
    dlg.show();
    // 301 is ticked alone, 306 with Print, and 201 with Delete.
    clickBox(dlg, dlg.codeBox(QStringLiteral("301")));
    clickBox(dlg, dlg.codeBox(QStringLiteral("306")));
    clickBox(dlg, dlg.flagBox(QStringLiteral("306"), RightFlag::Print));
    clickBox(dlg, dlg.codeBox(QStringLiteral("201")));
    clickBox(dlg, dlg.flagBox(QStringLiteral("201"), RightFlag::Delete));
    clickSave(dlg);
    // A ticked code with no flags is stored with value 0.
    QCOMPARE(RightsService::load(QStringLiteral("bob")),
             (Rights{{"201", RightFlag::Delete}, {"301", 0u}, {"306", RightFlag::Print}}));
    // Saving leaves the dialog open.
    QVERIFY(dlg.isVisible());
    // The customer list opens for such a user, but none of its five commands.
    Session::setCurrentUserId(QStringLiteral("bob"));
    CurrentRights::instance().refresh();
    // Holding code 301 is separate from its flags, none of which is set.
    QVERIFY(CurrentRights::instance().holds(QStringLiteral("301")));
    for (RightFlag::Flag f : {RightFlag::Insert, RightFlag::Modify, RightFlag::Delete, RightFlag::Query, RightFlag::Print})
        QVERIFY(!CurrentRights::instance().hasFlag(QStringLiteral("301"), f));
}

void TestRightDialog::untickingCodeUnticksItsFlags()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    grant(QStringLiteral("bob"), QStringLiteral("305"), RightFlag::All);
    grant(QStringLiteral("bob"), QStringLiteral("202"), RightFlag::Insert | RightFlag::Delete);
    grant(QStringLiteral("bob"), QStringLiteral("401"), 0);
    TfrmRight dlg(QStringLiteral("bob"));
    dlg.show();
    QCheckBox *plan = dlg.codeBox(QStringLiteral("305"));
    // Unticking and then reticking 305 clears all five of its flags, so reticking does not bring
    // them back.
    clickBox(dlg, plan);
    QVERIFY(!plan->isChecked());
    clickBox(dlg, plan);
    QVERIFY(plan->isChecked());
    for (RightFlag::Flag f : {RightFlag::Insert, RightFlag::Modify, RightFlag::Delete, RightFlag::Query, RightFlag::Print})
        QVERIFY(!dlg.flagBox(QStringLiteral("305"), f)->isChecked());
    // Ticking a flag alone leaves its code box as it is.
    clickBox(dlg, dlg.codeBox(QStringLiteral("202")));
    clickBox(dlg, dlg.flagBox(QStringLiteral("202"), RightFlag::Insert));
    QVERIFY(!dlg.codeBox(QStringLiteral("202"))->isChecked());
    clickSave(dlg);
    // Only ticked codes are stored: 305 with no flags and 401 as granted, while 202 is left out
    // even though its Insert box is ticked.
    QCOMPARE(RightsService::load(QStringLiteral("bob")), (Rights{{"305", 0u}, {"401", 0u}}));
}

void TestRightDialog::selectAllPerPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("withFlags");
    // Per page index, a sample of the page's codes and whether select-all also ticks their flags.
    QTest::newRow("系统设置") << 0 << QStringList{"101", "102", "103", "104", "105", "106", "107", "108"} << false;
    QTest::newRow("基础资料") << 1 << QStringList{"201", "206", "207", "212"} << true;
    QTest::newRow("客户业务管理") << 2 << QStringList{"301", "305", "306", "307"} << true;
    QTest::newRow("图表分析") << 3 << QStringList{"401", "412", "413", "414"} << false;
    QTest::newRow("工具") << 4 << QStringList{"501", "502", "503"} << false;
}

void TestRightDialog::selectAllPerPage()
{
    QFETCH(int, page);
    QFETCH(QStringList, codes);
    QFETCH(bool, withFlags);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    TfrmRight dlg(QStringLiteral("bob"));
    dlg.show();
    const QString pageName = RightCatalogue::pages().at(page);
    // The first click on the select-all box ticks it, the second unticks it.
    for (bool state : {true, false}) {
        clickBox(dlg, dlg.selectAllBox(page));
        for (const RightEntry &e : RightCatalogue::entries()) {
            const bool onPage = e.page == pageName;
            // Only code boxes on the chosen page follow the state; the user starts with no rights,
            // so every other box stays unticked.
            QCOMPARE(dlg.codeBox(e.code)->isChecked(), onPage && state);
            // Flag boxes follow only on pages whose row sets withFlags.
            for (unsigned f : {RightFlag::Insert, RightFlag::Modify, RightFlag::Delete, RightFlag::Query, RightFlag::Print})
                if (QCheckBox *fb = dlg.flagBox(e.code, f))
                    QCOMPARE(fb->isChecked(), onPage && state && withFlags);
        }
        for (const QString &c : codes)
            QVERIFY(RightCatalogue::find(c)->page == pageName);
    }
}

void TestRightDialog::ownRightsApplyAtOnce()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    Session::setCurrentUserId(QStringLiteral("bob"));
    CurrentRights::instance().refresh();
    // The spy counts emissions of the rights-changed signal caused by the save below.
    QSignalSpy spy(RightsNotifier::instance(), &RightsNotifier::changed);
    TfrmRight dlg(QStringLiteral("bob"));
    dlg.show();
    // The editor box "客户来源分析" is code 405, which enables the command "客户状态分析".
    QCheckBox *box = dlg.codeBox(QStringLiteral("405"));
    QCOMPARE(box->text(), QStringLiteral("客户来源分析"));
    clickBox(dlg, box);
    clickBox(dlg, dlg.codeBox(QStringLiteral("412")));
    clickSave(dlg);
    // One save emits the signal exactly once.
    QCOMPARE(spy.count(), 1);
    // A command counts as enabled when the catalogue maps it to a code that the current user
    // holds; an unmapped command maps to an empty code.
    auto commandEnabled = [](const QString &command) {
        const QString code = RightCatalogue::codeForCommand(command);
        return !code.isEmpty() && CurrentRights::instance().holds(code);
    };
    QVERIFY(commandEnabled(QStringLiteral("客户状态分析")));
    // Code 405 does not enable the command that shares its box's label.
    QVERIFY(!commandEnabled(QStringLiteral("客户来源分析")));
    // 412 enables nothing; "业务员绩效排行榜" needs 413.
    QVERIFY(!commandEnabled(QStringLiteral("业务员绩效排行榜")));
    clickBox(dlg, dlg.codeBox(QStringLiteral("413")));
    clickSave(dlg);
    // After ticking 413 and saving again, the command is enabled without reopening anything.
    QVERIFY(commandEnabled(QStringLiteral("业务员绩效排行榜")));
}

void TestRightDialog::administratorUnchanged()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // boss is a system user with rights already stored.
    addUser(QStringLiteral("boss"), true);
    grant(QStringLiteral("boss"), QStringLiteral("502"), 0);
    grant(QStringLiteral("boss"), QStringLiteral("301"), RightFlag::Query);
    ScriptedPrompter prompter;
    for (const QString &admin : {QStringLiteral("Admin"), QStringLiteral("boss")}) {
        const Rights before = RightsService::load(admin);
        TfrmRight dlg(admin);
        dlg.show();
        // Each of the five pages' select-all boxes is clicked and, if it ended ticked, clicked
        // again, so every page ends unticked.
        for (int page = 0; page < 5; ++page) {
            clickBox(dlg, dlg.selectAllBox(page));
            if (dlg.selectAllBox(page)->isChecked())
                clickBox(dlg, dlg.selectAllBox(page));
        }
        // For these users every box ends unticked, so nothing is chosen.
        QVERIFY(dlg.chosenRights().isEmpty());
        clickSave(dlg);
        // Saving an empty choice for a system user leaves its stored rights as they were.
        QCOMPARE(RightsService::load(admin), before);
    }
    // No prompts appear, and each of the two users' saves writes one log line.
    QVERIFY(prompter.texts().isEmpty());
    QCOMPARE(logCount(saveLog), 2);
}

void TestRightDialog::failedSaveKeepsOldRights()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    grant(QStringLiteral("bob"), QStringLiteral("101"), 0);
    grant(QStringLiteral("bob"), QStringLiteral("302"), RightFlag::All);
    const Rights before = RightsService::load(QStringLiteral("bob"));
    // A database that refuses right 305 after 101-304 went in.
    QSqlQuery q(Database::connection());
    // The trigger uses SQLite syntax and aborts any insert of right 305 with the text "refused
    // 305".
    QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER refuse305 BEFORE INSERT ON tblUserRight "
                                   "WHEN NEW.RightID = '305' BEGIN SELECT RAISE(ABORT, 'refused 305'); END")),
             qPrintable(q.lastError().text()));
    ScriptedPrompter prompter;
    TfrmRight dlg(QStringLiteral("bob"));
    dlg.show();
    clickBox(dlg, dlg.selectAllBox(0));
    // Page 2's select-all ticks 305, so the save must reach the refused row.
    clickBox(dlg, dlg.selectAllBox(2));
    clickSave(dlg);
    // A single critical message carries the database's error text.
    QCOMPARE(prompter.messages().size(), 1);
    QCOMPARE(prompter.messages().first().icon, QMessageBox::Critical);
    QVERIFY(prompter.lastText().contains(QStringLiteral("refused 305")));
    // Stored rights equal those read before, so the rows written ahead of 305 are not kept, and
    // the dialog stays open.
    QCOMPARE(RightsService::load(QStringLiteral("bob")), before);
    QVERIFY(dlg.isVisible());
}

// Another administrator saves the same user's rights while the editor is open: the save is
// refused rather than undoing theirs, the ticks stay, and reading again merges the two.
void TestRightDialog::savedElsewhereMeanwhile_data()
{
    QTest::addColumn<bool>("reload");
    QTest::newRow("read again") << true;
    QTest::newRow("not read again") << false;
}

void TestRightDialog::savedElsewhereMeanwhile()
{
    QFETCH(bool, reload);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    addUser(QStringLiteral("bob"));
    grant(QStringLiteral("bob"), QStringLiteral("301"), RightFlag::Insert);
    ScriptedPrompter prompter;
    TfrmRight dlg(QStringLiteral("bob"));
    dlg.show();
    // The local change, made before the other connection writes: tick 306.
    clickBox(dlg, dlg.codeBox(QStringLiteral("306")));
    OtherWorkstation other;
    // A second connection sets Print on 301 and adds a 101 row while the dialog is open.
    other.exec(QStringLiteral("UPDATE tblUserRight SET Print = ? WHERE UserID = 'bob' AND RightID = '301'"),
               {Database::dialect().toDb(true, ColType::Bool)});
    other.exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES ('bob', '101')"));
    // What the other connection leaves stored: 101 with no flags, and 301 with Insert and Print.
    const Rights theirs{{QStringLiteral("101"), 0u}, {QStringLiteral("301"), RightFlag::Insert | RightFlag::Print}};

    // The queued answer decides whether the dialog reads the rights again after refusing the save.
    prompter.answer(reload ? QMessageBox::Yes : QMessageBox::No);
    clickSave(dlg);
    // One message, starting with the concurrent-change text, and the other connection's rows stay
    // stored.
    QCOMPARE(prompter.messages().size(), 1);
    QVERIFY2(prompter.lastText().startsWith(QStringLiteral("该记录已被其他用户修改，请刷新后再修改。")),
             qPrintable(prompter.lastText()));
    QCOMPARE(RightsService::load(QStringLiteral("bob")), theirs);
    // The local 306 tick survives either way; 101 and Print on 301 appear only when the rights
    // were read again.
    QVERIFY(dlg.codeBox(QStringLiteral("306"))->isChecked());
    QCOMPARE(dlg.codeBox(QStringLiteral("101"))->isChecked(), reload);
    QCOMPARE(dlg.flagBox(QStringLiteral("301"), RightFlag::Print)->isChecked(), reload);
    QVERIFY(dlg.flagBox(QStringLiteral("301"), RightFlag::Insert)->isChecked());
    if (!reload)
        return;
    prompter.clear();
    // The second save after reading again succeeds and stores both sides: the other connection's
    // rows plus 306 with no flags.
    clickSave(dlg);
    QVERIFY2(prompter.messages().isEmpty(), qPrintable(prompter.texts().join(u'|')));
    Rights both = theirs;
    both.insert(QStringLiteral("306"), 0u);
    QCOMPARE(RightsService::load(QStringLiteral("bob")), both);
}

// QTEST_MAIN creates the application object and runs every private slot as a test case.
QTEST_MAIN(TestRightDialog)
#include "tst_rightdialog.moc"
