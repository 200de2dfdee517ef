/*
 * Drives the reference-list editor windows through their command bar, keyboard and mouse, then
 * checks database rows, prompts, focus, record-set state and log lines after each step. init gives
 * each test a fresh TestEnv and ScriptedPrompter, and cleanup drops them in reverse order.
 * editor() opens a window for a list by object name and makes it active, so focus comparisons
 * hold. The data-driven tests run once per list returned by all() and fill inputs generically from
 * the list's field descriptions through fill and fillAll. Prompts raised by the code under test
 * are captured by the prompter, and answers are queued with answer before a command that asks.
 */
#include "TestEnv.h"

#include "Prompter.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/LookupCache.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "grid/DataGrid.h"
#include "log/LogService.h"
#include "reference/ColorWindow.h"
#include "reference/ReferenceEditor.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace ReferenceLists;

namespace {

// Collects the operate text of every log entry in order, so tests can compare the tail of the log
// with the lines each command should have written.
QStringList logLines()
{
    QStringList out;
    for (const LogEntry &e : LogService::entries())
        out << e.operate;
    return out;
}

// Counts rows straight from the list's table; the table name is spliced into the SQL text rather
// than bound, so it must be a plain identifier taken from the list description.
int rowCount(const List &list)
{
    return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(list.table)).toInt();
}

// True when a row with the given code exists; the code is bound as :c while the table and code
// column come from the list.
bool stored(const List &list, const QString &code)
{
    return Sql::exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :c").arg(list.table, list.code().column),
                       {{QStringLiteral("c"), code}});
}

// Fills an input as the user would: typed text, or the first entry of a drop-down.
void fill(TfrmReferenceList &w, const Field &f, const QString &text)
{
    // The kind of widget that takes focus decides how the input is filled: a drop-down gets entry
    // 1 and needs at least two entries, and a number input always gets "6.5" whatever text is
    // passed.
    QWidget *target = w.form()->input(f.column)->focusTarget();
    if (auto *combo = qobject_cast<QComboBox *>(target)) {
        QVERIFY2(combo->count() > 1, qPrintable(f.column + QStringLiteral(" offers no entries")));
        combo->setCurrentIndex(1);
    } else if (auto *edit = qobject_cast<QLineEdit *>(target)) {
        // Clearing first makes the typed keys replace whatever the input already held, such as a
        // value left from an earlier row.
        edit->clear();
        QTest::keyClicks(edit, f.kind == InputKind::Number ? QStringLiteral("6.5") : text);
    } else {
        QFAIL("unexpected input widget");
    }
}

// Fills every field of the list in order, leaving out the index given by skip (-1 leaves out
// none). Field 0, which the tests treat as the code, gets code itself, and each other field gets
// code, a dash and its column; for code "Z9" and a name column CurrName that gives "Z9-CurrName",
// which later checks read back through the lookup cache.
void fillAll(TfrmReferenceList &w, const QString &code, int skip = -1)
{
    const List &l = w.list();
    for (int i = 0; i < l.fields.size(); ++i) {
        if (i == skip)
            continue;
        fill(w, l.fields.at(i), i == 0 ? code : code + QStringLiteral("-") + l.fields.at(i).column);
    }
}

// Declares the single "object" column and adds one row per list, named after its object name, for
// the tests that run against every list.
void addListRows()
{
    QTest::addColumn<QString>("object");
    for (const List &l : all())
        QTest::newRow(qPrintable(l.objectName)) << l.objectName;
}

} // namespace

// Each private slot is one QtTest case, and each _data slot feeds the case of the same name; the
// two members are rebuilt for every case by init.
class TestReferenceEditors : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void requiredChecksInOrder_data();
    void requiredChecksInOrder();
    void addSaveAndDelete_data() { addListRows(); }
    void addSaveAndDelete();
    void refusedStore_data();
    void refusedStore();
    void addChecksPendingRow_data() { addListRows(); }
    void addChecksPendingRow();
    void closeAbandonsWithoutAsking();
    void deleteOnEmptyListOnlyLogs();
    void typingIntoEmptyListStartsARow();
    void regionCountryShowsNameStoresCode();
    void deletedLevelLeavesLookedUpNameEmpty();
    void flagsGateAddAndDelete();
    void enterOrderAndShortcuts();
    void customerOriginShortcuts();
    void colourWindowShowsCode();
    void openByCodeOrName();

private:
    // Builds, shows and activates an editor for a list object name; the caller owns the window,
    // and it is destroyed when the returned pointer goes out of scope.
    std::unique_ptr<TfrmReferenceList> editor(const QString &object);

    // Test database and environment for one case; reset in cleanup after the prompter.
    std::unique_ptr<TestEnv> m_env;
    // Records each message shown during a case and supplies the answers queued for questions.
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

void TestReferenceEditors::init()
{
    m_env = std::make_unique<TestEnv>();
    QXR_REQUIRE_ENV(*m_env);
    // Rights are reloaded after the environment is built, so commands are enabled according to the
    // fresh database's current user.
    CurrentRights::instance().refresh();
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestReferenceEditors::cleanup()
{
    // The prompter goes first and the environment second, the reverse of the order init creates
    // them.
    m_prompter.reset();
    m_env.reset();
}

std::unique_ptr<TfrmReferenceList> TestReferenceEditors::editor(const QString &object)
{
    // The result of byObjectName is dereferenced without a check, so the object name must be one
    // known to the list set.
    const List *list = byObjectName(object);
    auto w = std::make_unique<TfrmReferenceList>(*list);
    w->show();
    // An active window lets QApplication::focusWidget report the editor's inputs, which many
    // comparisons below depend on.
    QApplication::setActiveWindow(w.get());
    return w;
}

void TestReferenceEditors::requiredChecksInOrder_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("missing");
    QTest::addColumn<QString>("message");
    // One row per required field of every list, named list/column, carrying the field's index and
    // the message its empty value must raise.
    for (const List &l : all()) {
        for (int i = 0; i < l.fields.size(); ++i)
            if (!l.fields.at(i).required.isEmpty())
                QTest::newRow(qPrintable(l.objectName + QLatin1Char('/') + l.fields.at(i).column))
                    << l.objectName << i << l.fields.at(i).required;
    }
}

void TestReferenceEditors::requiredChecksInOrder()
{
    QFETCH(QString, object);
    QFETCH(int, missing);
    QFETCH(QString, message);
    auto w = editor(object);
    const List &l = w->list();
    const int before = rowCount(l);
    QVERIFY(w->commands()->run(QStringLiteral("新增")));
    // Skipping the index "missing" leaves exactly that one field empty.
    fillAll(*w, QStringLiteral("R1"), missing);
    // Every earlier required input is filled, so this one is the first empty one.
    QVERIFY(w->commands()->run(QStringLiteral("保存")));
    // A single prompt holding this field's message shows that no earlier check fired and that
    // checking stopped at this field.
    QCOMPARE(m_prompter->texts(), QStringList{message});
    QCOMPARE(m_prompter->messages().first().icon, QMessageBox::Warning);
    // Focus moves to the empty input so the user can type into it straight away.
    QCOMPARE(QApplication::focusWidget(), w->form()->input(l.fields.at(missing).column)->focusTarget());
    // Nothing is written, and the row stays in Insert state instead of being dropped.
    QCOMPARE(rowCount(l), before);
    QCOMPARE(w->records()->state(), RecordSet::State::Insert);
    // The last two log lines belong to the add and save commands; the refused save still writes
    // its line.
    QCOMPARE(logLines().mid(logLines().size() - 2),
             (QStringList{l.logText(QStringLiteral("新增")), l.logText(QStringLiteral("保存"))}));
}

void TestReferenceEditors::addSaveAndDelete()
{
    QFETCH(QString, object);
    auto w = editor(object);
    const List &l = w->list();
    const int before = rowCount(l);
    w->commands()->run(QStringLiteral("新增"));
    // Starting a row puts focus on the code input first.
    QCOMPARE(QApplication::focusWidget(), w->form()->input(l.code().column)->focusTarget());
    fillAll(*w, QStringLiteral("Z9"));
    w->commands()->run(QStringLiteral("保存"));
    // On failure the joined prompt texts are printed, which tells which check refused the save.
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(QLatin1Char('|'))));
    QVERIFY(stored(l, QStringLiteral("Z9")));
    QCOMPARE(rowCount(l), before + 1);
    QCOMPARE(w->records()->state(), RecordSet::State::Browse);
    // Other windows' lookups see the new name at once.
    QCOMPARE(LookupCache::instance().name(l.table, l.code().column, l.name().column, QStringLiteral("Z9")).toString(),
             QStringLiteral("Z9-") + l.name().column);

    // Cancelled, then confirmed: both write the log line; only the second deletes.
    const int row = w->records()->find(l.code().column, QStringLiteral("Z9"));
    w->records()->setCurrentRow(row);
    // The queued Cancel answers the confirmation question raised by the next delete.
    m_prompter->answer(QMessageBox::Cancel);
    w->commands()->run(QStringLiteral("删除"));
    QVERIFY(stored(l, QStringLiteral("Z9")));
    m_prompter->answer(QMessageBox::Ok);
    w->commands()->run(QStringLiteral("删除"));
    QVERIFY(!stored(l, QStringLiteral("Z9")));
    // Both delete attempts ask the same question, once each.
    QCOMPARE(m_prompter->texts(), (QStringList{QStringLiteral("真的要删除该条记录吗?"), QStringLiteral("真的要删除该条记录吗?")}));
    const Prompter::Message &q = m_prompter->messages().first();
    QCOMPARE(q.icon, QMessageBox::Question);
    QCOMPARE(q.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(q.title, QStringLiteral("系统提示"));
    // After the confirmed delete the cache yields a null value for Z9, not the old name.
    QVERIFY(LookupCache::instance().name(l.table, l.code().column, l.name().column, QStringLiteral("Z9")).isNull());
    // The last four log lines are add, save and one line for each delete attempt, including the
    // cancelled one.
    QCOMPARE(logLines().mid(logLines().size() - 4),
             (QStringList{l.logText(QStringLiteral("新增")), l.logText(QStringLiteral("保存")),
                          l.logText(QStringLiteral("删除")), l.logText(QStringLiteral("删除"))}));
}

void TestReferenceEditors::refusedStore_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("withDescription");
    // Two rows per list: one with every field filled and one leaving the last field, which the
    // test treats as the description, empty.
    for (const List &l : all()) {
        QTest::newRow(qPrintable(l.objectName + QStringLiteral("/description"))) << l.objectName << true;
        QTest::newRow(qPrintable(l.objectName + QStringLiteral("/empty"))) << l.objectName << false;
    }
}

// A duplicate code is refused by the table's key: the row stays pending; an empty description
// earns its message, otherwise the user is told the code exists (not left with a row that
// silently did not store).
void TestReferenceEditors::refusedStore()
{
    QFETCH(QString, object);
    QFETCH(bool, withDescription);
    auto w = editor(object);
    const List &l = w->list();
    w->commands()->run(QStringLiteral("新增"));
    // A first row D1 is stored, so the second add repeats a code that already exists.
    fillAll(*w, QStringLiteral("D1"));
    w->commands()->run(QStringLiteral("保存"));
    QVERIFY(stored(l, QStringLiteral("D1")));
    const int before = rowCount(l);

    w->commands()->run(QStringLiteral("新增"));
    // When withDescription is false the last index is skipped; the cast gives the int that
    // fillAll's skip parameter takes.
    fillAll(*w, QStringLiteral("D1"), withDescription ? -1 : int(l.fields.size()) - 1);
    w->commands()->run(QStringLiteral("保存"));
    QCOMPARE(rowCount(l), before);
    QCOMPARE(w->records()->state(), RecordSet::State::Insert);
    // The pending row keeps the repeated code instead of being cleared.
    QCOMPARE(w->records()->value(l.code().column).toString(), QStringLiteral("D1"));
    if (withDescription) {
        // The duplicate message is the code field's caption followed by a fixed suffix.
        QCOMPARE(m_prompter->texts(), QStringList{l.code().caption + QStringLiteral("已存在，请输入其他代码！")});
        QCOMPARE(QApplication::focusWidget(), w->form()->input(l.code().column)->focusTarget());
    } else {
        // With the description empty, only its message appears; the duplicate code is not reported
        // as well.
        QCOMPARE(m_prompter->texts(), QStringList{l.descriptionMessage});
        QCOMPARE(QApplication::focusWidget(), w->form()->input(l.description().column)->focusTarget());
    }
}

// "新增" over a pending row stores it the way "保存" does: a row failing a check is neither
// stored nor dropped; once complete it is stored and the next row starts.
void TestReferenceEditors::addChecksPendingRow()
{
    QFETCH(QString, object);
    auto w = editor(object);
    const List &l = w->list();
    w->commands()->run(QStringLiteral("新增"));
    fill(*w, l.code(), QStringLiteral("P1")); // the name stays empty
    // The second add runs while the first row is pending and its name is still empty.
    w->commands()->run(QStringLiteral("新增"));
    // The refusal message is the name field's required text.
    QCOMPARE(m_prompter->texts(), QStringList{l.name().required});
    QVERIFY(!stored(l, QStringLiteral("P1")));
    QCOMPARE(w->records()->state(), RecordSet::State::Insert);
    // The code input still shows P1, so the pending row was not thrown away.
    QCOMPARE(w->form()->input(l.code().column)->shownText(), QStringLiteral("P1"));

    fillAll(*w, QStringLiteral("P1"));
    // Clearing the prompter leaves only prompts raised by the next add to compare.
    m_prompter->clear();
    w->commands()->run(QStringLiteral("新增"));
    QCOMPARE(m_prompter->texts(), QStringList());
    QVERIFY(stored(l, QStringLiteral("P1")));
    // After storing, a new empty row starts: the state is still Insert and the code input shows
    // nothing.
    QCOMPARE(w->records()->state(), RecordSet::State::Insert);
    QCOMPARE(w->form()->input(l.code().column)->shownText(), QString());
}

void TestReferenceEditors::closeAbandonsWithoutAsking()
{
    auto w = editor(QStringLiteral("frmCurrencyRate"));
    const List &l = w->list();
    // Uses the USD row if locate finds it and otherwise the first row; the check fails only when
    // the table has no rows.
    QVERIFY(w->records()->locate(QStringLiteral("CurrID"), QStringLiteral("USD")) || w->records()->first());
    const QString code = w->records()->value(QStringLiteral("CurrID")).toString();
    const QString name = w->records()->value(QStringLiteral("CurrName")).toString();
    auto *nameEdit = qobject_cast<QLineEdit *>(w->form()->input(QStringLiteral("CurrName"))->focusTarget());
    // One typed character is enough to put the record set into Edit.
    QTest::keyClicks(nameEdit, QStringLiteral("X"));
    QCOMPARE(w->records()->state(), RecordSet::State::Edit); // typing started the change
    w->commands()->run(QStringLiteral("关闭"));
    QVERIFY(!w->isVisible());
    // Closing asks nothing, returns the record set to Browse, and the stored name still equals the
    // value read before typing.
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(w->records()->state(), RecordSet::State::Browse);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CurrName FROM tblCurrencyRate WHERE CurrID = :c"),
                         {{QStringLiteral("c"), code}}).toString(), name);
    // Marks the list reference as unused to keep the compiler quiet.
    Q_UNUSED(l);
}

void TestReferenceEditors::deleteOnEmptyListOnlyLogs()
{
    auto w = editor(QStringLiteral("frmDepartment"));
    // The department list starts with no rows in the test environment.
    QVERIFY(w->records()->isEmpty());
    w->commands()->run(QStringLiteral("删除"));
    // No confirmation is asked when there is no row, yet the delete command still writes its log
    // line.
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(logLines().last(), QStringLiteral("基础资料-部门设置-删除"));
}

void TestReferenceEditors::typingIntoEmptyListStartsARow()
{
    auto w = editor(QStringLiteral("frmDepartment"));
    QVERIFY(w->records()->isEmpty());
    auto *code = qobject_cast<QLineEdit *>(w->form()->input(QStringLiteral("DepartmentID"))->focusTarget());
    // Typing into the code input of an empty list starts an insert without the add command, and
    // the typed code becomes the row's value.
    QTest::keyClicks(code, QStringLiteral("D01"));
    QCOMPARE(w->records()->state(), RecordSet::State::Insert);
    QCOMPARE(w->records()->value(QStringLiteral("DepartmentID")).toString(), QStringLiteral("D01"));
}

void TestReferenceEditors::regionCountryShowsNameStoresCode()
{
    auto w = editor(QStringLiteral("frmRegion"));
    w->commands()->run(QStringLiteral("新增"));
    fillAll(*w, QStringLiteral("GD"));
    auto *country = qobject_cast<QComboBox *>(w->form()->input(QStringLiteral("CountryID"))->focusTarget());
    // After fill picked entry 1, the country drop-down shows a name while the stored value is a
    // code.
    QCOMPARE(country->currentText(), QStringLiteral("中国"));
    w->commands()->run(QStringLiteral("保存"));
    // The saved row holds the country's code, not the name shown in the input.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CountryID FROM tblCustDist WHERE DistID = 'GD'")).toString(),
             QStringLiteral("CN"));
    // The grid shows the country's name, and so does the input when the row comes back.
    RecordSet *rs = w->records();
    const int row = rs->find(QStringLiteral("DistID"), QStringLiteral("GD"));
    // CountryName is a looked-up column of the record set, read from the saved row.
    QCOMPARE(rs->value(row, QStringLiteral("CountryName")).toString(), QStringLiteral("中国"));
    w->close();
    // A newly opened editor shows the name again for the current row, so the shown name is looked
    // up from the stored code rather than remembered by the earlier window.
    auto again = editor(QStringLiteral("frmRegion"));
    again->records()->setCurrentRow(again->records()->find(QStringLiteral("DistID"), QStringLiteral("GD")));
    QCOMPARE(again->form()->input(QStringLiteral("CountryID"))->shownText(), QStringLiteral("中国"));
}

void TestReferenceEditors::deletedLevelLeavesLookedUpNameEmpty()
{
    auto w = editor(QStringLiteral("frmCustLevel"));
    w->commands()->run(QStringLiteral("新增"));
    fillAll(*w, QStringLiteral("VIP"));
    w->commands()->run(QStringLiteral("保存"));
    // The customer row is inserted directly and refers to the new VIP level.
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, LevelID) VALUES ('C1', 'Acme', 'VIP')"));
    // The shared customer record set must be refreshed to see the direct insert; its looked-up
    // LevelName is then the name fillAll wrote, "VIP-LevelName".
    RecordSet *customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
    customers->refresh();
    const int row = customers->find(QStringLiteral("CustId"), QStringLiteral("C1"));
    QVERIFY(row >= 0);
    QCOMPARE(customers->value(row, QStringLiteral("LevelName")).toString(), QStringLiteral("VIP-LevelName"));

    w->records()->setCurrentRow(w->records()->find(QStringLiteral("LevelID"), QStringLiteral("VIP")));
    m_prompter->answer(QMessageBox::Ok);
    // The prompter's Ok confirms the delete of the VIP level.
    w->commands()->run(QStringLiteral("删除"));
    customers->refresh();
    const int again = customers->find(QStringLiteral("CustId"), QStringLiteral("C1"));
    // After the level is gone, the customer keeps LevelID VIP, and only its looked-up name comes
    // back empty; the delete leaves referencing rows as they are.
    QCOMPARE(customers->value(again, QStringLiteral("LevelID")).toString(), QStringLiteral("VIP"));
    QVERIFY(customers->value(again, QStringLiteral("LevelName")).toString().isEmpty());
}

void TestReferenceEditors::flagsGateAddAndDelete()
{
    // A non-system user u1 with one right row for code 204 whose Insert and Delete are false and
    // Modify true; the column names pass through the dialect's ident because Insert and Delete are
    // SQL keywords.
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES ('u1', 'U', %1)")
                  .arg(Database::dialect().boolLiteral(false)));
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, %2, %3) VALUES ('u1', '204', %4, %5, %4)")
                  .arg(Database::dialect().ident(QStringLiteral("Insert")), Database::dialect().ident(QStringLiteral("Modify")),
                       Database::dialect().ident(QStringLiteral("Delete")), Database::dialect().boolLiteral(false),
                       Database::dialect().boolLiteral(true)));
    // The current user is switched and rights are reloaded before the window opens, so its
    // commands start from u1's flags.
    Session::setCurrentUserId(QStringLiteral("u1"));
    CurrentRights::instance().refresh();
    auto w = editor(QStringLiteral("frmCurrencyRate"));
    QVERIFY(!w->commands()->isEnabled(QStringLiteral("新增")));
    QVERIFY(!w->commands()->isEnabled(QStringLiteral("删除")));
    QVERIFY(w->commands()->isEnabled(QStringLiteral("保存")));
    QVERIFY(w->commands()->isEnabled(QStringLiteral("关闭")));
    // run returns false for a disabled command and starts no row.
    QVERIFY(!w->commands()->run(QStringLiteral("新增")));

    // Changing an existing row and saving it works without Insert, Delete or Modify.
    QVERIFY(w->records()->first());
    const QString code = w->records()->value(QStringLiteral("CurrID")).toString();
    // Typing into Memo starts an edit of the current row, which the save below stores.
    auto *memo = qobject_cast<QLineEdit *>(w->form()->input(QStringLiteral("Memo"))->focusTarget());
    QTest::keyClicks(memo, QStringLiteral("often"));
    w->commands()->run(QStringLiteral("保存"));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT Memo FROM tblCurrencyRate WHERE CurrID = :c"),
                         {{QStringLiteral("c"), code}}).toString(), QStringLiteral("often"));

    // Granting the flags enables the commands without reopening the window.
    Sql::exec(QStringLiteral("UPDATE tblUserRight SET %1 = %2, %3 = %2 WHERE UserID = 'u1'")
                  .arg(Database::dialect().ident(QStringLiteral("Insert")), Database::dialect().boolLiteral(true),
                       Database::dialect().ident(QStringLiteral("Delete"))));
    // After a rights refresh the already open window updates its commands' enabled state.
    CurrentRights::instance().refresh();
    QVERIFY(w->commands()->isEnabled(QStringLiteral("新增")));
    QVERIFY(w->commands()->isEnabled(QStringLiteral("删除")));
}

void TestReferenceEditors::enterOrderAndShortcuts()
{
    auto w = editor(QStringLiteral("frmRegion"));
    RecordForm *f = w->form();
    // QTRY_COMPARE retries for a while, so focus that reaches the code input through events after
    // show still passes.
    QTRY_COMPARE(QApplication::focusWidget(), f->input(QStringLiteral("DistID"))->focusTarget());
    const QStringList order = {QStringLiteral("DistName"), QStringLiteral("CountryID"), QStringLiteral("DistColor"),
                               QStringLiteral("Memo")};
    // Each Return moves focus to the next input in the listed order: DistName, CountryID,
    // DistColor, Memo.
    for (const QString &column : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f->input(column)->focusTarget());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return on the last input, Memo, moves focus to the save button.
    QCOMPARE(QApplication::focusWidget(), w->commands()->button(QStringLiteral("保存")));

    // Ctrl+A in a line edit selects its text; from elsewhere it adds a row.
    f->focus(QStringLiteral("DistID"));
    const RecordSet::State before = w->records()->state();
    const QStringList lines = logLines();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // In the code line edit, Ctrl+A changes no state and writes no log line.
    QCOMPARE(w->records()->state(), before);
    QCOMPARE(logLines(), lines);
    w->commands()->button(QStringLiteral("新增"))->setFocus();
    // With focus on the add button, the same Ctrl+A runs the add command.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->records()->state(), RecordSet::State::Insert);
    f->focus(QStringLiteral("DistID"));
    QCOMPARE(logLines().last(), QStringLiteral("基础资料-地区设置-新增"));
    // Ctrl+S from the empty code input saves, and the save is refused with the region-code prompt.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_prompter->lastText(), QStringLiteral("请输入地区代码！"));
    // Ctrl+D runs the delete command, shown by its log line.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(logLines().last(), QStringLiteral("基础资料-地区设置-删除"));
}

void TestReferenceEditors::customerOriginShortcuts()
{
    auto w = editor(QStringLiteral("frmCustOrigin"));
    QCOMPARE(w->colourButton()->text(), QStringLiteral("颜色设置"));
    QString shown;
    // The zero-delay timer fires inside the modal colour window's event loop, records its title
    // and accepts it, so the key click below returns.
    QTimer::singleShot(0, this, [&] {
        if (auto *colours = qobject_cast<TfrmColor *>(QApplication::activeModalWidget())) {
            shown = colours->windowTitle();
            colours->accept();
        }
    });
    // Ctrl+F pressed in the code input opens the colour window modally.
    QTest::keyClick(w->form()->input(QStringLiteral("OriginID"))->focusTarget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(shown, QStringLiteral("颜色设置信息"));
    // The editor is made active again after the modal window closes, so the focus calls below take
    // effect.
    QApplication::setActiveWindow(w.get());
    // Ctrl+X in the code input cuts its text; from elsewhere it closes the window.
    auto *code = qobject_cast<QLineEdit *>(w->form()->input(QStringLiteral("OriginID"))->focusTarget());
    QVERIFY(code);
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("Q9"));
    code->selectAll();
    // With the typed Q9 selected, Ctrl+X cuts it and the window stays open.
    QTest::keyClick(code, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(w->isVisible());
    QVERIFY(code->text().isEmpty());
    w->commands()->button(QStringLiteral("新增"))->setFocus();
    // From the add button, Ctrl+X closes the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!w->isVisible());

    auto region = editor(QStringLiteral("frmRegion"));
    // The region list labels its colour button differently from the customer-origin list.
    QCOMPARE(region->colourButton()->text(), QStringLiteral("颜色信息"));
    // The department list has no colour button; the temporary editor is destroyed at the end of
    // this statement.
    QVERIFY(!editor(QStringLiteral("frmDepartment"))->colourButton());
}

void TestReferenceEditors::colourWindowShowsCode()
{
    TfrmColor w;
    w.show();
    // Moving the shared tblColor record set updates the window. As asserted, 0x000000FF shows as
    // (255, 0, 0) and 0x00FF8000 as (0, 0x80, 0xFF), so the lowest byte becomes red and the third
    // byte blue.
    RecordSet *colours = DataModule::instance().set(QStringLiteral("tblColor"));
    QVERIFY(colours->locate(QStringLiteral("ColorID"), 0x000000FF));
    QCOMPARE(w.shownColor(), QColor(255, 0, 0));
    QVERIFY(colours->locate(QStringLiteral("ColorID"), 0x00FF8000));
    QCOMPARE(w.shownColor(), QColor(0, 0x80, 0xFF));
    // A click on a row shows that row's colour.
    QAbstractItemView *view = w.grid()->view();
    const int green = colours->find(QStringLiteral("ColorID"), 0x0000FF00);
    // Grid rows may be sorted or filtered, so each visible row is mapped back to its source row,
    // and only the row holding the green record is clicked.
    for (int r = 0; r < w.grid()->visibleDataRows(); ++r) {
        if (w.grid()->sourceRowAt(r) == green) {
            const QModelIndex index = view->model()->index(r, 0);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        }
    }
    QCOMPARE(w.shownColor(), QColor(0, 255, 0));
    // The window has at least one QLabel as a direct child.
    QCOMPARE(w.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly) != nullptr, true);
}

void TestReferenceEditors::openByCodeOrName()
{
    QString seen;
    // The zero-delay timer runs inside the modal dialog that open starts, records its object name
    // and title, then rejects it so open returns.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen = modal->objectName() + QLatin1Char('/') + modal->windowTitle();
            qobject_cast<QDialog *>(modal)->reject();
        }
    });
    // A right code opens the matching editor, here the customer-level list.
    ReferenceEditor::open(QStringLiteral("210"), nullptr);
    QCOMPARE(seen, QStringLiteral("frmCustLevel/客户级别设置"));
    QTimer::singleShot(0, this, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            seen = modal->objectName();
            qobject_cast<QDialog *>(modal)->reject();
        }
    });
    // An object name opens the same kind of dialog directly.
    ReferenceEditor::open(QStringLiteral("frmState"), nullptr);
    QCOMPARE(seen, QStringLiteral("frmState"));
    // An unknown code returns -1; no timer is armed for this call, so it must return without
    // waiting on a modal dialog.
    QCOMPARE(ReferenceEditor::open(QStringLiteral("999"), nullptr), -1);
}

// QTEST_MAIN creates the application object and runs every private slot as a test case.
QTEST_MAIN(TestReferenceEditors)
#include "tst_referenceeditors.moc"
