/*
 * Checks the reference-list descriptor table from all() against the database schema and the right
 * catalogue. twelveListsOneEach checks the list count, that names are unique, and that each lookup
 * function returns the descriptor stored in all(). The data-driven slots run once per list, with
 * each _data function building the rows that QtTest feeds to the slot of the same name.
 * columnsExistInTheirTables matches a list's fields to its table's columns, and
 * rightCodeAndLogPrefix pairs each list, by its position in all(), with an expected log prefix.
 * colourCodes checks how colourOf splits a stored integer into red, green and blue.
 */
#include "db/Schema.h"
#include "reference/ReferenceLists.h"
#include "security/RightCatalogue.h"

#include <QSet>
#include <QtTest>

using namespace ReferenceLists;

// The descriptor table against the schema and the right catalogue: a misspelt column or a
// right code that enables another command would only show up when a user opens that window.
class TestReferenceLists : public QObject
{
    Q_OBJECT
private slots:
    void twelveListsOneEach();
    void columnsExistInTheirTables_data();
    void columnsExistInTheirTables();
    void rightCodeAndLogPrefix_data();
    void rightCodeAndLogPrefix();
    void colourCodes_data();
    void colourCodes();
};

void TestReferenceLists::twelveListsOneEach()
{
    // The count is fixed at 12, and the three sets below must also reach 12, so no two lists may
    // share a table name (compared lowercased), a right code or an object name.
    QCOMPARE(all().size(), 12);
    QSet<QString> tables, rights, objects;
    for (const List &l : all()) {
        tables << l.table.toLower();
        rights << l.rightCode;
        objects << l.objectName;
        // className must be objectName with a leading "T"; for example, an objectName "Foo"
        // requires the className "TFoo".
        QCOMPARE(l.className, QStringLiteral("T") + l.objectName);
        // These are pointer comparisons, so each lookup must return the element held in all(), not
        // an equal copy.
        QVERIFY(byTable(l.table) == &l);
        QVERIFY(byRightCode(l.rightCode) == &l);
        QVERIFY(byObjectName(l.objectName) == &l);
        // byObjectName must also accept the className, that is, the name with its "T" prefix.
        QVERIFY(byObjectName(l.className) == &l);
    }
    QCOMPARE(tables.size(), 12);
    QCOMPARE(rights.size(), 12);
    QCOMPARE(objects.size(), 12);
    // QStringList comparison depends on order, so continents() must return these six names in
    // exactly this order.
    QCOMPARE(continents(), (QStringList{QStringLiteral("亚洲"), QStringLiteral("北美洲"), QStringLiteral("欧洲"),
                                        QStringLiteral("澳洲"), QStringLiteral("南美洲"), QStringLiteral("非洲")}));
}

void TestReferenceLists::columnsExistInTheirTables_data()
{
    QTest::addColumn<QString>("object");
    // The object name serves as both the row tag and the row's data; the test body looks the list
    // up again by that name.
    for (const List &l : all())
        QTest::newRow(qPrintable(l.objectName)) << l.objectName;
}

void TestReferenceLists::columnsExistInTheirTables()
{
    QFETCH(QString, object);
    // The result is dereferenced without a null check, because every row's name came from all() in
    // the _data function.
    const List &l = *byObjectName(object);
    const TableDef *t = Schema::table(l.table);
    QVERIFY2(t, qPrintable(l.table));
    // Every column of the table has an input, and every input a column.
    QCOMPARE(l.fields.size(), t->columns.size());
    for (const Field &f : l.fields) {
        QVERIFY2(t->column(f.column), qPrintable(f.column));
        // Labels must end in the full-width colon, not the ASCII one.
        QVERIFY(f.label.endsWith(QStringLiteral("：")));
        // A lookup field takes its values from another table, so that source table and both its
        // code column and its name column must exist.
        if (f.kind == InputKind::Lookup) {
            const TableDef *source = Schema::table(f.lookupTable);
            QVERIFY(source && source->column(f.lookupCode) && source->column(f.lookupName));
        }
    }
    // The code is the table's key, required first; the description is never required.
    QCOMPARE(t->key, QStringList{l.code().column});
    QCOMPARE(l.description().column, QStringLiteral("Memo"));
    QVERIFY(l.description().required.isEmpty());
    QVERIFY(!l.code().required.isEmpty() && !l.name().required.isEmpty());
    // required holds the message for an empty field, and the code's message must be the first
    // entry of requiredMessages().
    QCOMPARE(l.requiredMessages().first(), l.code().required);
    // A colour column and a colour button go together.
    QCOMPARE(l.colour() != nullptr, !l.colourButton.isEmpty());
    QVERIFY(l.descriptionMessage.startsWith(QStringLiteral("请输入")));
    QVERIFY(l.gridLabel.endsWith(QStringLiteral("列表：")));
}

void TestReferenceLists::rightCodeAndLogPrefix_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("prefix");
    // Prefixes are matched to lists by index, so this order must follow the order of all();
    // swapping two lists on one side breaks both rows.
    const QStringList prefixes = {
        QStringLiteral("部门设置"),     QStringLiteral("地区设置"),     QStringLiteral("国家信息"),
        QStringLiteral("币别汇率设置"), QStringLiteral("金融机构设置"), QStringLiteral("行业类别设置"),
        QStringLiteral("业务类型设置"), QStringLiteral("业务来源设置"), QStringLiteral("业务状态设置"),
        QStringLiteral("客户级别定义"), QStringLiteral("客户状态定义"), QStringLiteral("客户来源定义"),
    };
    for (int i = 0; i < all().size(); ++i)
        QTest::newRow(qPrintable(all().at(i).objectName))
            << all().at(i).objectName << QStringLiteral("基础资料-") + prefixes.at(i);
}

void TestReferenceLists::rightCodeAndLogPrefix()
{
    QFETCH(QString, object);
    QFETCH(QString, prefix);
    const List &l = *byObjectName(object);
    QCOMPARE(l.logPrefix(), prefix);
    // logText(action) is the log prefix, then "-", then the action.
    QCOMPARE(l.logText(QStringLiteral("保存")), prefix + QStringLiteral("-保存"));
    // The right code enables the main-window command whose caption ends the log prefix.
    const RightEntry *right = RightCatalogue::find(l.rightCode);
    // find returns null for an unknown code, so this is checked before right is dereferenced.
    QVERIFY(right);
    QCOMPARE(right->page, QStringLiteral("基础资料"));
    // The link is checked both ways: the right entry names the command caption, and codeForCommand
    // maps that caption back to the same code.
    QCOMPARE(right->enablesCommand, l.commandCaption);
    QCOMPARE(RightCatalogue::codeForCommand(l.commandCaption), l.rightCode);
}

void TestReferenceLists::colourCodes_data()
{
    QTest::addColumn<qlonglong>("code");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    // Red sits in the lowest byte, green in the next byte and blue in the third; for example,
    // 0x000080FF gives red 0xFF = 255, green 0x80 = 128 and blue 0.
    QTest::newRow("red") << qlonglong(0x000000FF) << 255 << 0 << 0;
    QTest::newRow("green") << qlonglong(0x0000FF00) << 0 << 255 << 0;
    QTest::newRow("blue") << qlonglong(0x00FF0000) << 0 << 0 << 255;
    QTest::newRow("orange") << qlonglong(0x000080FF) << 255 << 128 << 0;
    // Only the low 24 bits are read: 0x7F102030 gives red 0x30, green 0x20 and blue 0x10, and the
    // 0x7F byte is dropped.
    QTest::newRow("high byte ignored") << qlonglong(0x7F102030) << 0x30 << 0x20 << 0x10;
}

void TestReferenceLists::colourCodes()
{
    QFETCH(qlonglong, code);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    const Rgb rgb = colourOf(code);
    QCOMPARE(rgb.red, red);
    QCOMPARE(rgb.green, green);
    QCOMPARE(rgb.blue, blue);
}

// The tests run under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestReferenceLists)
#include "tst_referencelists.moc"
