/*
 * Checks LookupModel, LookupCombo and CodeCombo against a RecordSet of customers or levels. Each
 * test function opens its own TestEnv and seeds rows. It opens a set ordered by CNo and passes it,
 * with a code column and a name column, to the model or widget through setSource. LookupModel
 * filters on a case-insensitive substring of the code or the name, takes % and _ literally, and
 * caps its rows at a limit. The combos map a stored code to the shown name, keep unknown codes,
 * and follow a refresh of the set, and labelInput is checked for the buddy and accessible name it
 * takes from a label.
 */
#include "Accessibility.h"
#include "TestEnv.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "grid/LookupCombo.h"
#include "grid/LookupModel.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

void addCustomer(const QString &id, const QString &name)
{
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES (:i, :n)"),
              {{QStringLiteral("i"), id}, {QStringLiteral("n"), name}});
}

// GZ_1 and GZX1 differ only where an underscore wildcard would match both. The 100% name is the
// only one with a percent sign.
void seed()
{
    addCustomer(QStringLiteral("BJ01"), QStringLiteral("北京华联"));
    addCustomer(QStringLiteral("SH01"), QStringLiteral("上海申通 Logistics"));
    addCustomer(QStringLiteral("SH02"), QStringLiteral("上海100%纯净水"));
    addCustomer(QStringLiteral("GZ_1"), QStringLiteral("广州天河"));
    addCustomer(QStringLiteral("GZX1"), QStringLiteral("广州白云"));
}

// Returns the codes read through CodeRole in model row order, so whole result lists can be
// compared.
QStringList codes(const LookupModel &m)
{
    QStringList list;
    for (int r = 0; r < m.rowCount(); ++r)
        list << m.index(r).data(LookupModel::CodeRole).toString();
    return list;
}

} // namespace

class TestLookupCombo : public QObject
{
    Q_OBJECT
private slots:
    void filtersOnCodeOrName_data();
    void filtersOnCodeOrName();
    void limitAndReload();
    void setCodeShowsNameAndTypingPicks();
    void codeComboStoresCodes();
    void labelGivesAccessibleName_data();
    void labelGivesAccessibleName();
};

void TestLookupCombo::filtersOnCodeOrName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // The expected lists follow the order in which seed() inserts the rows, which ordering by CNo
    // must reproduce.
    QTest::newRow("empty: all") << QString() << QStringList{"BJ01", "SH01", "SH02", "GZ_1", "GZX1"};
    QTest::newRow("code, other case") << QStringLiteral("sh0") << QStringList{"SH01", "SH02"};
    QTest::newRow("name, inside") << QStringLiteral("天河") << QStringList{"GZ_1"};
    QTest::newRow("name, latin any case") << QStringLiteral("logistics") << QStringList{"SH01"};
    // If % or _ acted as wildcards, every name or both GZ codes would match instead of one row.
    QTest::newRow("percent is literal") << QStringLiteral("%") << QStringList{"SH02"};
    QTest::newRow("underscore is literal") << QStringLiteral("_") << QStringList{"GZ_1"};
    // The code and the name are matched separately, so text that spans the end of a code and the
    // start of a name finds nothing.
    QTest::newRow("not across code and name") << QStringLiteral("01北京") << QStringList();
    QTest::newRow("no match") << QStringLiteral("深圳") << QStringList();
}

void TestLookupCombo::filtersOnCodeOrName()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CNo"));
    rs.open();
    LookupModel model;
    // The tester checks that indexes and change signals stay consistent while setSource and
    // setFilter reset the model.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSource(&rs, QStringLiteral("CustId"), QStringLiteral("CustName"));
    model.setFilter(typed);
    QCOMPARE(codes(model), expected);
}

void TestLookupCombo::limitAndReload()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CNo"));
    rs.open();
    LookupModel model;
    model.setSource(&rs, QStringLiteral("CustId"), QStringLiteral("CustName"));
    // The filter "1" matches BJ01, SH01, GZ_1 and GZX1 by code and SH02 through 上海100%纯净水. The
    // limit of 2 keeps only the first two in CNo order.
    model.setLimit(2);
    model.setFilter(QStringLiteral("1"));
    QCOMPARE(codes(model), (QStringList{"BJ01", "SH01"}));
    model.setLimit(LookupModel::DefaultLimit);
    addCustomer(QStringLiteral("SZ01"), QStringLiteral("深圳科技"));
    // SZ01 exists in the set only after the refresh, and the next filter then finds it.
    rs.refresh();
    model.setFilter(QStringLiteral("深圳"));
    QCOMPARE(codes(model), QStringList{"SZ01"});
    // The display role joins the code, two spaces and the name.
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("SZ01  深圳科技"));
}

void TestLookupCombo::setCodeShowsNameAndTypingPicks()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CNo"));
    rs.open();
    QWidget form;
    auto *combo = new LookupCombo(&form);
    // A second input that takes the focus, so leaving the combo can be triggered.
    auto *other = new QLineEdit(&form);
    other->move(0, 40);
    combo->setSource(&rs, QStringLiteral("CustId"), QStringLiteral("CustName"));
    QSignalSpy changed(combo, &LookupCombo::codeChanged);
    combo->setCode(QStringLiteral("GZ_1"));
    QCOMPARE(combo->text(), QStringLiteral("广州天河"));
    QCOMPARE(changed.count(), 1);
    combo->setCode(QStringLiteral("X999")); // unknown: kept and shown as itself
    QCOMPARE(combo->code(), QStringLiteral("X999"));
    QCOMPARE(combo->text(), QStringLiteral("X999"));

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    combo->setFocus();
    combo->clear();
    // "gzx" is contained only in GZX1's code, because GZ_1 has an underscore in that place.
    QTest::keyClicks(combo, QStringLiteral("gzx"));
    QCOMPARE(codes(*combo->lookupModel()), QStringList{"GZX1"});
    QTRY_VERIFY(combo->popupCompleter()->popup()->isVisible());
    QAbstractItemView *popup = combo->popupCompleter()->popup();
    // Return on the popup's current entry picks it: the code is set and the name is shown.
    popup->setCurrentIndex(popup->model()->index(0, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    QCOMPARE(combo->code(), QStringLiteral("GZX1"));
    QCOMPARE(combo->text(), QStringLiteral("广州白云"));

    // Typed text binds a code only while it is one entry's code or whole name; anything else
    // leaves the code empty and, once the input is left, framed as not matched.
    combo->selectAll();
    QTest::keyClicks(combo, QStringLiteral("sh"));
    QCOMPARE(combo->code(), QString()); // at once, before leaving: a command key sees it
    combo->popupCompleter()->popup()->hide();
    other->setFocus();
    QCOMPARE(combo->code(), QString());
    QCOMPARE(combo->text(), QStringLiteral("sh"));
    QCOMPARE(combo->matchedText(), QString());
    QVERIFY(!combo->isMatched());
    // isMatched is expected true only when a code is bound or the text is empty. For example, "华联"
    // binds nothing and is unmatched, while "" binds nothing and counts as matched.
    const struct {
        const char *text;
        const char *code;
        const char *shown;
    } cases[] = {
        {"华联", "", "华联"},            // part of one name only
        {"北京华联", "BJ01", "北京华联"}, // the whole name
        {"gzx1", "GZX1", "广州白云"},     // the code, any case
        {"上海", "", "上海"},             // part of two names
        {"", "", ""},                     // emptied: no code, nothing to mark
    };
    for (const auto &c : cases) {
        combo->setText(QString::fromUtf8(c.text));
        // Taking the focus and then leaving applies the typed text, as a user leaving the input
        // would.
        combo->setFocus();
        other->setFocus();
        QCOMPARE(combo->code(), QString::fromUtf8(c.code));
        QCOMPARE(combo->text(), QString::fromUtf8(c.shown));
        QCOMPARE(combo->isMatched(), *c.code || !*c.text);
    }
    // Escape while typing goes back to the choice the input had when it took the focus.
    combo->setCode(QStringLiteral("SH01"));
    combo->setFocus();
    combo->selectAll();
    QTest::keyClicks(combo, QStringLiteral("zz"));
    combo->popupCompleter()->popup()->hide();
    QCOMPARE(combo->code(), QString());
    QTest::keyClick(combo, Qt::Key_Escape);
    QCOMPARE(combo->code(), QStringLiteral("SH01"));
    QCOMPARE(combo->text(), QStringLiteral("上海申通 Logistics"));
}

void TestLookupCombo::codeComboStoresCodes()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Sql::exec(QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('L1', '重要'), ('L2', '一般')"));
    RecordSet levels(QStringLiteral("tblCustLevel"));
    levels.setOrderBy(QStringLiteral("LevelID"));
    levels.open();
    CodeCombo combo;
    QAbstractItemModelTester tester(combo.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    combo.setSource(&levels, QStringLiteral("LevelID"), QStringLiteral("LevelName"));
    // Two levels plus one leading empty entry that stands for no choice.
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QString()); // "none"
    QSignalSpy changed(&combo, &CodeCombo::codeChanged);
    combo.setCode(QStringLiteral("L2"));
    QCOMPARE(combo.currentText(), QStringLiteral("一般"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("L2"));
    // Index 1 is the first level, because index 0 is the empty entry.
    combo.setCurrentIndex(1); // the user picks 重要
    QCOMPARE(combo.code(), QStringLiteral("L1"));
    combo.setCode(QStringLiteral("L9"));
    QCOMPARE(combo.code(), QStringLiteral("L9"));
    Sql::exec(QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('L3', '潜在')"));
    combo.setCode(QStringLiteral("L1"));
    // The choice is made before the refresh, so the reload must keep L1 while it adds L3's entry.
    levels.refresh();
    QCOMPARE(combo.code(), QStringLiteral("L1")); // a reload keeps the choice
    QVERIFY(combo.findText(QStringLiteral("潜在")) > 0);
    // An empty code selects the leading empty entry.
    combo.setCode(QString());
    QCOMPARE(combo.currentIndex(), 0);
}

void TestLookupCombo::labelGivesAccessibleName_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("客户代码") << QStringLiteral("客户代码");
    QTest::newRow("full-width colon") << QStringLiteral("客户名称：") << QStringLiteral("客户名称");
    QTest::newRow("mnemonic and colon") << QStringLiteral("&Name:") << QStringLiteral("Name");
    QTest::newRow("literal ampersand") << QStringLiteral("R&&D") << QStringLiteral("R&D");
}

void TestLookupCombo::labelGivesAccessibleName()
{
    QFETCH(QString, label);
    QFETCH(QString, name);
    QLabel l(label);
    LookupCombo input;
    // labelInput makes the input the label's buddy and derives its accessible name from the label
    // text. A trailing ':' or '：' and a mnemonic '&' are dropped, and '&&' becomes '&'.
    labelInput(&l, &input);
    QCOMPARE(l.buddy(), &input);
    QCOMPARE(input.accessibleName(), name);
}

QTEST_MAIN(TestLookupCombo)
#include "tst_lookupcombo.moc"
