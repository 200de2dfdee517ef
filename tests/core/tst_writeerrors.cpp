// QXR_BOTH_ENGINES
// A save the database refuses for its data is told in words, names the rule that was broken and
// keeps what was typed; the engine's own text goes to the error log only.
#include "TestEnv.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/Schema.h"
#include "db/SqlErrors.h"
#include "session/AppPaths.h"

#include <QFile>
#include <QtTest>
#include <optional>

Q_DECLARE_METATYPE(DbConstraintError::Kind)

class TestWriteErrors : public QObject
{
    Q_OBJECT
private slots:
    void refusedInWords_data();
    void refusedInWords();
    void otherRefusalsInWordsWithTheDetailLogged();
};

void TestWriteErrors::refusedInWords_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<DbConstraintError::Kind>("kind");
    QTest::addColumn<QString>("message");      // without a field name
    QTest::addColumn<QString>("field");        // the input's label
    QTest::addColumn<QString>("namedMessage"); // with it

    using K = DbConstraintError::Kind;
    QTest::newRow("new customer, code exists") << true << "CustId" << "C1" << true << K::Duplicate
                                               << "该代码已存在，请输入其他代码！" << "客户代码"
                                               << "客户代码已存在，请输入其他代码！";
    QTest::newRow("name one over its width") << false << "CustName" << QString(51, QChar(0x4E2D)) << true
                                             << K::TooLong << "输入的内容过长，最多只能输入50个字符！" << "客户名称"
                                             << "客户名称最多只能输入50个字符！";
    QTest::newRow("name at its width") << false << "CustName" << QString(50, QChar(0x4E2D)) << false << K::TooLong
                                       << "" << "" << "";
    // Characters beyond the basic plane take two UTF-16 units but count as one, as in the engines.
    QString wide;
    for (int i = 0; i < 50; ++i)
        wide += QString::fromUcs4(U"\U00020000");
    QTest::newRow("50 characters of the CJK extension") << false << "CustName" << wide << false << K::TooLong << ""
                                                        << "" << "";
}

void TestWriteErrors::refusedInWords()
{
    QFETCH(bool, insert);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    QFETCH(DbConstraintError::Kind, kind);
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(QString, namedMessage);

    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES ('C1', '老客户')"));
    RecordSet rs(QStringLiteral("tblCustomers"));
    rs.open();
    if (insert) {
        rs.append();
        rs.setValue(QStringLiteral("CustName"), QStringLiteral("新客户"));
    } else {
        rs.edit();
    }
    rs.setValue(column, value);
    const RecordSet::State pending = rs.state();

    std::optional<DbConstraintError> error;
    try {
        rs.post();
    } catch (const DbConstraintError &e) {
        error = e;
    }
    QCOMPARE(error.has_value(), refused);
    if (!refused) {
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'C1'")).toString(), value);
        return;
    }
    QCOMPARE(error->kind(), kind);
    QCOMPARE(error->column(), column);
    QCOMPARE(error->message(), message);
    QCOMPARE(error->withField(field), namedMessage);
    // Nothing stored, the typed value still pending.
    QCOMPARE(rs.state(), pending);
    QCOMPARE(rs.value(column).toString(), value);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblCustomers")).toInt(), 1);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'C1'")).toString(),
             QStringLiteral("老客户"));
}

void TestWriteErrors::otherRefusalsInWordsWithTheDetailLogged()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    // A NOT NULL key left empty by a direct write: no rule the user can be told about by name.
    QSqlQuery q(Database::connection());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName) VALUES (NULL, 'x')")));
    QVERIFY(!q.exec());
    QString message;
    try {
        SqlErrors::raiseWrite(q.lastError(), Schema::table(QStringLiteral("tblCustomers")));
    } catch (const DbConstraintError &) {
        QFAIL("not a duplicate nor a length");
    } catch (const DbError &e) {
        message = e.message();
    }
    QCOMPARE(message, SqlErrors::writeFailedMessage());
    QFile log(AppPaths::logDir() + QStringLiteral("error.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY2(log.readAll().contains(q.lastError().text().toUtf8()), "the engine's text is in the error log");
}

QTEST_GUILESS_MAIN(TestWriteErrors)
#include "tst_writeerrors.moc"
