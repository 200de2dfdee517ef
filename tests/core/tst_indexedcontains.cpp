// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "customers/CustomerQuery.h"
#include "db/DataModule.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "search/IndexedContains.h"
#include "search/SearchIndex.h"
#include "session/Session.h"

#include <QSqlError>
#include <QtTest>

using IndexedContains::Field;
using SearchIndex::Kind;

namespace {

// Runs a statement through Sql::exec and drops the returned query; the seed and the tests' plain
// writes, made without going through the index, use it.
void exec(const QString &sql, const QVariantMap &params = {}) { Sql::exec(sql, params); }

// Names and addresses that share characters, Latin text in several cases, the signs LIKE gives
// a meaning to, NULLs, and a name whose last characters run on into the address's first ones.
void seed()
{
    // Two users: U1 is an ordinary owner and Boss has Sys set. The same value fills both UserID
    // and UserName.
    for (const auto &[user, sys] : {std::pair{QStringLiteral("U1"), false}, std::pair{QStringLiteral("Boss"), true}})
        exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES (:u, :u, :s)"),
             {{QStringLiteral("u"), user}, {QStringLiteral("s"), sys}});
    // Each row is code, name, address, owner. Empty strings become NULL below, so C06 and C13 have
    // no address, C08 has no name and C13 has no owner.
    const QList<QStringList> rows = {
        {"C01", "北京机械制造有限公司", "北京市海淀区机械路1号", "U1"},
        {"C02", "上海机电贸易公司", "上海市浦东新区", "U2"},
        {"C03", "IBM中国研究院", "北京市朝阳区", "U1"},
        {"C04", "ibm Service", "Ibm Road 5", "U1"},
        {"C05", "百分之100%公司", "广州", "U2"},
        {"C06", "A_B贸易", "", "U1"},
        {"C07", "AxB贸易", "深圳", "U1"},
        {"C08", "", "机械厂", "U1"},
        {"C09", "反斜杠\\公司", "C:\\路", "U2"},
        {"C10", "机", "机械", "U1"},
        {"C11", "Ärger GmbH", "ärger-straße", "U1"},
        {"C12", "东京", "机场路", "U2"},
        {"C13", "机械机械机械", "", ""},
    };
    for (const QStringList &r : rows) {
        // Turns empty strings into NULL. This is why C08, with a NULL name, is the one code
        // missing from the "spaces only" expectation.
        const auto orNull = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
        exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, Address, SUser) VALUES (:i, :n, :a, :u)"),
             {{QStringLiteral("i"), r[0]}, {QStringLiteral("n"), orNull(r[1])}, {QStringLiteral("a"), orNull(r[2])},
              {QStringLiteral("u"), orNull(r[3])}});
    }
    // L3's name is Latin and its home address begins with "annastr", which "contact name, not the
    // address" relies on. L2 has a NULL home address and L4 a NULL name.
    exec(QStringLiteral("INSERT INTO tblLinkmans (LinkmanID, CustID, Name, HomeAddress, SUser) VALUES "
                         "('L1', 'C01', '张机械', '机械路', 'U1'), ('L2', 'C02', '李娜', NULL, 'U2'), "
                         "('L3', 'C03', 'Anna Maier', 'annastr. 1', 'U1'), ('L4', 'C04', NULL, '北京', 'U1')"));
    // O2's title holds a percent sign followed by a space, and O4's title is NULL.
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, SUser) VALUES "
                         "('O1', '机械设备合同', 'C01', 'U1'), ('O2', '100% 预付', 'C02', 'U2'), "
                         "('O3', 'IBM服务器', 'C03', 'U1'), ('O4', NULL, 'C04', 'U1')"));
}

// Reads CustId from row 0 to recordCount()-1 by position, so the list keeps the set's order and
// the comparisons check order as well as content.
QStringList codesOf(RecordSet *rs)
{
    QStringList out;
    for (int r = 0; r < rs->recordCount(); ++r)
        out << rs->value(r, QStringLiteral("CustId")).toString();
    return out;
}

// The customer list as the query window leaves it, in the list's order.
QStringList listRows(const CustomerQuery::Filter &filter)
{
    // The one shared tblCustomers set is fetched and filtered on each call. Its rows are read only
    // after apply, so two calls in turn compare two filters on the same set.
    RecordSet *customers = DataModule::instance().set(QStringLiteral("tblCustomers"));
    CustomerQuery::apply(customers, filter);
    return codesOf(customers);
}

// The scan the indexed condition replaces, with the same owner rule.
CustomerQuery::Filter plainFilter(const QString &column, const QString &text, const QString &user, bool admin)
{
    // Builds the dialect's plain contains expression on the bare column and binds the pattern of
    // the trimmed text to :p, with no index involved.
    const SqlDialect &d = Database::dialect();
    CustomerQuery::Filter f;
    f.where = d.containsExpr(column, QStringLiteral(":p"));
    f.params.insert(QStringLiteral(":p"), containsPattern(text.trimmed()));
    // A non-administrator sees only their own rows. For example, U1 searching "机" keeps C01 and
    // C10: C02 belongs to U2 and C13 has a NULL owner.
    if (!admin) {
        f.where += QStringLiteral(" AND SUser = :SUser");
        f.params.insert(QStringLiteral(":SUser"), user);
    }
    return f;
}

// Codes of a kind's table whose column contains the text, by the condition and by the scan.
QStringList codesWhere(const QString &table, const QString &code, const QString &where, const QVariantMap &params)
{
    QStringList out;
    // The where text is spliced in as given and only the values are bound. Ordering by the code
    // lets the indexed and scanned lists compare element by element, whatever plan each query
    // takes.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1").arg(code, table, where), params);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The path a term takes: the trigram index from three characters on, the word index for one or
// two Chinese characters on SQLite, the scan otherwise.
QString expectedPath(const QString &text)
{
    // Trimmed first, so "  机械制  " counts as three characters and "   " as none. toUcs4 counts code
    // points, so a character outside the BMP counts once.
    const QString t = text.trimmed();
    const auto chars = t.toUcs4();
    if (chars.isEmpty())
        return QStringLiteral("scan");
    // On Postgres a term needs three or more code points and at least one letter or digit. "0% 预"
    // passes (four, with a digit); "%" and "_" fall to the scan.
    if (Database::dialect().isPostgres()) {
        bool word = false;
        for (const uint ch : chars)
            word = word || QChar::isLetterOrNumber(char32_t(ch));
        return chars.size() >= 3 && word ? QStringLiteral("pg_trgm") : QStringLiteral("scan");
    }
    // On SQLite, three or more code points of any kind take the trigram table, so "A_B" and ":\路"
    // go there too.
    if (chars.size() >= 3)
        return QStringLiteral("FTS5 trigram");
    // Shorter terms take the word index only if every code point lies in U+4E00..U+9FFF. For
    // example, "京机" gives "words", while "bm" and "BM" give "scan".
    for (const uint ch : chars)
        if (ch < 0x4E00 || ch > 0x9FFF)
            return QStringLiteral("scan");
    return QStringLiteral("words");
}

void dropIndex()
{
    // Postgres keeps its data in the table itself, so dropping the trigram index is all that is
    // needed. It runs as a direct exec rather than through Sql::exec.
    if (Database::dialect().isPostgres()) {
        QSqlQuery q(Database::connection()); // the server prepares no DROP
        QVERIFY2(q.exec(QStringLiteral("DROP INDEX ix_qxrSearch_trgm")), qPrintable(q.lastError().text()));
        return;
    }
    // The index tables and the triggers that feed them; qxrSearch itself stays.
    for (const char *t : {"qxrSearch_ai", "qxrSearch_ad", "qxrSearch_au", "qxrSearchWords_ai", "qxrSearchWords_ad",
                          "qxrSearchWords_au"})
        exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(t)));
    // The triggers are dropped before their tables, so no trigger is left that writes into a
    // dropped table. scansWithoutIndex updates tblCustomers after this.
    exec(QStringLiteral("DROP TABLE qxrSearchFts"));
    exec(QStringLiteral("DROP TABLE qxrSearchWords"));
}

} // namespace

class TestIndexedContains : public QObject
{
    Q_OBJECT
private slots:
    // Windows of three rows make lists longer than three, such as the twelve of "spaces only",
    // cross window edges. cleanupTestCase puts back 5000 and 200.
    void initTestCase() { RecordSet::setWindowing(0, 3); }
    void cleanupTestCase() { RecordSet::setWindowing(5000, 200); }
    // Clears the session before each test, so a user set by an earlier test does not carry over.
    void init() { Session::reset(); }

    void customerList_data();
    void customerList();
    void otherKinds_data();
    void otherKinds();
    void followsChangesBeforeTheQuery();
    void scansWithoutIndex();
};

void TestIndexedContains::customerList_data()
{
    // Holds the query window's condition label, not a column. customerList maps the address label
    // to Address and any other label to CustName.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");   // for the administrator, sorted
    QTest::addColumn<QStringList>("expectedPg"); // where the server's ILIKE differs (non-ASCII case)
    // Turns a list of Latin-1 codes into a QStringList, keeping the table rows short.
    const auto l = [](std::initializer_list<const char *> codes) {
        QStringList out;
        for (const char *c : codes)
            out << QString::fromLatin1(c);
        return out;
    };
    const QString name = QStringLiteral("客户名称"), address = QStringLiteral("地址");
    // C01, C02, C10 and C13 hold "机" in their names. C08 only has it in its address, and C12 only
    // in its address.
    QTest::newRow("one han") << name << QStringLiteral("机") << l({"C01", "C02", "C10", "C13"}) << QStringList();
    QTest::newRow("two han") << name << QStringLiteral("机械") << l({"C01", "C13"}) << QStringList();
    QTest::newRow("two han, address") << address << QStringLiteral("机械") << l({"C01", "C08", "C10"}) << QStringList();
    QTest::newRow("four han") << name << QStringLiteral("机械制造") << l({"C01"}) << QStringList();
    QTest::newRow("repeated trigram") << name << QStringLiteral("械机械机") << l({"C13"}) << QStringList();
    QTest::newRow("three han, address") << address << QStringLiteral("机械路") << l({"C01"}) << QStringList();
    // "京" ends C12's name and "机" begins its address: one index row holds both.
    QTest::newRow("across name and address, short") << name << QStringLiteral("京机") << l({"C01"}) << QStringList();
    // "东京" ends C12's name and "机" begins its address. Finding nothing shows the index joining
    // both fields never yields a match that spans them.
    QTest::newRow("across name and address") << name << QStringLiteral("东京机") << QStringList() << QStringList();
    QTest::newRow("latin lower") << name << QStringLiteral("ibm") << l({"C03", "C04"}) << QStringList();
    QTest::newRow("latin upper") << name << QStringLiteral("IBM") << l({"C03", "C04"}) << QStringList();
    QTest::newRow("latin mixed, address") << address << QStringLiteral("iBM rOAD") << l({"C04"}) << QStringList();
    QTest::newRow("latin short") << name << QStringLiteral("bm") << l({"C03", "C04"}) << QStringList();
    QTest::newRow("latin and han") << name << QStringLiteral("BM中") << l({"C03"}) << QStringList();
    // SQLite's LIKE folds only ASCII letters, so "ärger" misses "Ärger" there. The server's ILIKE
    // folds it and finds C11.
    QTest::newRow("non-ascii case") << name << QStringLiteral("ärger") << QStringList() << l({"C11"});
    QTest::newRow("non-ascii same case") << address << QStringLiteral("ärger") << l({"C11"}) << QStringList();
    QTest::newRow("percent alone") << name << QStringLiteral("%") << l({"C05"}) << QStringList();
    QTest::newRow("percent in text") << name << QStringLiteral("100%公") << l({"C05"}) << QStringList();
    // The percent sign is matched literally. C05's name holds "百分之100%公司", which has no "百%司"
    // substring, so nothing matches; as a wildcard it would match C05.
    QTest::newRow("percent not a wildcard") << name << QStringLiteral("百%司") << QStringList() << QStringList();
    // Taken literally, the underscore finds only C06. C07's "AxB" is the row a wildcard would also
    // catch.
    QTest::newRow("underscore alone") << name << QStringLiteral("_") << l({"C06"}) << QStringList();
    QTest::newRow("underscore in text") << name << QStringLiteral("A_B") << l({"C06"}) << QStringList();
    QTest::newRow("backslash") << name << QStringLiteral("斜杠\\") << l({"C09"}) << QStringList();
    QTest::newRow("backslash, address") << address << QStringLiteral(":\\路") << l({"C09"}) << QStringList();
    // The quotes stay part of the text, and no name contains them.
    QTest::newRow("double quote") << name << QStringLiteral("\"机械\"") << QStringList() << QStringList();
    QTest::newRow("trimmed") << name << QStringLiteral("  机械制  ") << l({"C01"}) << QStringList();
    // Trims to nothing, so every non-NULL name matches and C08 drops out.
    QTest::newRow("spaces only: every name") << name << QStringLiteral("   ")
                                             << l({"C01", "C02", "C03", "C04", "C05", "C06", "C07", "C09", "C10",
                                                   "C11", "C12", "C13"})
                                             << QStringList();
    QTest::newRow("no match") << address << QStringLiteral("不存在的路") << QStringList() << QStringList();
}

// The indexed condition gives the very rows of the scan, in the list's order, for an
// administrator and under the owner rule, with the list held in windows of three rows.
void TestIndexedContains::customerList()
{
    QFETCH(QString, condition);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, expectedPg);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    SearchIndex::catchUp();
    const QString column = condition == QStringLiteral("地址") ? QStringLiteral("Address") : QStringLiteral("CustName");
    // The condition is built directly only to check which path the term takes; the rows come from
    // CustomerQuery::build below.
    const IndexedContains::Condition cond =
        IndexedContains::build(Kind::Customer, column == QStringLiteral("Address") ? Field::Address : Field::Name,
                               QStringLiteral("CustId"), column, QStringLiteral(":QueryText"), text.trimmed());
    QCOMPARE(cond.path, expectedPath(text));

    // Boss first, as administrator, then U1 under the owner rule. Only the administrator's rows
    // are checked against fixed codes; U1's are checked against the scan.
    for (const auto &[user, admin] : {std::pair{QStringLiteral("Boss"), true}, std::pair{QStringLiteral("U1"), false}}) {
        Session::setCurrentUserId(user);
        const CustomerQuery::Filter indexed = CustomerQuery::build(condition, text, user, admin);
        // The user's text reaches the engine bound, never in the statement.
        if (!text.trimmed().isEmpty())
            QVERIFY2(!indexed.where.contains(text.trimmed()), qPrintable(indexed.where));
        const QStringList rows = listRows(indexed);
        const QStringList scanned = listRows(plainFilter(column, text, user, admin));
        // Compared unsorted, so the indexed filter must keep the list's order as well as its rows.
        QCOMPARE(rows, scanned);
        if (admin) {
            QStringList sorted = rows;
            sorted.sort();
            // The Postgres column is used only when it is filled; an empty one means both engines
            // agree.
            QCOMPARE(sorted, env.isPostgres() && !expectedPg.isEmpty() ? expectedPg : expected);
        }
    }
}

void TestIndexedContains::otherKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    // QTest columns hold ints, so the enums are cast here and cast back in otherKinds.
    const int contact = int(Kind::Contact), operation = int(Kind::Operation);
    const int name = int(Field::Name), address = int(Field::Address);
    QTest::newRow("contact name, two han") << contact << name << QStringLiteral("机械") << 1;
    QTest::newRow("contact name, latin") << contact << name << QStringLiteral("ANNA") << 1;
    // "annastr" is in L3's home address, not its name. Zero rows shows a name search does not
    // reach the address.
    QTest::newRow("contact name, not the address") << contact << name << QStringLiteral("annastr") << 0;
    QTest::newRow("contact address, three han") << contact << address << QStringLiteral("机械路") << 1;
    QTest::newRow("operation title, three han") << operation << name << QStringLiteral("机械设") << 1;
    // Matches O2's "100% 预付" with the percent sign taken literally. Four code points with a digit,
    // so it takes an index path on both engines.
    QTest::newRow("operation title, percent") << operation << name << QStringLiteral("0% 预") << 1;
    QTest::newRow("operation title, one han") << operation << name << QStringLiteral("服") << 1;
    // Lower-case "ibm" matches O3's "IBM服务器" through ASCII case folding, as the scan does.
    QTest::newRow("operation title, latin") << operation << name << QStringLiteral("ibm服") << 1;
}

// Contacts' names and addresses and operations' titles: the same rows as the scan.
void TestIndexedContains::otherKinds()
{
    QFETCH(int, kind);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(int, rows);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    SearchIndex::catchUp();
    const bool contact = Kind(kind) == Kind::Contact;
    const QString table = contact ? QStringLiteral("tblLinkmans") : QStringLiteral("tblOperates");
    const QString code = contact ? QStringLiteral("LinkmanID") : QStringLiteral("OperateID");
    const QString column = !contact ? QStringLiteral("OperateTitle")
                           : Field(field) == Field::Name ? QStringLiteral("Name")
                                                         : QStringLiteral("HomeAddress");
    const IndexedContains::Condition cond =
        IndexedContains::build(Kind(kind), Field(field), code, column, QStringLiteral("t"), text);
    QCOMPARE(cond.path, expectedPath(text));
    const QStringList indexed = codesWhere(table, code, cond.where, cond.params);
    // The same pattern helper as plainFilter, but on the untrimmed text.
    const QStringList scanned = codesWhere(table, code, Database::dialect().containsExpr(column, QStringLiteral(":p")),
                                           {{QStringLiteral("p"), containsPattern(text)}});
    QCOMPARE(indexed, scanned);
    // Checking the count keeps the test from passing when both sides are empty.
    QCOMPARE(indexed.size(), rows);
}

// Rows written just before the query, by plain statements and without the catch-up that
// writes the short-text words, are found by their new text and no longer by their old one.
void TestIndexedContains::followsChangesBeforeTheQuery()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    SearchIndex::catchUp();
    Session::setCurrentUserId(QStringLiteral("Boss"));
    // C03's new name gains "机械" and "为机械" and loses "IBM". C01 loses its address. C13 is deleted.
    // C20 is added. C10 changes only its key, becoming C21.
    exec(QStringLiteral("UPDATE tblCustomers SET CustName = '华为机械' WHERE CustId = 'C03'"));
    exec(QStringLiteral("UPDATE tblCustomers SET Address = NULL WHERE CustId = 'C01'"));
    exec(QStringLiteral("DELETE FROM tblCustomers WHERE CustId = 'C13'"));
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, Address, SUser) VALUES ('C20', '新机械厂', '机械路', 'U1')"));
    exec(QStringLiteral("UPDATE tblCustomers SET CustId = 'C21' WHERE CustId = 'C10'"));
    // A positive count shows these writes are waiting for the catch-up.
    const int stale = SearchIndex::staleCount();
    QVERIFY(stale > 0);

    const struct {
        const char *condition;
        const char16_t *text;
        QStringList expected;
    } cases[] = {
        {"客户名称", u"机械", {"C01", "C03", "C20"}},
        {"客户名称", u"为机械", {"C03"}},
        {"客户名称", u"IBM", {"C04"}},
        {"客户名称", u"机", {"C01", "C02", "C03", "C20", "C21"}},
        {"地址", u"机械", {"C20", "C21", "C08"}},
        {"地址", u"机械路", {"C20"}},
    };
    // Round one runs before the catch-up and round two after it; both rounds expect the same rows.
    for (int round = 0; round < 2; ++round) {
        for (const auto &c : cases) {
            const QString condition = QString::fromUtf8(c.condition);
            const QString text = QString::fromUtf16(c.text);
            const QString column = condition == QStringLiteral("地址") ? QStringLiteral("Address") : QStringLiteral("CustName");
            const QStringList rows = listRows(CustomerQuery::build(condition, text, QStringLiteral("Boss"), true));
            QCOMPARE(rows, listRows(plainFilter(column, text, QStringLiteral("Boss"), true)));
            QStringList sorted = rows, expected = c.expected;
            sorted.sort();
            expected.sort();
            QCOMPARE(sorted, expected);
        }
        // The same once the catch-up has written the words (a row without a name keeps none).
        SearchIndex::catchUp();
        // Only a drop is required, not zero, since rows such as C08 keep no name words.
        QVERIFY(SearchIndex::staleCount() < stale);
    }
}

// Without the index the condition is the scan, with the same rows.
void TestIndexedContains::scansWithoutIndex()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    SearchIndex::catchUp();
    Session::setCurrentUserId(QStringLiteral("Boss"));
    const QString text = QStringLiteral("机械制");
    // Three code points take the indexed path before the drop, and only C01's name holds "机械制".
    const QStringList before = listRows(CustomerQuery::build(QStringLiteral("客户名称"), text, QStringLiteral("Boss"), true));
    QCOMPARE(before, QStringList{QStringLiteral("C01")});
    dropIndex();
    // One term per earlier path: three Han characters, two Han characters and Latin text. With the
    // index gone, each must fall back to the scan.
    for (const QString &t : {text, QStringLiteral("机械"), QStringLiteral("ibm")}) {
        const IndexedContains::Condition cond =
            IndexedContains::build(Kind::Customer, Field::Name, QStringLiteral("CustId"), QStringLiteral("CustName"),
                                   QStringLiteral(":QueryText"), t);
        QCOMPARE(cond.path, QStringLiteral("scan"));
        QCOMPARE(listRows(CustomerQuery::build(QStringLiteral("客户名称"), t, QStringLiteral("Boss"), true)),
                 listRows(plainFilter(QStringLiteral("CustName"), t, QStringLiteral("Boss"), true)));
    }
    // Same rows as before the drop, so losing the index changes the path but not the result.
    QCOMPARE(listRows(CustomerQuery::build(QStringLiteral("客户名称"), text, QStringLiteral("Boss"), true)), before);
    // Writers go on without the index.
    exec(QStringLiteral("UPDATE tblCustomers SET CustName = '机械制品' WHERE CustId = 'C02'"));
    // C02's new name "机械制品" contains "机械制", so C01 and C02 are found; the update itself must
    // succeed with the triggers gone.
    QCOMPARE(listRows(CustomerQuery::build(QStringLiteral("客户名称"), text, QStringLiteral("Boss"), true)).size(), 2);
}

QTEST_GUILESS_MAIN(TestIndexedContains)
#include "tst_indexedcontains.moc"
