/*
 * Checks RecordForm through a Fixture that shows a customer window with seven inputs bound to a
 * tblCustomers set. The Fixture also adds a jump after the country, makes the save button the last
 * target, and sets four required fields. init() gives each test function a new TestEnv and a
 * ScriptedPrompter, inserts country US and customer C1 owned by 'other', and the prompter records
 * and answers the form's questions. The cases cover Enter moving the focus, required checks on
 * what inputs show, showing a row without editing it and typing that starts an edit, empty values
 * in each input kind, the close question, the save path's owner stamp, hook and log line, labels,
 * and read-only numbers.
 */
#include "TestEnv.h"

#include "Prompter.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "form/RecordForm.h"
#include "log/LogService.h"

#include <QApplication>
#include <QComboBox>
#include "form/DateEdit.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Collects the operate text of every log entry, in the order LogService returns them, so tests can
// compare counts and the last line.
QStringList logLines()
{
    QStringList out;
    for (const LogEntry &e : LogService::entries())
        out << e.operate;
    return out;
}

int customers()
{
    return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt();
}

// Text inputs expose a QLineEdit as their focus target. qobject_cast gives null when the target is
// another widget type.
QLineEdit *line(RecordForm &f, const QString &column)
{
    return qobject_cast<QLineEdit *>(f.input(column)->focusTarget());
}

// A customer form in the shape of the customer editor, with the region jump.
struct Fixture {
    QWidget window;
    RecordSet *rs;
    RecordForm *form;
    QPushButton *save;

    Fixture()
    {
        // The set and the form are children of window, so they are destroyed with the Fixture.
        rs = new RecordSet(QStringLiteral("tblCustomers"), &window);
        rs->open();
        form = new RecordForm(rs, &window);
        auto *layout = new QVBoxLayout(&window);
        auto add = [&](const QString &column, const QString &label, const InputSpec &inputSpec) {
            FormInput *in = form->add(column, label, inputSpec);
            layout->addWidget(form->label(column));
            layout->addWidget(in->widget());
        };
        add(QStringLiteral("CustId"), QStringLiteral("客户代码："), InputSpec::of(FormInput::Kind::Text));
        add(QStringLiteral("CustName"), QStringLiteral("客户名称："), InputSpec::of(FormInput::Kind::Text));
        add(QStringLiteral("CountryID"), QStringLiteral("国　　家："),
            InputSpec::lookup(QStringLiteral("tblCountry"), QStringLiteral("CountryID"), QStringLiteral("CountryName")));
        add(QStringLiteral("DistID"), QStringLiteral("地　　区："),
            InputSpec::lookup(QStringLiteral("tblCustDist"), QStringLiteral("DistID"), QStringLiteral("DistName")));
        add(QStringLiteral("City"), QStringLiteral("城　　市："), InputSpec::of(FormInput::Kind::Text));
        add(QStringLiteral("Memo"), QStringLiteral("备　　注："), InputSpec::of(FormInput::Kind::Memo));
        add(QStringLiteral("CreateDate"), QStringLiteral("建档日期："), InputSpec::of(FormInput::Kind::Date));
        save = new QPushButton(QStringLiteral("保存"), &window);
        layout->addWidget(save);
        // After the country, Enter goes to the region only when the shown text is 中国, and
        // otherwise to City. A missing country therefore also goes to City.
        form->setJump(QStringLiteral("CountryID"), [this] {
            return form->input(QStringLiteral("CountryID"))->shownText() == QStringLiteral("中国")
                ? QStringLiteral("DistID") : QStringLiteral("City");
        });
        // Enter on the last input hands the focus to the save button.
        form->setLastTarget(save);
        form->addRequired(QStringLiteral("CustId"), QStringLiteral("请输入客户简称！"));
        form->addRequired(QStringLiteral("CustName"), QStringLiteral("请输入客户名称！"));
        form->addRequired(QStringLiteral("CountryID"), QStringLiteral("请选择国家！"));
        form->addRequired(QStringLiteral("CreateDate"), QStringLiteral("请输入客户建档日期！"));
        window.show();
        // The window is shown and made active so that focusWidget and key clicks work on it.
        QApplication::setActiveWindow(&window);
    }
    void fillValid()
    {
        line(*form, QStringLiteral("CustId"))->setText(QStringLiteral("C9"));
        line(*form, QStringLiteral("CustName"))->setText(QStringLiteral("Nine"));
        // Fills all four required inputs, taking the country at combo index 1 and a fixed date.
        qobject_cast<QComboBox *>(form->input(QStringLiteral("CountryID"))->focusTarget())->setCurrentIndex(1);
        qobject_cast<DateEdit *>(form->input(QStringLiteral("CreateDate"))->focusTarget())->setDate(QDate(2004, 3, 5));
    }
};

} // namespace

class TestRecordForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void enterOrderWithJump_data();
    void enterOrderWithJump();
    void requiredOnShownTexts_data();
    void requiredOnShownTexts();
    void followsRowAndTypingStartsEdit();
    void emptyValuesRoundTrip();
    void closeQuestion_data();
    void closeQuestion();
    void closeQuestionRefusedByChecks();
    void savePathStampsOwnerAndLogs();
    void inputsAreLabelled();
    void computedNumbersShownReadably_data();
    void computedNumbersShownReadably();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

void TestRecordForm::init()
{
    m_env = std::make_unique<TestEnv>();
    QXR_REQUIRE_ENV(*m_env);
    m_prompter = std::make_unique<ScriptedPrompter>();
    Sql::exec(QStringLiteral("INSERT INTO tblCountry (CountryID, CountryName) VALUES ('US', '美国')"));
    // C1 is owned by 'other', so later checks can tell an owner that was kept from one that was
    // stamped.
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, CountryID, SUser) "
                             "VALUES ('C1', 'One', 'CN', 'other')"));
}

void TestRecordForm::cleanup()
{
    // The prompter is released before the environment, in reverse order of creation.
    m_prompter.reset();
    m_env.reset();
}

void TestRecordForm::enterOrderWithJump_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<bool>("regionEnabled");
    QTest::addColumn<QString>("afterCountry");
    QTest::newRow("中国 goes to the region") << QStringLiteral("CN") << true << QStringLiteral("DistID");
    QTest::newRow("another country skips it") << QStringLiteral("US") << true << QStringLiteral("City");
    QTest::newRow("no country skips it") << QString() << true << QStringLiteral("City");
    // Even with 中国, a disabled region is passed over and Enter lands on City.
    QTest::newRow("disabled region is passed over") << QStringLiteral("CN") << false << QStringLiteral("City");
}

void TestRecordForm::enterOrderWithJump()
{
    QFETCH(QString, country);
    QFETCH(bool, regionEnabled);
    QFETCH(QString, afterCountry);
    Fixture fx;
    fx.rs->first();
    fx.rs->setValue(QStringLiteral("CountryID"), country.isEmpty() ? QVariant() : QVariant(country));
    fx.form->input(QStringLiteral("DistID"))->focusTarget()->setEnabled(regionEnabled);

    fx.form->focus(QStringLiteral("CustId"));
    const QStringList expected = {QStringLiteral("CustName"), QStringLiteral("CountryID"), afterCountry};
    for (const QString &column : expected) {
        // Each Enter moves the focus on by one input in the expected sequence.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), fx.form->input(column)->focusTarget());
    }
    // Enter in the multi-line input starts a new line; the last input hands over to the button.
    fx.form->focus(QStringLiteral("Memo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), fx.form->input(QStringLiteral("Memo"))->focusTarget());
    fx.form->focus(QStringLiteral("CreateDate"));
    // Keypad Enter acts like Return on the last input.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), fx.save);
}

void TestRecordForm::requiredOnShownTexts_data()
{
    QTest::addColumn<QString>("clear");
    QTest::addColumn<QString>("message");
    QTest::newRow("code") << QStringLiteral("CustId") << QStringLiteral("请输入客户简称！");
    QTest::newRow("name") << QStringLiteral("CustName") << QStringLiteral("请输入客户名称！");
    // A stored code that names no entry shows nothing, and counts as missing.
    QTest::newRow("unknown country code") << QStringLiteral("CountryID") << QStringLiteral("请选择国家！");
    QTest::newRow("date") << QStringLiteral("CreateDate") << QStringLiteral("请输入客户建档日期！");
}

void TestRecordForm::requiredOnShownTexts()
{
    QFETCH(QString, clear);
    QFETCH(QString, message);
    Fixture fx;
    fx.rs->append();
    fx.fillValid();
    line(*fx.form, QStringLiteral("CustName"))->clear();          // two gaps: the earlier one wins...
    line(*fx.form, QStringLiteral("CustName"))->setText(QStringLiteral("Nine"));
    // CountryID gets XX, a code that names no country. The value is then non-null, as checked
    // next, yet the input shows nothing. CreateDate is nulled in the record, and the text fields
    // are cleared in their inputs.
    if (clear == QLatin1String("CountryID"))
        fx.rs->setValue(clear, QStringLiteral("XX"));
    else if (clear == QLatin1String("CreateDate"))
        fx.rs->setValue(clear, QVariant());
    else
        line(*fx.form, clear)->clear();
    QVERIFY(!fx.rs->value(QStringLiteral("CountryID")).isNull());
    const int before = customers();
    QVERIFY(!fx.form->save(QStringLiteral("客户业务管理-客户资料-保存")));
    // Exactly one prompt appears, with the failing field's message. Focus then moves to that
    // field, no row is stored, and the new row stays pending.
    QCOMPARE(m_prompter->texts(), QStringList{message});
    QCOMPARE(QApplication::focusWidget(), fx.form->input(clear)->focusTarget());
    QCOMPARE(customers(), before);
    QCOMPARE(fx.rs->state(), RecordSet::State::Insert);
}

void TestRecordForm::followsRowAndTypingStartsEdit()
{
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, CountryID, CreateDate) "
                             "VALUES ('C2', 'Two', 'US', :d)"), {{QStringLiteral("d"), QDate(2004, 3, 5)}});
    Fixture fx;
    fx.rs->refresh();
    fx.rs->locate(QStringLiteral("CustId"), QStringLiteral("C2"));
    QCOMPARE(line(*fx.form, QStringLiteral("CustName"))->text(), QStringLiteral("Two"));
    QCOMPARE(fx.form->input(QStringLiteral("CountryID"))->shownText(), QStringLiteral("美国"));
    QCOMPARE(fx.form->input(QStringLiteral("CreateDate"))->shownText(), QStringLiteral("2004-03-05"));
    QCOMPARE(fx.rs->state(), RecordSet::State::Browse); // showing a row is not a change

    // Typing into City moves the set from Browse to Edit and writes the text through at once.
    QTest::keyClicks(line(*fx.form, QStringLiteral("City")), QStringLiteral("Xi"));
    QCOMPARE(fx.rs->state(), RecordSet::State::Edit);
    QCOMPARE(fx.rs->value(QStringLiteral("City")).toString(), QStringLiteral("Xi"));
    auto *country = qobject_cast<QComboBox *>(fx.form->input(QStringLiteral("CountryID"))->focusTarget());
    country->setCurrentIndex(country->findText(QStringLiteral("中国")));
    QCOMPARE(fx.rs->value(QStringLiteral("CountryID")).toString(), QStringLiteral("CN"));

    // Cancel reverts both City and the country, and the inputs show the stored row again.
    fx.rs->cancel();
    QCOMPARE(line(*fx.form, QStringLiteral("City"))->text(), QString());
    QCOMPARE(fx.form->input(QStringLiteral("CountryID"))->shownText(), QStringLiteral("美国"));
}

void TestRecordForm::emptyValuesRoundTrip()
{
    QWidget owner;
    RecordSet rs(QStringLiteral("tblCustomerState"));
    RecordForm form(&rs, &owner);
    // The set is never opened: the inputs are driven only through load, shownText and value.
    FormInput *time = form.add(QStringLiteral("LinkTime"), QStringLiteral("联系时间："), InputSpec::of(FormInput::Kind::Time));
    FormInput *date = form.add(QStringLiteral("LinkDate"), QStringLiteral("联系日期："), InputSpec::of(FormInput::Kind::Date));
    FormInput *charge = form.add(QStringLiteral("Charge"), QStringLiteral("费用开销："), InputSpec::of(FormInput::Kind::Number));
    FormInput *pick = form.add(QStringLiteral("LinkType"), QStringLiteral("联系方式："),
                               InputSpec::pick({QStringLiteral("电话"), QStringLiteral("拜访")}));
    for (FormInput *in : {time, date, charge, pick}) {
        // Null loaded into each kind shows nothing and hands back null, not 0 or a default date.
        in->load(QVariant());
        QCOMPARE(in->shownText(), QString());
        QVERIFY(in->value().isNull());
    }
    time->load(QStringLiteral("09:05:03"));
    QCOMPARE(time->value().toString(), QStringLiteral("09:05:03"));
    // 2004-02-29 is a leap day, which the date input must return unchanged.
    date->load(QDate(2004, 2, 29));
    QCOMPARE(date->value().toDate(), QDate(2004, 2, 29));
    charge->load(12.5);
    QCOMPARE(charge->shownText(), QStringLiteral("12.5"));
    QCOMPARE(charge->value().toDouble(), 12.5);
    pick->load(QStringLiteral("拜访"));
    QCOMPARE(pick->shownText(), QStringLiteral("拜访"));
    QCOMPARE(pick->value().toString(), QStringLiteral("拜访"));
    // The date's clear button empties it again.
    auto *clear = date->widget()->findChild<QToolButton *>();
    QVERIFY(clear);
    clear->click();
    QVERIFY(date->value().isNull());
}

void TestRecordForm::closeQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("newRow");
    QTest::newRow("yes, change") << true << false;
    QTest::newRow("yes, new row") << true << true;
    QTest::newRow("no, change") << false << false;
    QTest::newRow("no, new row") << false << true;
}

void TestRecordForm::closeQuestion()
{
    QFETCH(bool, yes);
    QFETCH(bool, newRow);
    Fixture fx;
    const int logBefore = int(logLines().size());
    const int before = customers();
    if (newRow) {
        fx.rs->append();
        fx.fillValid();
    } else {
        fx.rs->locate(QStringLiteral("CustId"), QStringLiteral("C1"));
        fx.fillValid();
        // After fillValid the code is set back to C1, so saving updates C1 rather than adding C9.
        line(*fx.form, QStringLiteral("CustId"))->setText(QStringLiteral("C1"));
    }
    m_prompter->answer(yes ? QMessageBox::Yes : QMessageBox::No);
    // confirmClose returns true for both answers: Yes saves, No discards, and either way the set
    // ends in Browse.
    QVERIFY(fx.form->confirmClose(&fx.window, QStringLiteral("客户资料数据尚未保存，保存吗？")));
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("客户资料数据尚未保存，保存吗？")});
    QCOMPARE(m_prompter->messages().first().icon, QMessageBox::Question);
    QCOMPARE(m_prompter->messages().first().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(fx.rs->state(), RecordSet::State::Browse);
    QCOMPARE(logLines().size(), logBefore); // neither path writes a log line
    const QString code = newRow ? QStringLiteral("C9") : QStringLiteral("C1");
    const QVariant name = Sql::scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = :c"),
                                      {{QStringLiteral("c"), code}});
    const QVariant owner = Sql::scalar(QStringLiteral("SELECT SUser FROM tblCustomers WHERE CustId = :c"),
                                       {{QStringLiteral("c"), code}});
    if (yes) {
        QCOMPARE(name.toString(), QStringLiteral("Nine"));
        // No owner stamp on this path: a change keeps its owner, a new row has none.
        QCOMPARE(owner.toString(), newRow ? QString() : QStringLiteral("other"));
        QCOMPARE(customers(), before + (newRow ? 1 : 0));
    } else {
        // No leaves the row count unchanged and C1 keeps its name One.
        QCOMPARE(customers(), before);
        if (!newRow)
            QCOMPARE(name.toString(), QStringLiteral("One"));
    }
}

void TestRecordForm::closeQuestionRefusedByChecks()
{
    Fixture fx;
    fx.rs->append();
    // Only CustId is filled, so CustName is the first missing required field.
    line(*fx.form, QStringLiteral("CustId"))->setText(QStringLiteral("C9"));
    m_prompter->answer(QMessageBox::Yes);
    // Yes runs the required checks, which refuse. confirmClose returns false, keeps the row in
    // Insert, and puts the focus on the gap.
    QVERIFY(!fx.form->confirmClose(&fx.window, QStringLiteral("客户资料数据尚未保存，保存吗？")));
    QCOMPARE(m_prompter->lastText(), QStringLiteral("请输入客户名称！"));
    QCOMPARE(fx.rs->state(), RecordSet::State::Insert);
    QCOMPARE(QApplication::focusWidget(), fx.form->input(QStringLiteral("CustName"))->focusTarget());

    // Nothing pending: no question at all.
    fx.rs->cancel();
    m_prompter->clear();
    QVERIFY(fx.form->confirmClose(&fx.window, QStringLiteral("客户资料数据尚未保存，保存吗？")));
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestRecordForm::savePathStampsOwnerAndLogs()
{
    Fixture fx;
    // With stamping on, saving writes the current user into SUser, so C1's owner 'other' becomes
    // Admin.
    fx.form->setStampOwner(true);
    int hooked = 0;
    // Counts how many times the save path reaches the hook.
    fx.form->setBeforeStore([&] { ++hooked; });
    fx.rs->locate(QStringLiteral("CustId"), QStringLiteral("C1"));
    fx.fillValid();
    line(*fx.form, QStringLiteral("CustId"))->setText(QStringLiteral("C1"));
    QVERIFY(fx.form->save(QStringLiteral("客户业务管理-客户资料-保存")));
    QCOMPARE(logLines().last(), QStringLiteral("客户业务管理-客户资料-保存"));
    QCOMPARE(hooked, 1);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT SUser FROM tblCustomers WHERE CustId = 'C1'")).toString(),
             QStringLiteral("Admin"));

    // A refused check still leaves its log line and runs nothing further.
    const int lines = int(logLines().size());
    line(*fx.form, QStringLiteral("CustName"))->clear();
    // A refused save still adds one log line, but the hook count stays at 1.
    QVERIFY(!fx.form->save(QStringLiteral("客户业务管理-客户资料-保存")));
    QCOMPARE(logLines().size(), lines + 1);
    QCOMPARE(hooked, 1);
}

void TestRecordForm::inputsAreLabelled()
{
    Fixture fx;
    for (const QString &column : fx.form->columns()) {
        QLabel *label = fx.form->label(column);
        QWidget *target = fx.form->input(column)->focusTarget();
        QCOMPARE(label->buddy(), target);
        QVERIFY(!target->accessibleName().isEmpty());
        // For example, the label 客户代码： starts with the accessible name 客户代码.
        QVERIFY(label->text().startsWith(target->accessibleName()));
    }
}

void TestRecordForm::computedNumbersShownReadably_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // 0.0888888449267313 shows as 0.0889, 8270.0 shows no decimals, and 1234.5 keeps its single
    // decimal.
    QTest::newRow("ratio") << 0.0888888449267313 << QStringLiteral("0.0889");
    QTest::newRow("whole") << 8270.0 << QStringLiteral("8270");
    QTest::newRow("cents") << 1234.5 << QStringLiteral("1234.5");
    // -0.00001 rounds to zero and shows as 0 without a minus sign.
    QTest::newRow("tiny negative") << -0.00001 << QStringLiteral("0");
    QTest::newRow("negative") << -50.25 << QStringLiteral("-50.25");
}

// A read-only input showing a computed number (yuan amount, profit rate) rounds for reading;
// the record keeps the number itself.
void TestRecordForm::computedNumbersShownReadably()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QWidget host;
    // in is declared after host, so it is destroyed first while host is still alive.
    std::unique_ptr<FormInput> in(InputFactory::create(InputSpec::of(FormInput::Kind::ReadOnly), &host));
    in->load(value);
    QCOMPARE(in->shownText(), shown);
    // value() is compared as text because it is expected to equal the shown string.
    QCOMPARE(in->value().toString(), shown); // what a read-only input hands back is what it shows
}

QTEST_MAIN(TestRecordForm)
#include "tst_recordform.moc"
