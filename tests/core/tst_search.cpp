// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/Database.h"
#include "db/Migrations.h"
#include "db/Sql.h"
#include "search/Pinyin.h"
#include "search/SearchIndex.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using SearchIndex::Kind;

namespace {

// Discards the returned query so that seeding and loops read as single calls.
void exec(const QString &sql) { Sql::exec(sql); }

// A small company: two owners, every kind, names that share characters across kinds.
void seed()
{
    // C001 and O001 both contain 北京测试, so han and pinyin queries hit two kinds at once. Owners are
    // split between u1 and u2, and C003 leaves phone, e-mail and address NULL.
    exec(QStringLiteral(
        "INSERT INTO tblCustomers (CustId, CustName, Telephone, Email, Address, SUser) VALUES "
        "('C001', '北京测试有限公司', '010-62345678', 'info@bjtest.cn', '海淀区中关村大街1号', 'u1'), "
        "('C002', '上海贸易公司', '021-55556666', 'sales@shmy.com', '浦东新区', 'u2'), "
        "('C003', 'IBM中国', NULL, NULL, NULL, 'u1')"));
    exec(QStringLiteral(
        "INSERT INTO tblLinkmans (LinkmanID, CustID, Name, Mobile, Email, SUser) VALUES "
        "('L001', 'C001', '张伟', '13812345678', 'zw@example.com', 'u1'), "
        "('L002', 'C002', '李娜', '13998765432', NULL, 'u2')"));
    exec(QStringLiteral("INSERT INTO tblOperates (OperateID, OperateTitle, CustID, SUser) VALUES "
                        "('O001', '北京测试项目合同', 'C001', 'u1'), ('O002', '上海仓库租赁', 'C002', 'u2')"));
    // No SUser is given for salespeople; the finds rows expect them to be found for every user.
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name, Mobile, Email) VALUES "
                        "('S01', '王芳', '13700001111', 'wangfang@corp.cn')"));
}

// Builds the "C:C001" form used in the expected lists: the kind letter, a colon, then the row's
// code.
QString tag(const SearchIndex::Hit &h) { return QString(SearchIndex::kindLetter(h.kind)) + QLatin1Char(':') + h.code; }

// Passing an empty user builds ListRowOwnerFilter with true as the second argument, which the rows
// of finds_data treat as the administrator. perKind caps the hits of each kind.
QStringList find(const QString &text, const QString &user = QString(), QList<Kind> kinds = SearchIndex::allKinds(),
                 int perKind = 8)
{
    SearchIndex::Query q;
    q.text = text;
    q.kinds = kinds;
    q.perKind = perKind;
    q.owner = ListRowOwnerFilter(user, user.isEmpty());
    QStringList out;
    // Hits keep the order SearchIndex::search returns. Callers sort them when order is not under
    // test.
    for (const SearchIndex::Hit &h : SearchIndex::search(q))
        out << tag(h);
    return out;
}

// Takes the list by value, so the caller's list stays unsorted.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    void pinyinForms_data();
    void pinyinForms();
    void finds_data();
    void finds();
    void groupsByKindInRequestedOrder();
    void limitsEachKind();
    void plainSqlWritersAreFollowed();
    void schemaStepIndexesExistingRows();
};

// The form is the full pinyin, a space, then the initials. Latin letters and digits are lowered
// and kept in both parts, for example IBM中国2部 gives "ibmzhongguo2bu ibmzg2b". Text without any han
// character yields an empty string, not a copy of itself.
void TestSearch::pinyinForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("form");
    QTest::newRow("han only") << QStringLiteral("北京测试") << QStringLiteral("beijingceshi bjcs");
    QTest::newRow("latin and digits kept") << QStringLiteral("IBM中国2部") << QStringLiteral("ibmzhongguo2bu ibmzg2b");
    // 绿 and 女 fold to "lu" and "nu", so ü is written as u and the initials are "ln".
    QTest::newRow("tone marks and u-umlaut folded") << QStringLiteral("绿女") << QStringLiteral("lunu ln");
    QTest::newRow("punctuation dropped") << QStringLiteral("（上海）·公司") << QStringLiteral("shanghaigongsi shgs");
    QTest::newRow("no han: nothing to add") << QStringLiteral("ACME Ltd.") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSearch::pinyinForms()
{
    QFETCH(QString, text);
    QFETCH(QString, form);
    QCOMPARE(Pinyin::searchForm(text), form);
}

// Each row gives the query text, the user (empty means administrator) and the expected tags. finds
// compares them without order.
void TestSearch::finds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("user"); // empty: administrator
    QTest::addColumn<QStringList>("hits");
    const QString none;
    QTest::newRow("one han character") << QStringLiteral("北") << none << QStringList{"C:C001", "O:O001"};
    QTest::newRow("two han characters") << QStringLiteral("测试") << none << QStringList{"C:C001", "O:O001"};
    QTest::newRow("han substring") << QStringLiteral("京测试有") << none << QStringList{"C:C001"};
    QTest::newRow("address") << QStringLiteral("中关村") << none << QStringList{"C:C001"};
    QTest::newRow("pinyin full") << QStringLiteral("beijingceshi") << none << QStringList{"C:C001", "O:O001"};
    QTest::newRow("pinyin full, upper case") << QStringLiteral("BeiJing") << none << QStringList{"C:C001", "O:O001"};
    QTest::newRow("pinyin with spaces") << QStringLiteral("bei jing") << none << QStringList{"C:C001", "O:O001"};
    QTest::newRow("initials") << QStringLiteral("bjcs") << none << QStringList{"C:C001", "O:O001"};
    QTest::newRow("initials, two letters") << QStringLiteral("zw") << none << QStringList{"L:L001"};
    // The initials mix Latin text kept whole with han initials: ibm plus z and g.
    QTest::newRow("initials with latin") << QStringLiteral("ibmzg") << none << QStringList{"C:C003"};
    // "13" occurs in the mobiles 138…, 139… and 137…, so two contacts and the salesperson match.
    // No customer telephone contains it.
    QTest::newRow("two digits") << QStringLiteral("13") << none << QStringList{"L:L001", "L:L002", "S:S01"};
    QTest::newRow("mobile substring") << QStringLiteral("1234567") << none << QStringList{"L:L001"};
    QTest::newRow("telephone with dash") << QStringLiteral("010-623") << none << QStringList{"C:C001"};
    QTest::newRow("e-mail, other case") << QStringLiteral("SALES@SHMY") << none << QStringList{"C:C002"};
    QTest::newRow("code") << QStringLiteral("O002") << none << QStringList{"O:O002"};
    QTest::newRow("salesperson") << QStringLiteral("王芳") << none << QStringList{"S:S01"};
    QTest::newRow("salesperson e-mail") << QStringLiteral("corp.cn") << none << QStringList{"S:S01"};
    QTest::newRow("nothing") << QStringLiteral("广州") << none << QStringList{};
    // %, _ and a double quote must match only themselves. They must not act as LIKE wildcards or
    // break the statement.
    QTest::newRow("percent is literal") << QStringLiteral("%") << none << QStringList{};
    QTest::newRow("underscore is literal") << QStringLiteral("a_b") << none << QStringList{};
    QTest::newRow("quote in text") << QStringLiteral("北\"京") << none << QStringList{};
    // 公司 occurs in C001 and C002; u1 owns C001 and C003, so only C001 is left.
    QTest::newRow("owner u1 sees his own") << QStringLiteral("公司") << QStringLiteral("u1") << QStringList{"C:C001"};
    QTest::newRow("owner u2 sees his own") << QStringLiteral("公司") << QStringLiteral("u2") << QStringList{"C:C002"};
    // 138 matches only L001, which u1 owns, so u2 gets nothing.
    QTest::newRow("owner rule on contacts") << QStringLiteral("138") << QStringLiteral("u2") << QStringList{};
    QTest::newRow("owner rule, pinyin") << QStringLiteral("bjcs") << QStringLiteral("u2") << QStringList{};
    // Salespeople carry no owner, so u2 still finds S01.
    QTest::newRow("salespeople for everyone") << QStringLiteral("137000") << QStringLiteral("u2") << QStringList{"S:S01"};
    QTest::newRow("administrator sees all") << QStringLiteral("公司") << none << QStringList{"C:C001", "C:C002"};
}

// Seeding leaves rows whose pinyin is not yet built. catchUp must bring the stale count to zero
// before the search is checked.
void TestSearch::finds()
{
    QFETCH(QString, text);
    QFETCH(QString, user);
    QFETCH(QStringList, hits);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    QVERIFY(SearchIndex::staleCount() > 0);
    SearchIndex::catchUp();
    QCOMPARE(SearchIndex::staleCount(), 0);
    QCOMPARE(sorted(find(text, user)), sorted(hits));
}

// Contacts are searched alone and none contains 北京测试, so the result is empty even though C001
// does.
void TestSearch::groupsByKindInRequestedOrder()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    SearchIndex::catchUp();
    // Kinds the user may not open are not asked for at all; the order is the caller's.
    QCOMPARE(find(QStringLiteral("北京"), {}, {Kind::Operation, Kind::Customer}), (QStringList{"O:O001", "C:C001"}));
    QCOMPARE(find(QStringLiteral("北京测试"), {}, {Kind::Contact}), QStringList{});
    // indexKind names the index in use: pg_trgm on PostgreSQL, FTS5 trigram on the other engine.
    const QString expected = env.isPostgres() ? QStringLiteral("pg_trgm") : QStringLiteral("FTS5 trigram");
    QCOMPARE(SearchIndex::indexKind(), expected);
}

// Twelve more customers, M00 to M11, all named 测试客户NN, go past the limit of 5 per kind.
void TestSearch::limitsEachKind()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    for (int i = 0; i < 12; ++i)
        exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('M%1', '测试客户%1')").arg(i, 2, 10, QLatin1Char('0')));
    SearchIndex::catchUp();
    // Both paths: the trigram index (three characters and more) and the scan (fewer).
    for (const QString &text : {QStringLiteral("测试客户"), QStringLiteral("测试")}) {
        // 测试 also occurs in the title of O001, giving 5 customers and 1 operation, 6 in all. 测试客户
        // occurs in no operation, giving 5.
        const QStringList hits = find(text, {}, SearchIndex::allKinds(), 5);
        QCOMPARE(hits.filter(QRegularExpression(QStringLiteral("^C:"))).size(), 5);
        QCOMPARE(hits.filter(QRegularExpression(QStringLiteral("^O:"))).size(), text.size() == 2 ? 1 : 0);
        QCOMPARE(hits.size(), text.size() == 2 ? 6 : 5);
    }
}

// Plain SQL changes the tables behind the index. Raw text, owner, code and deletions must show at
// once, while pinyin waits for catchUp.
void TestSearch::plainSqlWritersAreFollowed()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    SearchIndex::catchUp();

    // Another workstation (or an older program) renames a customer with a plain statement.
    exec(QStringLiteral("UPDATE tblCustomers SET CustName = '深圳新名' WHERE CustId = 'C002'"));
    // The new name 深圳新名 is searchable before any catchUp.
    QCOMPARE(find(QStringLiteral("深圳")), QStringList{"C:C002"}); // raw text at once, by trigger
    QCOMPARE(SearchIndex::staleCount(), 1);                       // only its pinyin waits
    // Its initials are not searchable until the pinyin is rebuilt.
    QCOMPARE(find(QStringLiteral("szxm")), QStringList{});
    // catchUp returns how many rows it rebuilt, here only C002.
    QCOMPARE(SearchIndex::catchUp(), 1);
    QCOMPARE(find(QStringLiteral("szxm")), QStringList{"C:C002"});
    // The old pinyin of 上海贸易公司 is gone after the rebuild.
    QCOMPARE(find(QStringLiteral("shanghaimaoyi")), QStringList{});

    // A new owner keeps the pinyin; the owner rule follows at once.
    exec(QStringLiteral("UPDATE tblCustomers SET SUser = 'u1' WHERE CustId = 'C002'"));
    // Changing only the owner leaves nothing stale.
    QCOMPARE(SearchIndex::staleCount(), 0);
    // C002 now belongs to u1 but no longer contains 公司 after the rename, so u1 still sees only
    // C001.
    QCOMPARE(sorted(find(QStringLiteral("公司"), QStringLiteral("u1"))), (QStringList{"C:C001"}));
    QCOMPARE(find(QStringLiteral("深圳"), QStringLiteral("u1")), QStringList{"C:C002"});

    // A changed code, a deleted row and a new row.
    exec(QStringLiteral("UPDATE tblLinkmans SET LinkmanID = 'L009' WHERE LinkmanID = 'L001'"));
    // The hit is reported under the new code L009, not L001.
    QCOMPARE(find(QStringLiteral("13812345678")), QStringList{"L:L009"});
    exec(QStringLiteral("DELETE FROM tblOperates WHERE OperateID = 'O001'"));
    QCOMPARE(find(QStringLiteral("项目合同")), QStringList{});
    exec(QStringLiteral("INSERT INTO tblOperaters (OperaterID, Name, CTelephone) VALUES ('S02', '赵磊', '0755-1234')"));
    // The new salesperson's telephone is found at once; the name's pinyin follows the catchUp
    // below.
    QCOMPARE(find(QStringLiteral("0755")), QStringList{"S:S02"});
    SearchIndex::catchUp();
    QCOMPARE(find(QStringLiteral("zhaolei")), QStringList{"S:S02"});
    exec(QStringLiteral("DELETE FROM tblOperaters WHERE OperaterID = 'S02'"));
    QCOMPARE(find(QStringLiteral("0755")), QStringList{});
    // Deleting a row whose pinyin was already built leaves nothing stale.
    QCOMPARE(SearchIndex::staleCount(), 0);
}

// The search tables and their triggers are dropped, data is written, and then the schema
// statements run. Rows that already existed must be indexed and the triggers rebuilt.
void TestSearch::schemaStepIndexesExistingRows()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // A database from before the search table, with data in it, then the schema step.
    QSqlQuery raw(Database::connection()); // the server prepares no DROP
    if (env.isPostgres()) {
        // On PostgreSQL, SearchIndex::dropStatements supplies what to remove before the table
        // itself.
        for (const QString &s : SearchIndex::dropStatements(Database::dialect()))
            QVERIFY(raw.exec(s));
        QVERIFY(raw.exec(QStringLiteral("DROP TABLE qxrSearch")));
    } else {
        // On the other engine there are three triggers per table, twelve in all. They are dropped
        // before the three tables, with qxrSearch last.
        for (const QString &t : {"tblCustomers", "tblLinkmans", "tblOperates", "tblOperaters"})
            for (const QString &e : {"ai", "au", "ad"})
                exec(QStringLiteral("DROP TRIGGER qxrSearch_%1_%2").arg(t, e));
        exec(QStringLiteral("DROP TABLE qxrSearchFts"));
        exec(QStringLiteral("DROP TABLE qxrSearchWords"));
        exec(QStringLiteral("DROP TABLE qxrSearch"));
    }
    seed();
    {
        // All schema statements run in one transaction and are committed only after every one has
        // succeeded.
        TransactionGuard tx;
        QSqlQuery q(Database::connection());
        for (const QString &s : SearchIndex::schemaStatements(Database::dialect()))
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text() + QLatin1Char('\n') + s));
        tx.commit();
    }
    // Raw text of the existing rows is searchable straight after the schema step, before any
    // pinyin.
    QCOMPARE(sorted(find(QStringLiteral("测试"))), (QStringList{"C:C001", "O:O001"}));
    // 8 rows wait for pinyin: 3 customers, 2 contacts, 2 operations and 1 salesperson.
    QCOMPARE(SearchIndex::catchUp(), 8);
    QCOMPARE(sorted(find(QStringLiteral("bjcs"))), (QStringList{"C:C001", "O:O001"}));
    // The triggers came with it.
    exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C100', '成都分部')"));
    // C100 is found at once, so the schema step also created the triggers.
    QCOMPARE(find(QStringLiteral("成都")), QStringList{"C:C100"});
    // And dropping the schema takes everything of it away.
    QString error;
    QVERIFY2(Migrations::dropAll(Database::connection(), &error), qPrintable(error));
    // dropAll must remove the search objects together with the rest, leaving no schema.
    QVERIFY(!Migrations::hasSchema(Database::connection()));
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
