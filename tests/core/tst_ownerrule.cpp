// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "security/OwnerFilter.h"
#include "session/Session.h"

#include <QtTest>

class TestOwnerRule : public QObject
{
    Q_OBJECT
private slots:
    void storedRowFollowsTheRule_data();
    void storedRowFollowsTheRule();
};

// Each row runs as user "u1" and pairs the owner finally stored with whether the set should still
// list the row; only the last row runs as administrator.
void TestOwnerRule::storedRowFollowsTheRule_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("inserted");  // a new row, otherwise a change of an own row
    QTest::addColumn<QVariant>("owner"); // SUser as stored; null = none
    QTest::addColumn<bool>("listed");
    QTest::newRow("new row without owner") << false << true << QVariant() << false;
    QTest::newRow("new row of his own") << false << true << QVariant(QStringLiteral("u1")) << true;
    QTest::newRow("new row of another user") << false << true << QVariant(QStringLiteral("u2")) << false;
    QTest::newRow("own row given away") << false << false << QVariant(QStringLiteral("u2")) << false;
    QTest::newRow("own row kept") << false << false << QVariant(QStringLiteral("u1")) << true;
    QTest::newRow("administrator sees rows without owner") << true << true << QVariant() << true;
}

void TestOwnerRule::storedRowFollowsTheRule()
{
    QFETCH(bool, administrator);
    QFETCH(bool, inserted);
    QFETCH(QVariant, owner);
    QFETCH(bool, listed);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, SUser) VALUES "
                             "('A1', '甲', 'u1'), ('A2', '乙', 'u1'), ('B1', '丙', 'u2')"));
    Session::setCurrentUserId(QStringLiteral("u1"));
    // The rule's where clause and parameters go straight into the set's filter, so the set lists
    // only what the rule allows, ordered by CustId.
    const OwnerFilter rule = ListRowOwnerFilter(QStringLiteral("u1"), administrator);
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.setOrderBy(QStringLiteral("CustId"));
    rs.setFilter(rule.where, rule.params);
    followOwnerRule(&rs);
    followOwnerRule(&rs); // once per set, however often a window prepares it
    const int before = rs.recordCount();
    // Seeded rows: two of "u1" and one of "u2"; the administrator's filter lets all three through,
    // the ordinary user's only his two.
    QCOMPARE(before, administrator ? 3 : 2);

    // "N1" is not seeded, so it is a true insert; "A2" belongs to "u1" and is listed under both
    // filters, so locating it must succeed.
    const QString code = inserted ? QStringLiteral("N1") : QStringLiteral("A2");
    if (inserted) {
        rs.append();
        rs.setValue(QStringLiteral("CustId"), code);
        rs.setValue(QStringLiteral("CustName"), QStringLiteral("新"));
    } else {
        QVERIFY(rs.locate(QStringLiteral("CustId"), code));
    }
    // A null owner is written as a null QString-typed variant, so SUser gets a typed null.
    rs.setValue(QStringLiteral("SUser"), owner.isNull() ? QVariant(QMetaType::fromType<QString>()) : owner);
    int reloads = 0;
    // Connected only after the edits, so reloads counts only what post causes.
    connect(&rs, &RecordSet::reloaded, this, [&] { ++reloads; });
    QVERIFY(rs.post());

    // Stored either way; shown only while the rule shows it, without waiting for 刷新.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM tblCustomers WHERE CustId = :c"),
                         {{QStringLiteral("c"), code}}).toInt(), 1);
    QCOMPARE(rs.find(QStringLiteral("CustId"), code) >= 0, listed);
    // Worked case "own row given away": 2 rows before, no insert, not listed, so 2 + 0 - 1 = 1;
    // "new row of his own" gives 2 + 1 - 0 = 3.
    QCOMPARE(rs.recordCount(), before + (inserted ? 1 : 0) - (listed ? 0 : 1));
    // Post leaves the editing state even when the stored row drops out of the listing.
    QVERIFY(!rs.isEditing());
    // A row the rule still shows costs no second read.
    QCOMPARE(reloads, listed ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestOwnerRule)
#include "tst_ownerrule.moc"
