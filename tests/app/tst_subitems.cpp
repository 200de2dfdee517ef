// QXR_BOTH_ENGINES
// An operation's sub-items: their totals, the sub-item window over the shared sub-item cursor
// (a detail of tblOperates2) and the operation editor's tab that lists them.
#include "OtherWorkstation.h"
#include "TestEnv.h"

#include "Prompter.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "grid/DataGrid.h"
#include "operations/SubItemRules.h"
#include "operations/SubItemTab.h"
#include "operations/SubItemWindow.h"
#include "security/CurrentRights.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include "form/DateEdit.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// These are currency names as the CurrID combo shows them. init inserts the first two into
// tblCurrencyRate, with TN's Rate left NULL, and the third comes from the initial data.
const QString kRateEight = QStringLiteral("测试币"); // T8, 8.0 yuan
const QString kNoRate = QStringLiteral("无汇率币");   // TN, rate empty
const QString kYuan = QStringLiteral("人民币");       // CNY, 1.0 (initial data)

// Runs a statement for setup and discards its result; the tests check their results with
// Sql::scalar or storedTotals afterwards.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// The title is built from the ID, so OP1 gets "OP1合同".
void addOperation(const QString &id)
{
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle) VALUES (:id, :t)"),
         {{QStringLiteral("id"), id}, {QStringLiteral("t"), id + QStringLiteral("合同")}});
}

// A stored sub-item priced in T8: 12.5 × 4 = 50, 400 yuan.
void addSubItem(const QString &operation, const QString &number, const QString &title = QStringLiteral("报价"))
{
    // The date goes through the dialect's toDb, so each engine stores it in its own form. DTotal
    // and RMB are stored already computed, 12.5 × 4 = 50 and 50 × 8 = 400, matching what the
    // window would compute for T8.
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, DTitle, OperateDate, InOut, Price, "
                        "Amount, DTotal, CurrID, RMB) VALUES (:o, :n, :t, :d, :k, :p, :a, :dt, :c, :r)"),
         {{QStringLiteral("o"), operation}, {QStringLiteral("n"), number}, {QStringLiteral("t"), title},
          {QStringLiteral("d"), Database::dialect().toDb(QDate(2024, 3, 1), ColType::Date)},
          {QStringLiteral("k"), QStringLiteral("收入")}, {QStringLiteral("p"), 12.5}, {QStringLiteral("a"), 4.0},
          {QStringLiteral("dt"), 50.0}, {QStringLiteral("c"), QStringLiteral("T8")}, {QStringLiteral("r"), 400.0}});
}

// Counts rows in the table, not in the cursor, so a test can tell a pending sub-item in the cursor
// from one actually stored.
int stored(const QString &operation)
{
    return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperateDetail WHERE OperateID = :o"),
                       {{QStringLiteral("o"), operation}})
        .toInt();
}

// DTotal and RMB of one stored sub-item.
QVariantList storedTotals(const QString &operation, const QString &number)
{
    // Returns an empty list when no sub-item with this operation and number exists.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT DTotal, RMB FROM tblOperateDetail WHERE OperateID = :o AND DetailNo = :n"),
                            {{QStringLiteral("o"), operation}, {QStringLiteral("n"), number}});
    if (!q.next())
        return {};
    // Both values go through fromDb as numbers, so the two engines give comparable results; an
    // empty RMB compares equal to a null QVariant in the tests.
    return {SqlDialect::fromDb(q.value(0), ColType::Number), SqlDialect::fromDb(q.value(1), ColType::Number)};
}

// The sub-item cursor of the operation, positioned the way the operation editor leaves it.
RecordSet *subItemsOf(const QString &operation)
{
    // Locating the operation on tblOperates2 is what gives tblOperateDetail that operation's
    // sub-items, as the recordCount checks after later locates show. Returns null when the
    // operation is not found.
    RecordSet *ops = DataModule::instance().set(QStringLiteral("tblOperates2"));
    if (!ops->locate(QStringLiteral("OperateID"), operation))
        return nullptr;
    return DataModule::instance().set(QStringLiteral("tblOperateDetail"));
}

// Returns the widget that actually takes focus and keys inside the input, which is what
// focusWidget is compared against.
QWidget *inputOf(const TfrmOperateNewChild &w, const QString &column)
{
    return w.form()->input(column)->focusTarget();
}

QString shown(const TfrmOperateNewChild &w, const QString &column)
{
    return w.form()->input(column)->shownText();
}

// As a user enters a value: focus the input, then type (replacing the text) or choose.
void enter(TfrmOperateNewChild &w, const QString &column, const QString &value)
{
    // Focus moves to the input before the value changes. Focus leaving the previous input is when
    // some inputs act; for example, leaving the quantity recomputes the totals.
    QWidget *target = inputOf(w, column);
    target->setFocus();
    if (auto *date = qobject_cast<DateEdit *>(target)) {
        date->setDate(QDate::fromString(value, Qt::ISODate));
    } else if (auto *combo = qobject_cast<QComboBox *>(target)) {
        // An unknown or empty name gives -1 from findText unless a matching item exists, and index
        // -1 clears the choice. This is how the "to no currency" row empties CurrID.
        combo->setCurrentIndex(combo->findText(value));
    } else {
        // Only a QLineEdit is cleared first; a plain-text input such as Memo keeps its text, and
        // typing goes in at its cursor.
        if (auto *line = qobject_cast<QLineEdit *>(target))
            line->clear();
        // Each character is sent as a key event carrying its text, so the input's own key handling
        // sees the typing as if it came from a user.
        for (const QChar ch : value)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A complete sub-item of one column -> value, entered in Enter order.
const QList<QPair<QString, QString>> kComplete{
    {QStringLiteral("DetailNo"), QStringLiteral("1")},      {QStringLiteral("OperateDate"), QStringLiteral("2024-05-06")},
    {QStringLiteral("DTitle"), QStringLiteral("首付款")},   {QStringLiteral("InOut"), QStringLiteral("收入")},
    {QStringLiteral("CurrID"), kRateEight},                 {QStringLiteral("Price"), QStringLiteral("12.5")},
    {QStringLiteral("Amount"), QStringLiteral("4")},        {QStringLiteral("Memo"), QStringLiteral("第一期")},
};

// Columns are always entered in kComplete order, whatever order the argument lists them in.
void fill(TfrmOperateNewChild &w, const QStringList &columns)
{
    for (const auto &[column, value] : kComplete)
        if (columns.contains(column))
            enter(w, column, value);
}

// Returns the column names of kComplete in Enter order, DetailNo through Memo.
QStringList allColumns()
{
    QStringList out;
    for (const auto &cv : kComplete)
        out << cv.first;
    return out;
}

} // namespace

// init and cleanup run around every function and every data row, so each case starts with fresh
// data, two operations, two test currencies and a new prompter.
class TestSubItems : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void totals_data();
    void totals();
    void enterOrderTotalsAndSave();
    void currencyChangeRecomputesAtOnce_data();
    void currencyChangeRecomputesAtOnce();
    void duplicateNumber_data();
    void duplicateNumber();
    void requiredInOrder_data();
    void requiredInOrder();
    void closeQuestion_data();
    void closeQuestion();
    void deleteAsks_data();
    void deleteAsks();
    void newSubItemTakesTheOperation();
    void tabDrivesTheWindow();
    void tabModifyAndRefresh();
    void rateButtonOpensCurrencyEditor();
    void changedElsewhereIsRefused_data();
    void changedElsewhereIsRefused();

private:
    std::unique_ptr<TfrmOperateNewChild> window(RecordSet *subItems);

    // A unique_ptr lets every data row build a new TestEnv in init and destroy it in cleanup.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

// TestEnv comes first because everything after it writes into the environment it prepares.
void TestSubItems::init()
{
    m_env = std::make_unique<TestEnv>();
    QXR_REQUIRE_ENV(*m_env);
    // Rights are read again for the new environment before any window checks which commands are
    // enabled.
    CurrentRights::instance().refresh();
    exec(QStringLiteral("INSERT INTO tblCurrencyRate (CurrID, CurrName, Rate) VALUES ('T8', :n, :r)"),
         {{QStringLiteral("n"), kRateEight}, {QStringLiteral("r"), 8.0}});
    // TN is inserted without a Rate, giving the "currency whose rate is empty" case, which yields
    // an RMB of 0.
    exec(QStringLiteral("INSERT INTO tblCurrencyRate (CurrID, CurrName) VALUES ('TN', :n)"),
         {{QStringLiteral("n"), kNoRate}});
    addOperation(QStringLiteral("OP1"));
    addOperation(QStringLiteral("OP2"));
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestSubItems::cleanup()
{
    // The opener is reset first, so a lambda capturing a finished test's locals cannot run in a
    // later test.
    SubItemTab::setWindowOpener({});
    m_prompter.reset();
    m_env.reset();
}

// The window is shown and made active, because QApplication::focusWidget and the simulated keys
// only reach an active window.
std::unique_ptr<TfrmOperateNewChild> TestSubItems::window(RecordSet *subItems)
{
    auto w = std::make_unique<TfrmOperateNewChild>(nullptr, subItems);
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

// Empty numbers count as 0; the yuan value needs a currency: without one (or with an unknown
// code) it stays empty, a currency whose rate is empty gives 0.
void TestSubItems::totals_data()
{
    // HKD's rate comes from the initial data: 3 × 2 = 6 giving 5.46 means 0.91, and 99.9 × 0.91 =
    // 90.909. "no currency" and "unknown currency" leave RMB null, while TN, whose rate is empty,
    // gives 0.
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("total");
    QTest::addColumn<QVariant>("rmb");
    QTest::newRow("12.5 x 4 at 8.0") << QVariant(12.5) << QVariant(4.0) << "T8" << 50.0 << QVariant(400.0);
    QTest::newRow("empty price") << QVariant() << QVariant(4.0) << "T8" << 0.0 << QVariant(0.0);
    QTest::newRow("empty amount") << QVariant(12.5) << QVariant() << "T8" << 0.0 << QVariant(0.0);
    QTest::newRow("fractional rate") << QVariant(3.0) << QVariant(2.0) << "HKD" << 6.0 << QVariant(5.46);
    QTest::newRow("33.3 x 3: four decimals") << QVariant(33.3) << QVariant(3.0) << "HKD" << 99.9 << QVariant(90.909);
    QTest::newRow("currency without rate") << QVariant(10.0) << QVariant(2.0) << "TN" << 20.0 << QVariant(0.0);
    QTest::newRow("no currency") << QVariant(10.0) << QVariant(2.0) << "" << 20.0 << QVariant();
    QTest::newRow("unknown currency") << QVariant(10.0) << QVariant(2.0) << "ZZ" << 20.0 << QVariant();
}

void TestSubItems::totals()
{
    QFETCH(QVariant, price);
    QFETCH(QVariant, amount);
    QFETCH(QString, currency);
    QFETCH(double, total);
    QFETCH(QVariant, rmb);
    // rateOf turns a currency code into the rate compute expects, and an empty or unknown code
    // goes through the same call.
    const SubItemRules::Totals t = SubItemRules::compute(price, amount, SubItemRules::rateOf(currency));
    // Exact: a fuzzy compare would let the binary product's noise through.
    QVERIFY2(t.total.toDouble() == total, qPrintable(QString::number(t.total.toDouble(), 'g', 17)));
    // Null-ness is compared first; the value is compared only when a yuan value is expected.
    QCOMPARE(t.rmb.isNull(), rmb.isNull());
    if (!rmb.isNull())
        QVERIFY2(t.rmb.toDouble() == rmb.toDouble(), qPrintable(QString::number(t.rmb.toDouble(), 'g', 17)));
}

// Enter walks the inputs in their order past the two computed ones; leaving the price
// recomputes nothing, leaving the quantity does; Ctrl+S stores the sub-item under its
// operation and the window stays open; Ctrl+A in the description selects its text, from a
// button it starts the next sub-item. Enter on "保存" leaves the focus on "新增", never on
// "删除", so the next Enter starts a sub-item rather than asking to delete one.
void TestSubItems::enterOrderTotalsAndSave()
{
    RecordSet *subItems = subItemsOf(QStringLiteral("OP1"));
    QVERIFY(subItems);
    // append runs before the window is built, so the window opens on a pending new sub-item with
    // the focus in DetailNo.
    subItems->append();
    auto w = window(subItems);
    QCOMPARE(QApplication::focusWidget(), inputOf(*w, QStringLiteral("DetailNo")));

    // Each step checks that the focus reached the next input in kComplete order before typing into
    // it.
    for (int i = 0; i < kComplete.size(); ++i) {
        const auto &[column, value] = kComplete.at(i);
        QCOMPARE(QApplication::focusWidget(), inputOf(*w, column));
        enter(*w, column, value);
        if (column == QLatin1String("Price"))
            QCOMPARE(shown(*w, QStringLiteral("DTotal")), QStringLiteral("0")); // as the currency left it
        // No Return is sent after the last input (Memo), so the focus stays in the memo for the
        // Ctrl+S and Ctrl+A checks below.
        if (i + 1 < kComplete.size())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(shown(*w, QStringLiteral("DTotal")), QStringLiteral("50"));
    QCOMPARE(shown(*w, QStringLiteral("RMB")), QStringLiteral("400"));

    // Ctrl+S is sent from the memo; afterwards the cursor is browsing again, the row is in the
    // table, and the window stays open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(QLatin1Char('|'))));
    QCOMPARE(subItems->state(), RecordSet::State::Browse);
    QCOMPARE(storedTotals(QStringLiteral("OP1"), QStringLiteral("1")), (QVariantList{50.0, 400.0}));
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CurrID FROM tblOperateDetail WHERE DetailNo = '1'")).toString(),
             QStringLiteral("T8"));
    QVERIFY(w->isVisible());
    // With nothing pending, 保存 is disabled.
    QVERIFY(!w->commands()->isEnabled(QStringLiteral("保存")));

    // After saving, the focus is still in the memo, so Ctrl+A goes to the text, selecting it
    // rather than starting a new sub-item.
    auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    QVERIFY(memo);
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("第一期"));
    QCOMPARE(subItems->state(), RecordSet::State::Browse);
    // The same Ctrl+A sent from a button starts a new sub-item. It takes OperateID OP1 from the
    // current operation, moves the focus to DetailNo and leaves the other inputs empty.
    w->commands()->button(QStringLiteral("新增"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(subItems->state(), RecordSet::State::Insert);
    QCOMPARE(subItems->value(QStringLiteral("OperateID")).toString(), QStringLiteral("OP1"));
    QCOMPARE(QApplication::focusWidget(), inputOf(*w, QStringLiteral("DetailNo")));
    QVERIFY(shown(*w, QStringLiteral("DTitle")).isEmpty());

    enter(*w, QStringLiteral("DetailNo"), QStringLiteral("2"));
    fill(*w, {QStringLiteral("OperateDate"), QStringLiteral("DTitle"), QStringLiteral("InOut"), QStringLiteral("CurrID"),
              QStringLiteral("Price"), QStringLiteral("Amount")});
    // This sub-item is saved with Return on the 保存 button instead of Ctrl+S.
    QPushButton *save = w->commands()->button(QStringLiteral("保存"));
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    QCOMPARE(subItems->state(), RecordSet::State::Browse);
    QCOMPARE(QApplication::focusWidget(), w->commands()->button(QStringLiteral("新增")));
    // Messages so far are cleared, so the check that follows sees only what this Return causes.
    m_prompter->clear();
    // Return on 新增 starts a sub-item with no question. A question here would mean the focus had
    // landed on 删除, and Return would be asking to delete.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_prompter->texts(), QStringList());
    QCOMPARE(subItems->state(), RecordSet::State::Insert);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperateDetail WHERE OperateID = 'OP1'")).toInt(), 2);
}

// A saved sub-item's currency changes: the yuan value follows at once, the table on "保存".
void TestSubItems::currencyChangeRecomputesAtOnce_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QVariant>("rmb");
    // The yuan rate is 1, so RMB equals DTotal, 50. With no currency, RMB becomes null.
    QTest::newRow("to rate 1") << kYuan << QVariant(50.0);
    QTest::newRow("to no currency") << QString() << QVariant();
}

void TestSubItems::currencyChangeRecomputesAtOnce()
{
    QFETCH(QString, currency);
    QFETCH(QVariant, rmb);
    // The stored sub-item is in T8, so the combo first shows kRateEight and the table holds 50 and
    // 400.
    addSubItem(QStringLiteral("OP1"), QStringLiteral("1"));
    RecordSet *subItems = subItemsOf(QStringLiteral("OP1"));
    QVERIFY(subItems);
    auto w = window(subItems);
    QCOMPARE(shown(*w, QStringLiteral("CurrID")), kRateEight);

    // Choosing the currency puts the cursor into Edit and recomputes RMB in the cursor and on
    // screen straight away.
    enter(*w, QStringLiteral("CurrID"), currency);
    QCOMPARE(subItems->state(), RecordSet::State::Edit);
    QCOMPARE(subItems->value(QStringLiteral("RMB")), rmb);
    QCOMPARE(shown(*w, QStringLiteral("RMB")), rmb.isNull() ? QString() : QStringLiteral("50"));
    // The table still holds the old 400 until 保存 runs.
    QCOMPARE(storedTotals(QStringLiteral("OP1"), QStringLiteral("1")), (QVariantList{50.0, 400.0}));

    QVERIFY(w->commands()->run(QStringLiteral("保存")));
    QVERIFY(m_prompter->texts().isEmpty());
    QCOMPARE(storedTotals(QStringLiteral("OP1"), QStringLiteral("1")), (QVariantList{50.0, rmb}));
}

// The table keys (operation, number): the same number under the same operation is refused
// with the window's own message, under another operation it is stored.
void TestSubItems::duplicateNumber_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same operation") << QStringLiteral("OP1") << true;
    QTest::newRow("other operation") << QStringLiteral("OP2") << false;
}

void TestSubItems::duplicateNumber()
{
    QFETCH(QString, operation);
    QFETCH(bool, refused);
    // Sub-item 1 already exists under OP1, whichever operation the new sub-item is entered under.
    addSubItem(QStringLiteral("OP1"), QStringLiteral("1"));
    RecordSet *subItems = subItemsOf(operation);
    QVERIFY(subItems);
    auto w = window(subItems);
    // 新增 starts the new sub-item under whichever operation subItemsOf located.
    QVERIFY(w->commands()->run(QStringLiteral("新增")));
    fill(*w, allColumns());
    // The focus is placed in the memo, so the save runs as it would from the last input.
    inputOf(*w, QStringLiteral("Memo"))->setFocus();

    // In both rows stored(operation) is 1 afterwards: under OP1 the new row was refused, and under
    // OP2 the new row is its only one.
    QCOMPARE(w->save(), !refused);
    QCOMPARE(stored(operation), 1);
    if (!refused) {
        QVERIFY(m_prompter->messages().isEmpty());
        return;
    }
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("对不起，已经存在相同的子项编码!")});
    QCOMPARE(m_prompter->messages().first().icon, QMessageBox::Warning);
    // On refusal the focus goes back to DetailNo and the sub-item stays pending in Insert, so only
    // the number needs changing.
    QCOMPARE(QApplication::focusWidget(), inputOf(*w, QStringLiteral("DetailNo")));
    QCOMPARE(subItems->state(), RecordSet::State::Insert);

    // Another number goes in from the same pending sub-item.
    enter(*w, QStringLiteral("DetailNo"), QStringLiteral("2"));
    // The totals are computed from the entered values: 12.5 × 4 = 50, and at T8's rate 8.0 that
    // makes 400.
    QVERIFY(w->save());
    QCOMPARE(stored(operation), 2);
    QCOMPARE(storedTotals(operation, QStringLiteral("2")), (QVariantList{50.0, 400.0}));
}

// The four required inputs are tested in their order; the first empty one stops the save with
// its message and takes the focus. Price, quantity and currency are optional.
void TestSubItems::requiredInOrder_data()
{
    QTest::addColumn<QStringList>("filled");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString number = QStringLiteral("DetailNo"), day = QStringLiteral("OperateDate"),
                  title = QStringLiteral("DTitle"), kind = QStringLiteral("InOut");
    // The inputs are checked in this order: DetailNo, OperateDate, DTitle, InOut. Each row leaves
    // out exactly the input whose message and focus it expects.
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("请输入子项编号！") << number;
    QTest::newRow("number missing") << QStringList{day, title, kind} << QStringLiteral("请输入子项编号！") << number;
    QTest::newRow("date missing") << QStringList{number, title, kind}
                                  << QStringLiteral("请选择输入业务子项发生日期！") << day;
    QTest::newRow("subject missing") << QStringList{number, day, kind} << QStringLiteral("请输入子项主题！") << title;
    // CurrID and Price are filled here to show that the optional inputs do not satisfy the check
    // for the missing kind.
    QTest::newRow("kind missing") << QStringList{number, day, title, QStringLiteral("CurrID"), QStringLiteral("Price")}
                                  << QStringLiteral("请输入业务子项的收支描述！") << kind;
    // Filling only the four required inputs is enough to save.
    QTest::newRow("only the four") << QStringList{number, day, title, kind} << QString() << QString();
}

void TestSubItems::requiredInOrder()
{
    QFETCH(QStringList, filled);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    RecordSet *subItems = subItemsOf(QStringLiteral("OP1"));
    QVERIFY(subItems);
    subItems->append();
    auto w = window(subItems);
    fill(*w, filled);
    inputOf(*w, QStringLiteral("Memo"))->setFocus();

    // The save succeeds exactly when the row expects no message.
    const bool ok = w->save();
    QCOMPARE(ok, message.isEmpty());
    if (ok) {
        QVERIFY(m_prompter->messages().isEmpty());
        // Nothing priced: total 0, and no currency leaves the yuan value empty.
        QCOMPARE(storedTotals(QStringLiteral("OP1"), QStringLiteral("1")), (QVariantList{0.0, QVariant()}));
        return;
    }
    QCOMPARE(m_prompter->messages().size(), 1);
    const Prompter::Message &m = m_prompter->messages().first();
    QCOMPARE(m.text, message);
    QCOMPARE(m.title, QStringLiteral("系统提示"));
    QCOMPARE(m.icon, QMessageBox::Warning);
    QCOMPARE(QApplication::focusWidget(), inputOf(*w, focus));
    QCOMPARE(subItems->state(), RecordSet::State::Insert);
    // Nothing reaches the table after a refusal.
    QCOMPARE(stored(QStringLiteral("OP1")), 0);
}

// "关闭" with a pending sub-item asks; No drops it, Yes checks, computes and stores, and a
// failed check keeps the window open. Nothing pending: no question.
void TestSubItems::closeQuestion_data()
{
    QTest::addColumn<bool>("change");         // a new sub-item was started and filled
    QTest::addColumn<QStringList>("filled");
    // The answer is held as an int in the data table and turned back into a StandardButton where
    // it is queued.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("storedAfter");
    QTest::addColumn<QString>("message");     // after the question
    // noTitle lacks DTitle only, so answering Yes runs the checks and stops at the subject.
    QStringList noTitle = allColumns();
    noTitle.removeAll(QStringLiteral("DTitle"));
    QTest::newRow("No drops it") << true << allColumns() << int(QMessageBox::No) << true << 0 << QString();
    QTest::newRow("Yes stores it") << true << allColumns() << int(QMessageBox::Yes) << true << 1 << QString();
    QTest::newRow("Yes without a subject stays")
        << true << noTitle << int(QMessageBox::Yes) << false << 0 << QStringLiteral("请输入子项主题！");
    // With nothing pending, the queued Yes is never asked for, and expected stays empty.
    QTest::newRow("nothing pending") << false << QStringList{} << int(QMessageBox::Yes) << true << 0 << QString();
}

void TestSubItems::closeQuestion()
{
    QFETCH(bool, change);
    QFETCH(QStringList, filled);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(int, storedAfter);
    QFETCH(QString, message);
    RecordSet *subItems = subItemsOf(QStringLiteral("OP1"));
    QVERIFY(subItems);
    auto w = window(subItems);
    if (change) {
        QVERIFY(w->commands()->run(QStringLiteral("新增")));
        fill(*w, filled);
    }
    // Closing from the quantity (Escape there): its focus leaving as the window goes must not
    // put the dropped or stored sub-item back into edit.
    inputOf(*w, QStringLiteral("Amount"))->setFocus();
    // The answer is queued before requestClose, so the close question gets it.
    m_prompter->answer(QMessageBox::StandardButton(answer));

    // requestClose reports whether the window closed, and the window's visibility must agree.
    QCOMPARE(w->requestClose(), closes);
    QCOMPARE(w->isVisible(), !closes);
    QCOMPARE(stored(QStringLiteral("OP1")), storedAfter);
    // Expected texts: first the save question (only when something is pending), then any check
    // message from answering Yes.
    QStringList expected;
    if (change)
        expected << QStringLiteral("业务子项资料尚未保存，保存吗？");
    if (!message.isEmpty())
        expected << message;
    QCOMPARE(m_prompter->texts(), expected);
    if (change) {
        QCOMPARE(m_prompter->messages().first().icon, QMessageBox::Question);
        QCOMPARE(m_prompter->messages().first().buttons, QMessageBox::Yes | QMessageBox::No);
    }
    if (closes) {
        // The shared cursor is left browsing, on the stored sub-item or without the dropped one.
        QCOMPARE(subItems->state(), RecordSet::State::Browse);
        // OP1 had no sub-items before, so the cursor holds 1 after a store and 0 after a drop.
        QCOMPARE(subItems->recordCount(), storedAfter);
    } else {
        // When the window stays open, the sub-item is still in Insert and the focus sits in the
        // missing subject input.
        QCOMPARE(subItems->state(), RecordSet::State::Insert);
        QCOMPARE(QApplication::focusWidget(), inputOf(*w, QStringLiteral("DTitle")));
    }
    if (storedAfter)
        QCOMPARE(storedTotals(QStringLiteral("OP1"), QStringLiteral("1")), (QVariantList{50.0, 400.0}));
}

// "删除" of the window and of the tab ask the same question; only OK deletes.
void TestSubItems::deleteAsks_data()
{
    QTest::addColumn<bool>("fromTab");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    // The left column is the row count remaining out of the two sub-items: 1 after OK, 2 after
    // Cancel.
    QTest::newRow("window, OK") << false << int(QMessageBox::Ok) << 1;
    QTest::newRow("window, Cancel") << false << int(QMessageBox::Cancel) << 2;
    QTest::newRow("tab, OK") << true << int(QMessageBox::Ok) << 1;
    QTest::newRow("tab, Cancel") << true << int(QMessageBox::Cancel) << 2;
}

void TestSubItems::deleteAsks()
{
    QFETCH(bool, fromTab);
    QFETCH(int, answer);
    QFETCH(int, left);
    addSubItem(QStringLiteral("OP1"), QStringLiteral("1"));
    addSubItem(QStringLiteral("OP1"), QStringLiteral("2"), QStringLiteral("尾款"));
    RecordSet *subItems = subItemsOf(QStringLiteral("OP1"));
    QVERIFY(subItems);
    // Sub-item 2 is made current, so the check that number 1 still exists proves the current
    // sub-item was the one deleted.
    QVERIFY(subItems->locate(QStringLiteral("DetailNo"), QStringLiteral("2")));
    std::unique_ptr<TfrmOperateNewChild> w;
    std::unique_ptr<SubItemTab> tab;
    CommandBar *bar = nullptr;
    if (fromTab) {
        // The tab and the window work on the same shared cursor; only the command bar used differs
        // between rows.
        tab = std::make_unique<SubItemTab>(subItems, nullptr);
        bar = tab->commands();
    } else {
        w = window(subItems);
        bar = w->commands();
    }
    // The queued answer goes to the single delete question.
    m_prompter->answer(QMessageBox::StandardButton(answer));

    QVERIFY(bar->run(QStringLiteral("删除")));
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("您真的要删除该业务子项记录吗？")});
    const Prompter::Message &m = m_prompter->messages().first();
    QCOMPARE(m.title, QStringLiteral("系统提示"));
    QCOMPARE(m.icon, QMessageBox::Warning);
    QCOMPARE(m.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(stored(QStringLiteral("OP1")), left);
    // Number 1 survives in every row: OK deleted only the current sub-item, and Cancel deleted
    // nothing.
    QCOMPARE(Sql::exists(QStringLiteral("SELECT 1 FROM tblOperateDetail WHERE DetailNo = '1'")), true);
    QCOMPARE(subItems->recordCount(), left);

    // Under an operation without sub-items there is nothing to ask about.
    m_prompter->clear();
    // Moving the operation cursor to OP2 empties the shared sub-item cursor. 删除 then still returns
    // true but asks nothing.
    QVERIFY(DataModule::instance().set(QStringLiteral("tblOperates2"))->locate(QStringLiteral("OperateID"),
                                                                               QStringLiteral("OP2")));
    QVERIFY(subItems->isEmpty());
    QVERIFY(bar->run(QStringLiteral("删除")));
    QVERIFY(m_prompter->messages().isEmpty());
}

// The cursor holds the current operation's sub-items and a new one takes its OperateID; under
// an operation not yet stored the tab starts none.
void TestSubItems::newSubItemTakesTheOperation()
{
    // Each operation gets one sub-item, so a cursor mixing them would show a count of 2.
    addSubItem(QStringLiteral("OP1"), QStringLiteral("1"));
    addSubItem(QStringLiteral("OP2"), QStringLiteral("7"));
    // Located on OP2, the cursor holds only that operation's sub-item, number 7.
    RecordSet *subItems = subItemsOf(QStringLiteral("OP2"));
    QVERIFY(subItems);
    QCOMPARE(subItems->recordCount(), 1);
    QCOMPARE(subItems->value(QStringLiteral("DetailNo")).toString(), QStringLiteral("7"));

    auto w = window(subItems);
    QVERIFY(w->commands()->run(QStringLiteral("新增")));
    QCOMPARE(subItems->value(QStringLiteral("OperateID")).toString(), QStringLiteral("OP2"));
    fill(*w, allColumns());
    QVERIFY(w->save());
    QCOMPARE(stored(QStringLiteral("OP2")), 2);
    QCOMPARE(stored(QStringLiteral("OP1")), 1);
    // The window is destroyed before the operation cursor moves, so it does not react to the
    // shared cursor changing underneath it.
    w.reset();

    // Locating OP1 again refills the shared cursor with OP1's single sub-item.
    RecordSet *ops = DataModule::instance().set(QStringLiteral("tblOperates2"));
    QVERIFY(ops->locate(QStringLiteral("OperateID"), QStringLiteral("OP1")));
    QCOMPARE(subItems->recordCount(), 1);
    QCOMPARE(subItems->value(QStringLiteral("OperateID")).toString(), QStringLiteral("OP1"));

    SubItemTab tab(subItems, nullptr);
    QVERIFY(tab.commands()->isEnabled(QStringLiteral("新增业务子项")));
    // A new, unstored operation leaves the sub-item cursor empty and disables both 新增业务子项 and 修改.
    ops->append();
    QVERIFY(subItems->isEmpty());
    QVERIFY(!tab.commands()->isEnabled(QStringLiteral("新增业务子项")));
    QVERIFY(!tab.commands()->isEnabled(QStringLiteral("修改")));
    // Posting the operation with ID OP3 enables 新增业务子项 again.
    ops->setValue(QStringLiteral("OperateID"), QStringLiteral("OP3"));
    ops->setValue(QStringLiteral("OperateTitle"), QStringLiteral("新合同"));
    QVERIFY(ops->post());
    QVERIFY(tab.commands()->isEnabled(QStringLiteral("新增业务子项")));
    bool opened = false;
    // The opener is replaced so no modal window blocks the test. It checks that the new sub-item
    // carries OP3 and cancels it.
    SubItemTab::setWindowOpener([&](QWidget *, RecordSet *rs) {
        opened = true;
        QCOMPARE(rs->value(QStringLiteral("OperateID")).toString(), QStringLiteral("OP3"));
        rs->cancel();
    });
    QVERIFY(tab.commands()->run(QStringLiteral("新增业务子项")));
    QVERIFY(opened);
}

// "新增业务子项" opens the modal window on a new sub-item; after it closes the tab's grid
// (columns of the list, sorted by number) shows what the window stored.
void TestSubItems::tabDrivesTheWindow()
{
    // Number 3 is inserted before 1, so the 1, 2, 3 order checked at the end comes from sorting,
    // not from insertion.
    addSubItem(QStringLiteral("OP1"), QStringLiteral("3"), QStringLiteral("三"));
    addSubItem(QStringLiteral("OP1"), QStringLiteral("1"), QStringLiteral("一"));
    RecordSet *subItems = subItemsOf(QStringLiteral("OP1"));
    QVERIFY(subItems);
    SubItemTab tab(subItems, nullptr);
    tab.show();

    // The header captions are read from the grid's model, in column order.
    QStringList captions;
    const QAbstractItemModel *model = tab.grid()->view()->model();
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, (QStringList{QStringLiteral("业务详细编号"), QStringLiteral("发生日期"), QStringLiteral("主题"),
                                    QStringLiteral("收支类型"), QStringLiteral("单价"), QStringLiteral("数量"),
                                    QStringLiteral("总计"), QStringLiteral("币别"), QStringLiteral("折人民币")}));

    QString seen;
    RecordSet::State state = RecordSet::State::Browse;
    QWidget *focused = nullptr, *number = nullptr;
    // A zero timer fires once the modal window's own event loop runs. It records the window's
    // name, title, cursor state and focus, stores number 2, then closes the window so the command
    // call returns.
    QTimer::singleShot(0, this, [&] {
        auto *w = qobject_cast<TfrmOperateNewChild *>(QApplication::activeModalWidget());
        if (!w)
            return;
        seen = w->objectName() + QLatin1Char('/') + w->windowTitle();
        state = w->subItems()->state();
        focused = w->focusWidget();
        number = inputOf(*w, QStringLiteral("DetailNo"));
        fill(*w, allColumns());
        enter(*w, QStringLiteral("DetailNo"), QStringLiteral("2"));
        w->commands()->run(QStringLiteral("保存"));
        w->commands()->run(QStringLiteral("关闭"));
    });
    // The command returns only after the modal window above is closed.
    QVERIFY(tab.commands()->run(QStringLiteral("新增业务子项")));
    QCOMPARE(seen, QStringLiteral("frmOperateNewChild/业务子项"));
    QCOMPARE(state, RecordSet::State::Insert);
    QVERIFY(focused);
    QCOMPARE(focused, number);
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(QLatin1Char('|'))));
    QCOMPARE(subItems->state(), RecordSet::State::Browse);

    QCoreApplication::processEvents(); // the grid re-sorts after a store once the event loop runs
    // sourceRowAt maps each visible grid row to its row in the cursor, so the numbers are read in
    // the grid's sorted order.
    QStringList numbers;
    for (int r = 0; r < tab.grid()->visibleDataRows(); ++r)
        numbers << subItems->value(tab.grid()->sourceRowAt(r), QStringLiteral("DetailNo")).toString();
    // Sub-item 2, stored by the window, sits between 1 and 3.
    QCOMPARE(numbers, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    QCOMPARE(storedTotals(QStringLiteral("OP1"), QStringLiteral("2")), (QVariantList{50.0, 400.0}));
}

// "修改" (button or double-click) puts the current sub-item into edit, or starts a new one on
// an empty list; "刷新" reads the operation's sub-items again.
void TestSubItems::tabModifyAndRefresh()
{
    addSubItem(QStringLiteral("OP1"), QStringLiteral("1"), QStringLiteral("一"));
    addSubItem(QStringLiteral("OP1"), QStringLiteral("2"), QStringLiteral("二"));
    // The cursor starts on OP2, which has no sub-items, so the first 修改 has nothing to edit and
    // starts a new sub-item instead.
    RecordSet *subItems = subItemsOf(QStringLiteral("OP2"));
    QVERIFY(subItems);
    SubItemTab tab(subItems, nullptr);
    tab.resize(800, 300);
    tab.show();
    QList<QPair<RecordSet::State, QString>> opened; // state and subject (or operation of a new one)
    // Each opening records the cursor state and the subject, or the OperateID for a new sub-item.
    // It checks the parent and the cursor, then cancels, so the next command starts from browsing.
    SubItemTab::setWindowOpener([&](QWidget *parent, RecordSet *rs) {
        QCOMPARE(parent, &tab);
        QCOMPARE(rs, subItems);
        const bool isNew = rs->state() == RecordSet::State::Insert;
        opened << qMakePair(rs->state(), rs->value(isNew ? QStringLiteral("OperateID") : QStringLiteral("DTitle")).toString());
        rs->cancel();
    });

    // The cursor is empty under OP2, so 修改 must open the window in Insert with OperateID OP2.
    QVERIFY(subItems->isEmpty());
    QVERIFY(tab.commands()->run(QStringLiteral("修改")));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.last(), qMakePair(RecordSet::State::Insert, QStringLiteral("OP2")));

    // Locating OP1 loads its two sub-items. 修改 then opens number 2, the current one, in Edit.
    QVERIFY(DataModule::instance().set(QStringLiteral("tblOperates2"))->locate(QStringLiteral("OperateID"),
                                                                               QStringLiteral("OP1")));
    QCOMPARE(subItems->recordCount(), 2);
    QVERIFY(subItems->locate(QStringLiteral("DetailNo"), QStringLiteral("2")));
    QVERIFY(tab.commands()->run(QStringLiteral("修改")));
    QCOMPARE(opened.last(), qMakePair(RecordSet::State::Edit, QStringLiteral("二")));

    // A double-click on a row opens that row.
    QAbstractItemView *view = tab.grid()->view();
    // The row showing number 1 is found by scanning column 0, so the test does not depend on the
    // grid's sort order.
    QModelIndex first;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == QLatin1String("1"))
            first = view->model()->index(r, 0);
    QVERIFY(first.isValid());
    const QPoint at = view->visualRect(first).center();
    // A click first makes the row current; the double-click then opens it, which is the third
    // opening.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened.last(), qMakePair(RecordSet::State::Edit, QStringLiteral("一")));

    // This row goes straight into the table, so the cursor still counts 2 until 刷新 reads the
    // sub-items again.
    addSubItem(QStringLiteral("OP1"), QStringLiteral("5"), QStringLiteral("五"));
    QCOMPARE(subItems->recordCount(), 2);
    // After 刷新 both the cursor and the grid show all three sub-items.
    QVERIFY(tab.commands()->run(QStringLiteral("刷新")));
    QCOMPARE(subItems->recordCount(), 3);
    QCOMPARE(tab.grid()->visibleDataRows(), 3);
}

// "汇率查询" shows the currency-rate editor modally over the window.
void TestSubItems::rateButtonOpensCurrencyEditor()
{
    RecordSet *subItems = subItemsOf(QStringLiteral("OP1"));
    QVERIFY(subItems);
    // append leaves a pending sub-item, so the test can check that the editor does not disturb it.
    subItems->append();
    auto w = window(subItems);
    QString seen;
    QWidget *over = nullptr;
    // A zero timer fires inside the modal editor's event loop. It records the editor's name, title
    // and parent, then closes it so the click returns.
    QTimer::singleShot(0, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = modal->objectName() + QLatin1Char('/') + modal->windowTitle();
        over = modal->parentWidget();
        modal->close();
    });
    QTest::mouseClick(w->rateButton(), Qt::LeftButton);
    QCOMPARE(seen, QStringLiteral("frmCurrencyRate/币别汇率设置"));
    QCOMPARE(over, w.get());
    // Opening and closing the currency editor leaves the new sub-item pending in Insert.
    QCOMPARE(subItems->state(), RecordSet::State::Insert);
}

// Another workstation changed or deleted the sub-item being edited: the save is refused with
// that message (not taken for a duplicate number) and the typed memo stays.
void TestSubItems::changedElsewhereIsRefused_data()
{
    QTest::addColumn<QString>("otherDoes");
    QTest::addColumn<QString>("message");
    // Each row pairs the statement run elsewhere with the start of the single message the save
    // must show.
    QTest::newRow("changed") << QStringLiteral("UPDATE tblOperateDetail SET DTitle = '尾款' WHERE DetailNo = '1'")
                             << QStringLiteral("该记录已被其他用户修改，请刷新后再修改。");
    QTest::newRow("deleted") << QStringLiteral("DELETE FROM tblOperateDetail WHERE DetailNo = '1'")
                             << QStringLiteral("该记录已被其他用户删除，请刷新。");
}

void TestSubItems::changedElsewhereIsRefused()
{
    QFETCH(QString, otherDoes);
    QFETCH(QString, message);
    // The stored sub-item has no Memo, which the count at the end depends on.
    addSubItem(QStringLiteral("OP1"), QStringLiteral("1"));
    RecordSet *subItems = subItemsOf(QStringLiteral("OP1"));
    QVERIFY(subItems);
    auto w = window(subItems);
    // Typing the memo puts the shared cursor into Edit on sub-item 1.
    enter(*w, QStringLiteral("Memo"), QStringLiteral("我的备注"));
    // The change is made through OtherWorkstation instead of the window's cursor, so the cursor
    // still holds the old row when it saves.
    OtherWorkstation other;
    other.exec(otherDoes);
    // An answer is queued for any question asked; the checks still allow only one message in
    // total.
    m_prompter->answer(QMessageBox::No);
    QVERIFY(!w->save());
    QCOMPARE(m_prompter->messages().size(), 1);
    QVERIFY2(m_prompter->lastText().startsWith(message), qPrintable(m_prompter->lastText()));
    // After the refusal the sub-item stays in Edit with the typed memo on screen.
    QCOMPARE(subItems->state(), RecordSet::State::Edit);
    QCOMPARE(shown(*w, QStringLiteral("Memo")), QStringLiteral("我的备注"));
    // No row in the table has a Memo, so the refused save wrote nothing; in the deleted row, no
    // row is left at all.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperateDetail WHERE Memo IS NOT NULL")).toInt(), 0);
}

QTEST_MAIN(TestSubItems)
#include "tst_subitems.moc"
