// QXR_BOTH_ENGINES
// The business operations: list under the owner rule, the main and the customer-scoped editor,
// the yuan amount and profit rate, the save checks and the close question.
#include "TestEnv.h"

#include "Prompter.h"
#include "customers/CustomerActions.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "grid/LookupCombo.h"
#include "main/MainWindow.h"
#include "maintenance/FileArea.h"
#include "operations/OperateEditor.h"
#include "operations/OperateForm.h"
#include "operations/OperateList.h"
#include "operations/OperationRules.h"
#include "operations/OperationWindows.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include "form/DateEdit.h"
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Runs one statement and discards its result.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }
// Returns the first column of the first row, so a descending ORDER BY yields the newest value.
QVariant scalar(const QString &sql, const QVariantMap &params = {}) { return Sql::scalar(sql, params); }

void addUser(const QString &id)
{
    const SqlDialect &d = Database::dialect();
    exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
         {{QStringLiteral("u"), id}, {QStringLiteral("s"), false}});
    // Grants every flag on both right codes '301' and '304'; each code is bound as a QString.
    for (const char *code : {"301", "304"})
        exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, Modify, %2, Query, Print) "
                            "VALUES (:u, :r, :t, :t, :t, :t, :t)")
                 .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Delete"))),
             {{QStringLiteral("u"), id}, {QStringLiteral("r"), QString::fromLatin1(code)}, {QStringLiteral("t"), true}});
}

// The owner is a QVariant so that a null value stores SUser as NULL, which is how O3 gets no
// owner.
void addOperation(const QString &id, const QString &cust, const QVariant &owner)
{
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, SUser) VALUES (:i, :t, :c, :s)"),
         {{QStringLiteral("i"), id}, {QStringLiteral("t"), id + QStringLiteral("号业务")}, {QStringLiteral("c"), cust},
          {QStringLiteral("s"), owner}});
}

// Reference rows every operation input offers; customers C1, C2; u1 owns O1, u2 owns O2, O3 has
// no owner; O1 has a sub-item.
void seed()
{
    // TU has rate 8.27 and TR rate 1. With an amount of 1000, TU gives 8270.
    exec(QStringLiteral("INSERT INTO tblCurrencyRate (CurrID, CurrName, Rate) VALUES ('TU', '测美元', 8.27), ('TR', '测人民币', 1)"));
    exec(QStringLiteral("INSERT INTO tblOperateOrigin (OriginID, OriginName) VALUES ('ZO', '测展会')"));
    exec(QStringLiteral("INSERT INTO tblOperateType (TypeID, TypeName) VALUES ('ZT', '测销售')"));
    exec(QStringLiteral("INSERT INTO tblOperateState (OperateStateID, OperateStateName) VALUES ('ZS', '测进行中')"));
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES ('C1', '东方贸易', 'u1'), ('C2', '西山公司', 'u2')"));
    // One contact per customer, so the scoped editor for C1 must offer 张三 but not 李四.
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name) VALUES ('L1', 'C1', '张三'), ('L2', 'C2', '李四')"));
    addUser(QStringLiteral("u1"));
    addUser(QStringLiteral("u2"));
    addOperation(QStringLiteral("O1"), QStringLiteral("C1"), QStringLiteral("u1"));
    addOperation(QStringLiteral("O2"), QStringLiteral("C2"), QStringLiteral("u2"));
    addOperation(QStringLiteral("O3"), QStringLiteral("C1"), QVariant());
    // This detail row is what makes deleting O1 fail in deleteAndEmptyList.
    exec(QStringLiteral("INSERT INTO tblOperateDetail (OperateID, DetailNo, DTitle) VALUES ('O1', '1', '定金')"));
}

void logIn(const QString &user)
{
    Session::setCurrentUserId(user);
    CurrentRights::instance().refresh();
}

// Unsorted; the order is whatever the cursor holds, and the comparisons here depend on that order.
QStringList codes(const RecordSet *rs)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("OperateID")).toString();
    return out;
}

QString lastLog()
{
    return scalar(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID DESC")).toString();
}

// Types into an input the way a user does: text, a pick from a list, a day, a tick.
void enter(OperateForm *f, const QString &column, const QString &value)
{
    // Works on the widget that takes focus for the column, so the type checks below match what the
    // user actually operates.
    QWidget *w = f->form()->input(column)->focusTarget();
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // Combos are matched by shown text, so kValues holds names such as 测展会 rather than codes
        // such as ZO.
        const int i = combo->findText(value);
        QVERIFY2(i >= 0, qPrintable(value));
        combo->setCurrentIndex(i);
    } else if (auto *date = qobject_cast<DateEdit *>(w)) {
        date->setDate(QDate::fromString(value, Qt::ISODate));
    } else if (auto *tick = qobject_cast<QCheckBox *>(w)) {
        // Only "1" ticks the box; any other value clears it.
        tick->setChecked(value == u"1");
    } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
        // Focusing, selecting all and inserting replaces the old text the way typing over it does.
        // An empty value clears the input.
        line->setFocus();
        line->selectAll();
        line->insert(value);
    } else {
        QFAIL(qPrintable(column));
    }
}

// Leaves an input as the Tab key would (what the amount and profit inputs react to).
void leave(OperateForm *f, const QString &column)
{
    QWidget *w = f->form()->input(column)->focusTarget();
    // The event is sent straight to the widget. Focus does not really move, but the FocusOut
    // handlers of the amount and profit inputs run.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

// Listed in the order the save checks run; saveChecksInOrder pairs index i with the i-th message.
const QStringList kFields{QStringLiteral("OperateID"), QStringLiteral("OperateTitle"), QStringLiteral("CustID"),
                          QStringLiteral("CreateDate"), QStringLiteral("OriginId"), QStringLiteral("TypeID"),
                          QStringLiteral("InOrOut"), QStringLiteral("WriteDate"), QStringLiteral("EndDate"),
                          QStringLiteral("OperateStateID")};
// Parallel to kFields by index. The dates are ISO strings for enter(), and the combo entries are
// shown names.
const QStringList kValues{QStringLiteral("N1"), QStringLiteral("新业务"), QStringLiteral("C1"), QStringLiteral("2026-01-02"),
                          QStringLiteral("测展会"), QStringLiteral("测销售"), QStringLiteral("收款"),
                          QStringLiteral("2026-01-03"), QStringLiteral("2026-06-30"), QStringLiteral("测进行中")};

// With skip set, exactly one field is left as it was, which is how each save check is triggered
// alone.
void fill(OperateForm *f, const QString &skip = QString())
{
    for (int i = 0; i < kFields.size(); ++i) {
        if (kFields.at(i) == skip)
            continue;
        if (kFields.at(i) == u"CustID") {
            // The customer is set by code and codeChanged is emitted by hand, as a user's pick
            // would do. Where the editor has no customer input, CustID is left alone.
            if (f->customerInput())
                f->customerInput()->setCode(kValues.at(i));
            if (f->customerInput())
                emit f->customerInput()->codeChanged(kValues.at(i));
            continue;
        }
        enter(f, kFields.at(i), kValues.at(i));
    }
}

} // namespace

class TestOperationWindows : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function and empties the operation window CustomerActions points to,
    // so the next test does not start with a window from this one.
    void cleanup() { CustomerActions::setOperationWindow({}); }
    void ruleArithmetic_data();
    void ruleArithmetic();
    void yuanAndRateFollowTheInputs();
    void ownerRuleAndOwnershipBySave();
    void saveChecksInOrder_data();
    void saveChecksInOrder();
    void closeQuestion();
    void newNeverPostsUnchecked();
    void deleteAndEmptyList();
    void scopedEditorKeepsItsCustomer();
    void commandHostsListAndEditor();
};

void TestOperationWindows::ruleArithmetic_data()
{
    QTest::addColumn<QVariant>("amount");
    QTest::addColumn<QVariant>("rate");
    QTest::addColumn<QVariant>("profit");
    QTest::addColumn<QVariant>("yuan");
    QTest::addColumn<QVariant>("profitRate");
    // 1000 × 8.27 = 8270 yuan, and 150 / 1000 = 0.15 profit rate.
    QTest::newRow("usd") << QVariant(1000.0) << QVariant(8.27) << QVariant(150.0) << QVariant(8270.0) << QVariant(0.15);
    QTest::newRow("zero amount") << QVariant(0.0) << QVariant(1.0) << QVariant(150.0) << QVariant(0.0) << QVariant(0.0);
    // A missing amount gives 0 yuan, but the profit rate stays null instead of dividing by it.
    QTest::newRow("empty amount counts as 0 for yuan") << QVariant() << QVariant(8.27) << QVariant(150.0)
                                                       << QVariant(0.0) << QVariant();
    QTest::newRow("no currency") << QVariant(1000.0) << QVariant() << QVariant() << QVariant() << QVariant();
    // 1 × 0.123456 rounds to four decimals, 0.1235. The profit rate 1 / 1 is 1.0.
    QTest::newRow("four decimals") << QVariant(1.0) << QVariant(0.123456) << QVariant(1.0) << QVariant(0.1235)
                                   << QVariant(1.0);
}

void TestOperationWindows::ruleArithmetic()
{
    QFETCH(QVariant, amount);
    QFETCH(QVariant, rate);
    QFETCH(QVariant, profit);
    QFETCH(QVariant, yuan);
    QFETCH(QVariant, profitRate);
    const QVariant y = OperationRules::yuan(amount, rate);
    // Null and non-null results must agree before any numbers are compared; the tolerance then
    // absorbs floating-point error.
    QCOMPARE(y.isNull(), yuan.isNull());
    if (!yuan.isNull())
        QVERIFY2(qAbs(y.toDouble() - yuan.toDouble()) < 1e-9, qPrintable(y.toString()));
    const QVariant r = OperationRules::profitRate(profit, amount);
    QCOMPARE(r.isNull(), profitRate.isNull());
    if (!profitRate.isNull())
        QVERIFY2(qAbs(r.toDouble() - profitRate.toDouble()) < 1e-12, qPrintable(r.toString()));
}

// The editor computes as the user types: a currency choice and leaving the amount give the yuan
// amount, leaving the profit the rate; without a currency the yuan amount stays as it was.
void TestOperationWindows::yuanAndRateFollowTheInputs()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    OperationRules::prepareList();
    TfrmOperates list;
    TfrmOperateNew editor;
    editor.show();
    RecordSet *ops = list.operations();
    // O3 has no owner, but Admin lists every operation, so it can be located.
    QVERIFY(ops->locate(QStringLiteral("OperateID"), QStringLiteral("O3")));
    QVERIFY(list.commands()->run(QStringLiteral("修改")));
    OperateForm *f = editor.inputs();

    // RMB is set to 5 in both the table and the cursor, so "unchanged" is checked against a known
    // non-null value.
    exec(QStringLiteral("UPDATE tblOperates SET RMB = 5 WHERE OperateID = 'O3'"));
    ops->setValue(QStringLiteral("RMB"), 5.0);
    enter(f, QStringLiteral("CompactAmount"), QStringLiteral("1000"));
    leave(f, QStringLiteral("CompactAmount"));
    QCOMPARE(ops->value(QStringLiteral("RMB")).toDouble(), 5.0); // no currency yet: unchanged

    // Choosing the currency alone recomputes RMB from the amount already entered: 1000 × 8.27 =
    // 8270.
    enter(f, QStringLiteral("CurrID"), QStringLiteral("测美元"));
    QCOMPARE(ops->value(QStringLiteral("RMB")).toDouble(), 8270.0);
    enter(f, QStringLiteral("Profit"), QStringLiteral("150"));
    leave(f, QStringLiteral("Profit"));
    QVERIFY(qAbs(ops->value(QStringLiteral("Rate")).toDouble() - 0.15) < 1e-12);
    // The shown yuan text carries no decimals for a whole number.
    QCOMPARE(f->form()->input(QStringLiteral("RMB"))->shownText(), QStringLiteral("8270"));

    enter(f, QStringLiteral("CompactAmount"), QStringLiteral("0"));
    leave(f, QStringLiteral("CompactAmount"));
    // Leaving profit again recomputes the rate against the new zero amount, which the rule turns
    // into 0.
    leave(f, QStringLiteral("Profit"));
    QCOMPARE(ops->value(QStringLiteral("Rate")).toDouble(), 0.0);
    // 0 × 1 = 0, so changing the currency keeps RMB at zero.
    enter(f, QStringLiteral("CurrID"), QStringLiteral("测人民币"));
    QCOMPARE(ops->value(QStringLiteral("RMB")).toDouble(), 0.0);
    QVERIFY(prompter.messages().isEmpty());
}

// An ordinary user lists only his own operations (also after "刷新"); whoever saves through
// "保存" becomes the owner.
void TestOperationWindows::ownerRuleAndOwnershipBySave()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    logIn(QStringLiteral("u1"));
    RecordSet *ops = OperationRules::prepareList();
    // u1 owns only O1; O3 has no owner and is not listed.
    QCOMPARE(codes(ops), QStringList{QStringLiteral("O1")});
    TfrmOperates list;
    QVERIFY(list.commands()->run(QStringLiteral("刷新")));
    QCOMPARE(codes(ops), QStringList{QStringLiteral("O1")});

    logIn(QStringLiteral("Admin"));
    // prepareList refills the same cursor ops already points to, so ops now shows all three codes.
    OperationRules::prepareList();
    QCOMPARE(codes(ops), (QStringList{QStringLiteral("O1"), QStringLiteral("O2"), QStringLiteral("O3")}));
    TfrmOperateNew editor;
    editor.show();
    QVERIFY(ops->locate(QStringLiteral("OperateID"), QStringLiteral("O2")));
    QVERIFY(list.commands()->run(QStringLiteral("修改")));
    // Every field except the code is filled, so O2 keeps its code but is moved to customer C1.
    fill(editor.inputs(), QStringLiteral("OperateID"));
    QVERIFY(editor.saveOperation());
    QCOMPARE(prompter.texts(), QStringList());
    // Saving through the editor stamps the saving user as owner, even over u2's earlier ownership.
    QCOMPARE(scalar(QStringLiteral("SELECT SUser FROM tblOperates WHERE OperateID = 'O2'")).toString(),
             QStringLiteral("Admin"));
    QCOMPARE(lastLog(), QStringLiteral("客户业务管理-业务资料-保存"));
    // The file area follows the customer just saved, C1.
    QCOMPARE(FileArea::instance().lastFolder(), FileArea::customerFolder(QStringLiteral("C1")));

    logIn(QStringLiteral("u2"));
    // O2 now belongs to Admin, so its former owner no longer sees it.
    QVERIFY(!codes(OperationRules::prepareList()).contains(QStringLiteral("O2")));
}

void TestOperationWindows::saveChecksInOrder_data()
{
    QTest::addColumn<bool>("scoped");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("message");
    // Messages in the same order as kFields, so row i expects the message for the field it skips.
    const QStringList mainMessages{QStringLiteral("请输入业务编码！"),     QStringLiteral("请输入业务标题！"),
                                   QStringLiteral("请选择输入相关客户！"), QStringLiteral("请输入业务资料建档时间！"),
                                   QStringLiteral("请选择输入业务来源！"), QStringLiteral("请选择输入业务类型！"),
                                   QStringLiteral("请选择输入收付类型！"), QStringLiteral("请选择输入签约日期！"),
                                   QStringLiteral("请选择输入合同截止日期！"), QStringLiteral("请选择业务状态！")};
    for (int i = 0; i < kFields.size(); ++i)
        QTest::newRow(qPrintable(QStringLiteral("main ") + kFields.at(i))) << false << kFields.at(i) << mainMessages.at(i);
    // An empty message means the save is expected to succeed.
    QTest::newRow("scoped: no customer check") << true << QStringLiteral("CustID") << QString();
    QTest::newRow("scoped signing date") << true << QStringLiteral("WriteDate") << QStringLiteral("请选择输入签约日期！");
}

// Every required input alone left empty stops "保存" with its own message; the scoped editor has
// no customer check.
void TestOperationWindows::saveChecksInOrder()
{
    QFETCH(bool, scoped);
    QFETCH(QString, skip);
    QFETCH(QString, message);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperates")).toInt();
    bool saved = false;
    if (!scoped) {
        OperationRules::prepareList();
        TfrmOperates list;
        TfrmOperateNew editor;
        editor.show();
        QVERIFY(list.commands()->run(QStringLiteral("新增")));
        fill(editor.inputs(), skip);
        saved = editor.saveOperation();
    } else {
        // Locating C2 first makes it the current customer the scoped editor takes its customer
        // from.
        RecordSet *customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
        QVERIFY(customers->locate(QStringLiteral("CustId"), QStringLiteral("C2")));
        RecordSet *ops = DataModule::instance().set(QStringLiteral("tblOperates"));
        // The row is appended before the editor is built, so the editor starts on that new row.
        ops->append();
        TfrmOperateNew1 editor;
        fill(editor.inputs(), skip);
        saved = editor.saveOperation();
    }
    // A save succeeds exactly when no message is expected, and then the table grows by one row.
    QCOMPARE(saved, message.isEmpty());
    QCOMPARE(prompter.lastText(), message);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperates")).toInt(), before + (saved ? 1 : 0));
    if (scoped && saved) // a new operation of the customer editor belongs to its customer
        QCOMPARE(scalar(QStringLiteral("SELECT CustID FROM tblOperates WHERE OperateID = 'N1'")).toString(),
                 QStringLiteral("C2"));
}

// No drops a new operation; Yes with an empty title keeps the editor with the title message; Yes
// on a complete one stores it without an owner and without a "保存" line.
void TestOperationWindows::closeQuestion()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    OperationRules::prepareList();
    TfrmOperates list;
    TfrmOperateNew editor;
    editor.show();
    // Counts listRequested signals, which show the editor handed control back to the list.
    QSignalSpy back(&editor, &TfrmOperateNew::listRequested);
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperates")).toInt();

    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    fill(editor.inputs());
    // The answer is queued before the question is asked; the prompter returns it when closeEditor
    // prompts.
    prompter.answer(QMessageBox::No);
    // No discards the new row and still closes, so nothing is stored and the list is requested
    // once.
    QVERIFY(editor.closeEditor());
    QCOMPARE(prompter.lastText(), QStringLiteral("业务资料数据尚未保存，保存吗？"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperates")).toInt(), before);
    QCOMPARE(back.count(), 1);

    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    fill(editor.inputs(), QStringLiteral("OperateTitle"));
    prompter.answer(QMessageBox::Yes);
    // Yes runs the save checks. The missing title stops the close, so the editor stays and no
    // signal is sent.
    QVERIFY(!editor.closeEditor());
    QCOMPARE(prompter.lastText(), QStringLiteral("请输入业务标题！"));
    QCOMPARE(back.count(), 1);

    enter(editor.inputs(), QStringLiteral("OperateTitle"), QStringLiteral("补上标题"));
    prompter.answer(QMessageBox::Yes);
    QVERIFY(editor.closeEditor());
    QCOMPARE(back.count(), 2);
    // Saving through the close question leaves SUser empty and writes no 保存 log line, unlike the
    // 保存 command.
    QVERIFY(scalar(QStringLiteral("SELECT SUser FROM tblOperates WHERE OperateID = 'N1'")).isNull());
    QVERIFY(lastLog() != QStringLiteral("客户业务管理-业务资料-保存"));

    // An ordinary user's new operation stored this way has no owner: his list drops it at once.
    logIn(QStringLiteral("u1"));
    OperationRules::prepareList();
    QCOMPARE(codes(list.operations()), QStringList{QStringLiteral("O1")});
    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    // All fields but the code are filled and N2 is typed separately, because N1 now exists.
    fill(editor.inputs(), QStringLiteral("OperateID"));
    enter(editor.inputs(), QStringLiteral("OperateID"), QStringLiteral("N2"));
    prompter.answer(QMessageBox::Yes);
    QVERIFY(editor.closeEditor());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tblOperates WHERE OperateID = 'N2'")).toInt(), 1);
    // N2 is stored with no owner, so u1's owner-filtered list still shows only O1.
    QCOMPARE(codes(list.operations()), QStringList{QStringLiteral("O1")});
}

// "新增" over a changed operation asks the close question and runs its checks: an operation
// whose title was emptied is neither stored nor dropped; Yes with the title stores it; No drops
// the change. Nothing reaches the table unchecked.
void TestOperationWindows::newNeverPostsUnchecked()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    OperationRules::prepareList();
    TfrmOperates list;
    TfrmOperateNew editor;
    editor.show();
    // The editor's own cursor, read from here on to see whether a row is in Edit or Insert.
    RecordSet *ops = editor.inputs()->operations();
    QVERIFY(list.commands()->run(QStringLiteral("新增")));
    fill(editor.inputs());
    // Stores N1 through the form's save, so later steps work on an existing row.
    QVERIFY(editor.inputs()->save());
    const auto title = [] {
        return scalar(QStringLiteral("SELECT OperateTitle FROM tblOperates WHERE OperateID = 'N1'")).toString();
    };
    QCOMPARE(title(), QStringLiteral("新业务"));
    const QString question = QStringLiteral("业务资料数据尚未保存，保存吗？");

    enter(editor.inputs(), QStringLiteral("OperateTitle"), QString());
    prompter.clear();
    prompter.answer(QMessageBox::Yes);
    // 新增 asks the close question first. Yes runs the checks, which fail on the empty title.
    QVERIFY(editor.commands()->run(QStringLiteral("新增")));
    QCOMPARE(prompter.texts(), (QStringList{question, QStringLiteral("请输入业务标题！")}));
    QCOMPARE(title(), QStringLiteral("新业务"));
    // The failed check leaves the row in Edit with the old title still stored.
    QCOMPARE(ops->state(), RecordSet::State::Edit);

    enter(editor.inputs(), QStringLiteral("OperateTitle"), QStringLiteral("改过的标题"));
    prompter.clear();
    prompter.answer(QMessageBox::Yes);
    QVERIFY(editor.commands()->run(QStringLiteral("新增")));
    QCOMPARE(prompter.texts(), QStringList{question});
    QCOMPARE(title(), QStringLiteral("改过的标题"));
    // After a successful store, 新增 goes on to open a new row.
    QCOMPARE(ops->state(), RecordSet::State::Insert);

    // Cancels that new row so N1 can be located and edited again.
    ops->cancel();
    QVERIFY(ops->locate(QStringLiteral("OperateID"), QStringLiteral("N1")));
    enter(editor.inputs(), QStringLiteral("OperateTitle"), QStringLiteral("不要的改动"));
    prompter.clear();
    prompter.answer(QMessageBox::No);
    QVERIFY(editor.commands()->run(QStringLiteral("新增")));
    QCOMPARE(prompter.texts(), QStringList{question});
    // No discards the edit, so the stored title is unchanged while a new row still opens.
    QCOMPARE(title(), QStringLiteral("改过的标题"));
    QCOMPARE(ops->state(), RecordSet::State::Insert);
}

void TestOperationWindows::deleteAndEmptyList()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    ScriptedPrompter prompter;
    logIn(QStringLiteral("Admin"));
    RecordSet *ops = OperationRules::prepareList();
    TfrmOperates list;
    QVERIFY(ops->locate(QStringLiteral("OperateID"), QStringLiteral("O1")));
    QVERIFY(list.commands()->run(QStringLiteral("删除")));
    // O1 has a detail row, so deletion is refused outright and the confirmation question is never
    // asked.
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("对不起，该业务资料包括业务子项信息，不能删除！")});
    QVERIFY(ops->locate(QStringLiteral("OperateID"), QStringLiteral("O3")));
    prompter.clear();
    // Cancel is queued as the answer to the confirmation question, so O3 survives this attempt.
    prompter.answer(QMessageBox::Cancel);
    QVERIFY(list.commands()->run(QStringLiteral("删除")));
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("您真的要删除该业务项目吗？")});
    QCOMPARE(codes(ops).size(), 3);
    prompter.answer(QMessageBox::Ok);
    QVERIFY(list.commands()->run(QStringLiteral("删除")));
    // Ok deletes O3, and the list keeps its order for the remaining two codes.
    QCOMPARE(codes(ops), (QStringList{QStringLiteral("O1"), QStringLiteral("O2")}));

    // An empty list: "删除" logs and asks nothing; "修改" starts a new operation.
    exec(QStringLiteral("DELETE FROM tblOperateDetail"));
    exec(QStringLiteral("DELETE FROM tblOperates"));
    QVERIFY(list.commands()->run(QStringLiteral("刷新")));
    QVERIFY(ops->isEmpty());
    prompter.clear();
    QVERIFY(list.commands()->run(QStringLiteral("删除")));
    // With no row, 删除 shows no prompt at all but still writes its log line.
    QVERIFY(prompter.messages().isEmpty());
    QCOMPARE(lastLog(), QStringLiteral("客户业务管理-业务资料-删除"));
    QSignalSpy opened(&list, &TfrmOperates::editorRequested);
    QVERIFY(list.commands()->run(QStringLiteral("修改")));
    // 修改 on an empty list appends a row instead of editing one, and emits editorRequested once.
    QCOMPARE(ops->state(), RecordSet::State::Insert);
    QCOMPARE(opened.count(), 1);
}

// The customer editor's operation tab hands its new operation to the scoped editor, which keeps
// it on that customer and lists that customer's contacts only.
void TestOperationWindows::scopedEditorKeepsItsCustomer()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("Admin"));
    ScriptedPrompter prompter;
    RecordSet *customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
    QVERIFY(customers->locate(QStringLiteral("CustId"), QStringLiteral("C1")));
    RecordSet *ops = DataModule::instance().set(QStringLiteral("tblOperates"));
    // With C1 current, the shared operation set holds only C1's operations, O1 and O3.
    QCOMPARE(codes(ops), (QStringList{QStringLiteral("O1"), QStringLiteral("O3")}));
    ops->append();
    TfrmOperateNew1 editor;
    // Building the editor fills the appended row's CustID from the current customer.
    QCOMPARE(ops->value(QStringLiteral("CustID")).toString(), QStringLiteral("C1"));
    QComboBox *contacts = editor.inputs()->contactInput();
    QStringList names;
    for (int i = 0; i < contacts->count(); ++i)
        names << contacts->itemText(i);
    QVERIFY2(names.contains(QStringLiteral("张三")) && !names.contains(QStringLiteral("李四")), qPrintable(names.join(u',')));

    // The link tick enables "联系客户" and its button.
    QVERIFY(!editor.inputs()->linkCustomerInput()->isEnabled());
    enter(editor.inputs(), QStringLiteral("Link"), QStringLiteral("1"));
    QVERIFY(editor.inputs()->linkCustomerInput()->isEnabled());
    QVERIFY(editor.inputs()->linkCustomerButton()->isEnabled());
    // Drops the appended row so nothing is stored.
    ops->cancel();
}

// "业务资料" hosts the list with the file area hidden; the editor hides the navigation column and
// "关闭" brings the list back.
void TestOperationWindows::commandHostsListAndEditor()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    logIn(QStringLiteral("u1"));
    ScriptedPrompter prompter;
    TfrmMain main;
    // firstShow must succeed before commands are run on the main window.
    QVERIFY(main.firstShow());
    QVERIFY(main.runCommand(QStringLiteral("Act_OperatesInfo")));
    OperationWindows &w = OperationWindows::of(main);
    QVERIFY(w.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!main.isFileAreaShown());
    QCOMPARE(main.navigationPage(), QStringLiteral("业务管理"));
    // The hosted list applies the owner rule, so u1 sees only O1.
    QCOMPARE(codes(w.list()->operations()), QStringList{QStringLiteral("O1")});
    // The file area follows the customer of the current operation, O1's C1.
    QCOMPARE(FileArea::instance().lastFolder(), FileArea::customerFolder(QStringLiteral("C1")));
    QCOMPARE(lastLog(), QStringLiteral("客户业务管理-业务资料"));

    QVERIFY(w.list()->commands()->run(QStringLiteral("修改")));
    QVERIFY(w.editor()->contentPanel()->isVisibleTo(&main));
    QVERIFY(!main.isNavigationShown());
    // The customer input shows the customer's name rather than the code C1.
    QCOMPARE(w.editor()->inputs()->customerInput()->text(), QStringLiteral("东方贸易"));
    // No is queued for the close question that 关闭 raises, so the edited row is discarded.
    prompter.answer(QMessageBox::No);
    QVERIFY(w.editor()->commands()->run(QStringLiteral("关闭")));
    QVERIFY(w.list()->contentPanel()->isVisibleTo(&main));
    QVERIFY(main.isNavigationShown());
    QVERIFY(w.list()->commands()->run(QStringLiteral("关闭")));
    // Closing the list hides its panel from the main window.
    QVERIFY(!w.list()->contentPanel()->isVisibleTo(&main));
}

QTEST_MAIN(TestOperationWindows)
#include "tst_operationwindows.moc"
