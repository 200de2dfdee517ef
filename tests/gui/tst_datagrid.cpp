// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "grid/DataGrid.h"
#include "grid/GridModel.h"
#include "grid/GroupPanel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {

// An empty vocation is bound as a null VocationID, which gives the customer no industry; C06 is
// seeded that way and forms a group of its own.
void addCustomer(const QString &id, const QString &name, const QString &vocation, const QString &level)
{
    Sql::exec(QStringLiteral("INSERT INTO tblCustomers (CustId, CustName, VocationID, LevelID) VALUES (:i, :n, :v, :l)"),
              {{QStringLiteral("i"), id}, {QStringLiteral("n"), name},
               {QStringLiteral("v"), vocation.isEmpty() ? QVariant() : QVariant(vocation)},
               {QStringLiteral("l"), level}});
}

// Seeds six customers. V1 holds C01, C03 and C05, V2 holds C02 and C04, and C06 has no industry.
// L1 holds C01, C02 and C05, and L2 holds C03, C04 and C06. The group counts in the tests follow
// from this split.
void seed()
{
    Sql::exec(QStringLiteral("INSERT INTO tblVocation (VocationId, VocationName) VALUES ('V1', '制造业')"));
    Sql::exec(QStringLiteral("INSERT INTO tblVocation (VocationId, VocationName) VALUES ('V2', '服务业')"));
    Sql::exec(QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('L1', '重要')"));
    Sql::exec(QStringLiteral("INSERT INTO tblCustLevel (LevelID, LevelName) VALUES ('L2', '一般')"));
    addCustomer(QStringLiteral("C01"), QStringLiteral("北京华联"), QStringLiteral("V1"), QStringLiteral("L1"));
    addCustomer(QStringLiteral("C02"), QStringLiteral("上海申通"), QStringLiteral("V2"), QStringLiteral("L1"));
    addCustomer(QStringLiteral("C03"), QStringLiteral("广州天河"), QStringLiteral("V1"), QStringLiteral("L2"));
    addCustomer(QStringLiteral("C04"), QStringLiteral("深圳科技"), QStringLiteral("V2"), QStringLiteral("L2"));
    addCustomer(QStringLiteral("C05"), QStringLiteral("杭州西湖"), QStringLiteral("V1"), QStringLiteral("L1"));
    addCustomer(QStringLiteral("C06"), QStringLiteral("成都天府"), QString(), QStringLiteral("L2"));
}

// The customer list with looked-up names in a shown grid, its model under the tester.
struct Fixture {
    // rs is declared before grid, so it is built first and destroyed after the grid that points to
    // it.
    RecordSet rs{QStringLiteral("tblCustomers")};
    DataGrid grid;
    // The tester is created before setRecordSet, so it checks every change the grid's model makes
    // while the set is attached and afterwards.
    std::unique_ptr<QAbstractItemModelTester> tester;
    explicit Fixture(bool open = true)
    {
        // Ordering by CustId makes the unsorted grid show C01 to C06 in order.
        rs.setOrderBy(QStringLiteral("CustId"));
        // Each lookup adds a named column filled from another table by matching a customer column;
        // the grid shows the two named columns VocationName and LevelName below.
        rs.addLookup(QStringLiteral("VocationName"), QStringLiteral("tblVocation"), QStringLiteral("VocationID"),
                     QStringLiteral("VocationId"), QStringLiteral("VocationName"));
        rs.addLookup(QStringLiteral("LevelName"), QStringLiteral("tblCustLevel"), QStringLiteral("LevelID"),
                     QStringLiteral("LevelID"), QStringLiteral("LevelName"));
        // Passing false leaves the set closed, which is the case emptyRecordSet needs.
        if (open)
            rs.open();
        tester = std::make_unique<QAbstractItemModelTester>(grid.gridModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setRecordSet(&rs, {{QStringLiteral("CustId"), QStringLiteral("客户代码")},
                                {QStringLiteral("CustName"), QStringLiteral("客户名称"), 160},
                                {QStringLiteral("VocationName"), QStringLiteral("行业类型")},
                                {QStringLiteral("LevelName"), QStringLiteral("客户级别")}});
        grid.resize(700, 400);
    }
    // The cast assumes that the grid's view is a QTreeView, which group rows with children need.
    QTreeView *view() const { return static_cast<QTreeView *>(grid.view()); }
    GridModel *model() const { return grid.gridModel(); }
    // Maps a data row as shown, skipping group rows, to the set's row and then reads that row's
    // code.
    QString shownCode(int viewDataRow) const { return rs.value(grid.sourceRowAt(viewDataRow), "CustId").toString(); }
    QStringList shownCodes() const
    {
        QStringList list;
        for (int i = 0; i < grid.visibleDataRows(); ++i)
            list << shownCode(i);
        return list;
    }
    // The customer of the view's current index (empty for a group row or none).
    QString viewCurrentCode() const
    {
        const int src = model()->sourceRowOf(view()->currentIndex());
        return src < 0 ? QString() : rs.value(src, "CustId").toString();
    }
    QString rsCurrentCode() const { return rs.value(QStringLiteral("CustId")).toString(); }
    QModelIndex indexOf(const QString &code) const
    {
        // rs.find gives the set row for the code, and indexOfSourceRow turns it into the model
        // index inside whichever group holds that row.
        return model()->indexOfSourceRow(rs.find(QStringLiteral("CustId"), code));
    }
    // With the default parent this lists the top level: the outer groups when grouped, or each
    // row's CustId (column 0) when flat.
    QStringList groupTexts(const QModelIndex &parent = {}) const
    {
        QStringList list;
        for (int r = 0; r < model()->rowCount(parent); ++r)
            list << model()->index(r, 0, parent).data().toString();
        return list;
    }
};

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void sortsByHeaderClickAndKeepsCurrentRow();
    void currentRowFollowsBothWays_data();
    void currentRowFollowsBothWays();
    void groupsByTwoLevelsWithCountsAndCollapse();
    void groupingPanelDropsAndUngroups();
    void emptyRecordSet();
    void gridsSortingOneLargeSetDoNotReorderItInTurn();
    void refreshWhileGroupedKeepsGroupsAndRow();
    void movingToAnotherRowPostsThePendingEdit();
    void doubleClickActivatesDataRowsOnly();
    void widthsSurviveGrouping_data();
    void widthsSurviveGrouping();
};

void TestDataGrid::sortsByHeaderClickAndKeepsCurrentRow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Fixture f;
    f.grid.show();
    // Waiting for the window to be shown gives the header sections real positions for the click.
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QVERIFY(f.rs.locate(QStringLiteral("CustId"), QStringLiteral("C04")));
    QCOMPARE(f.viewCurrentCode(), QStringLiteral("C04"));
    QCOMPARE(f.shownCodes().join(','), QStringLiteral("C01,C02,C03,C04,C05,C06")); // the set's own order

    QHeaderView *header = f.view()->header();
    // The point is the middle of section 1, the name column, in header viewport coordinates.
    const QPoint nameHeader(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
    // Chinese names in pinyin order: bei, cheng, guang, hang, shang, shen.
    QCOMPARE(f.shownCodes().join(','), QStringLiteral("C01,C06,C03,C05,C02,C04"));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(f.viewCurrentCode(), QStringLiteral("C04"));
    QCOMPARE(f.rsCurrentCode(), QStringLiteral("C04"));

    // A second click on the same header reverses the order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
    QCOMPARE(f.shownCodes().join(','), QStringLiteral("C04,C02,C05,C03,C06,C01"));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(f.viewCurrentCode(), QStringLiteral("C04"));

    // An empty field brings back the set's own order.
    f.grid.sortBy(QString(), Qt::AscendingOrder);
    QCOMPARE(f.shownCodes().join(','), QStringLiteral("C01,C02,C03,C04,C05,C06"));
}

void TestDataGrid::currentRowFollowsBothWays_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("sortField");
    QTest::newRow("flat") << QStringList() << QString();
    QTest::newRow("sorted") << QStringList() << QStringLiteral("CustName");
    QTest::newRow("grouped") << QStringList{QStringLiteral("LevelName")} << QString();
    QTest::newRow("grouped twice and sorted")
        << QStringList{QStringLiteral("VocationName"), QStringLiteral("LevelName")} << QStringLiteral("CustId");
}

void TestDataGrid::currentRowFollowsBothWays()
{
    QFETCH(QStringList, groups);
    QFETCH(QString, sortField);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Fixture f;
    // C03 is made current before grouping and sorting, so the grid has to keep it current through
    // both.
    QVERIFY(f.rs.locate(QStringLiteral("CustId"), QStringLiteral("C03")));
    f.grid.groupBy(groups);
    f.grid.sortBy(sortField, Qt::DescendingOrder);
    QCOMPARE(f.grid.groupFields(), groups);
    QCOMPARE(f.viewCurrentCode(), QStringLiteral("C03"));

    // Grid -> set: the user picks the last data row as shown.
    QSignalSpy picked(&f.grid, &DataGrid::currentRowClicked);
    // The last shown data row depends on the grouping and sort of each data row, so its code is
    // read back rather than fixed.
    const int last = f.grid.visibleDataRows() - 1;
    const QString lastCode = f.shownCode(last);
    f.view()->setCurrentIndex(f.indexOf(lastCode));
    QCOMPARE(f.rsCurrentCode(), lastCode);
    QCOMPARE(picked.count(), 1);

    // Set -> grid, also into a collapsed group.
    if (!groups.isEmpty()) {
        // C06 sits under a group row whenever grouping is on; collapsing that group checks that
        // the grid expands it again to show the current row.
        const QModelIndex c06 = f.indexOf(QStringLiteral("C06"));
        f.view()->collapse(c06.parent());
        QVERIFY(!f.view()->isExpanded(c06.parent()));
    }
    QVERIFY(f.rs.locate(QStringLiteral("CustId"), QStringLiteral("C06")));
    QCOMPARE(f.viewCurrentCode(), QStringLiteral("C06"));
    for (QModelIndex p = f.view()->currentIndex().parent(); p.isValid(); p = p.parent())
        QVERIFY(f.view()->isExpanded(p));
    QCOMPARE(picked.count(), 1); // following the set is not a pick

    // A group row as current leaves the record where it is.
    if (!groups.isEmpty()) {
        // With grouping on, top-level row 0 is a group row.
        f.view()->setCurrentIndex(f.model()->index(0, 0));
        QVERIFY(f.model()->isGroupRow(f.view()->currentIndex()));
        QCOMPARE(f.rsCurrentCode(), QStringLiteral("C06"));
    }
}

void TestDataGrid::groupsByTwoLevelsWithCountsAndCollapse()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Fixture f;
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QVERIFY(f.rs.locate(QStringLiteral("CustId"), QStringLiteral("C06"))); // outside the group folded below
    f.grid.groupBy({QStringLiteral("VocationName"), QStringLiteral("LevelName")});
    GridModel *m = f.model();
    // Groups in pinyin order of their values; the customer without an industry in its own group.
    QCOMPARE(f.groupTexts(), (QStringList{QStringLiteral("行业类型: (空) (1)"), QStringLiteral("行业类型: 服务业 (2)"),
                                          QStringLiteral("行业类型: 制造业 (3)")}));
    // Index 2 is the third industry group, 制造业, which holds three customers.
    const QModelIndex manufacturing = m->index(2, 0);
    QVERIFY(m->isGroupRow(manufacturing));
    QVERIFY(manufacturing.data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(f.groupTexts(manufacturing),
             (QStringList{QStringLiteral("客户级别: 一般 (1)"), QStringLiteral("客户级别: 重要 (2)")}));
    // Inside that group, row 1 is the L1 group holding C01 and C05.
    const QModelIndex important = m->index(1, 0, manufacturing);
    QCOMPARE(m->rowCount(important), 2);
    QCOMPARE(m->index(0, 0, important).data().toString(), QStringLiteral("C01"));
    QCOMPARE(m->index(1, 1, important).data().toString(), QStringLiteral("杭州西湖"));
    QVERIFY(!m->isGroupRow(m->index(0, 0, important)));
    // The order follows the tree: the null-industry group (C06), then V2 (C04 in L2, C02 in L1),
    // then V1 (C03 in L2, then C01 and C05 in L1).
    QCOMPARE(f.shownCodes().join(','), QStringLiteral("C06,C04,C02,C03,C01,C05"));
    QCOMPARE(f.grid.visibleDataRows(), 6);

    // Groups start expanded; a collapsed group stays collapsed when the order changes.
    QVERIFY(f.view()->isExpanded(manufacturing));
    QVERIFY(f.view()->isExpanded(important));
    f.view()->collapse(important);
    // The descending sort rebuilds the rows, so the index is looked up again rather than reusing
    // important.
    f.grid.sortBy(QStringLiteral("CustId"), Qt::DescendingOrder);
    const QModelIndex importantAgain = m->index(1, 0, m->index(2, 0));
    QCOMPARE(importantAgain.data().toString(), QStringLiteral("客户级别: 重要 (2)"));
    QVERIFY(!f.view()->isExpanded(importantAgain));
    QVERIFY(f.view()->isExpanded(m->index(2, 0)));
    // Under a descending CustId sort, C05 comes before C01 in that group.
    QCOMPARE(m->index(0, 0, importantAgain).data().toString(), QStringLiteral("C05"));
    f.grid.expandAll();
    QVERIFY(f.view()->isExpanded(importantAgain));
    f.grid.collapseAll();
    QVERIFY(!f.view()->isExpanded(m->index(2, 0)));

    // Saves an image of the fully expanded grid to the temp folder; nothing checks its content.
    const QString shot = QDir::temp().filePath(QStringLiteral("qxr-datagrid-grouped.png"));
    f.grid.expandAll();
    f.grid.grab().save(shot);
}

void TestDataGrid::groupingPanelDropsAndUngroups()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Fixture f;
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    GroupPanel *panel = f.grid.groupPanel();
    QCOMPARE(panel->hintText(), QStringLiteral("拖动列标题到此处进行分组"));

    // Sends a drag-enter event and then a drop event carrying the field name in GroupPanel's MIME
    // type, as a drag from a column header would; x decides where among the existing chips the new
    // level goes.
    auto drop = [panel](const QString &field, int x) {
        QMimeData mime;
        mime.setData(GroupPanel::mimeType(), field.toUtf8());
        QDragEnterEvent enter(QPoint(x, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(panel, &enter);
        QDropEvent event(QPointF(x, 10), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(panel, &event);
    };
    drop(QStringLiteral("LevelName"), 5);
    QCOMPARE(f.grid.groupFields(), QStringList{QStringLiteral("LevelName")});
    // The panel clears its hint once it holds a level.
    QVERIFY(panel->hintText().isEmpty());
    drop(QStringLiteral("VocationName"), 0); // left of the first chip: the outer level
    QCOMPARE(f.grid.groupFields(), (QStringList{QStringLiteral("VocationName"), QStringLiteral("LevelName")}));
    QCOMPARE(panel->fields(), f.grid.groupFields());
    // Three top-level groups: no industry, V2 and V1.
    QCOMPARE(f.groupTexts().size(), 3);

    // Chips are found by object name, which is groupChip_ followed by the field.
    auto *chip = panel->findChild<QLabel *>(QStringLiteral("groupChip_VocationName"));
    QVERIFY(chip);
    QCOMPARE(chip->text(), QStringLiteral("行业类型"));
    auto *ungroup = chip->findChild<QAction *>(QStringLiteral("ungroupAction"));
    QVERIFY(ungroup);
    QCOMPARE(ungroup->text(), QStringLiteral("取消分组"));
    // Removing the outer level leaves LevelName alone, and L2 and L1 each hold three customers.
    ungroup->trigger();
    QCOMPARE(f.grid.groupFields(), QStringList{QStringLiteral("LevelName")});
    QCOMPARE(f.groupTexts(), (QStringList{QStringLiteral("客户级别: 一般 (3)"), QStringLiteral("客户级别: 重要 (3)")}));

    // The grid's own context command removes every level.
    auto *all = f.grid.findChild<QAction *>(QStringLiteral("ungroupAllAction"));
    // The action has to be among the view's own actions, not only a child of the grid.
    QVERIFY(all && f.view()->actions().contains(all));
    all->trigger();
    QVERIFY(f.grid.groupFields().isEmpty());
    QCOMPARE(f.model()->rowCount(), 6);
    QCOMPARE(panel->hintText(), QStringLiteral("拖动列标题到此处进行分组"));
    // Unknown fields are not grouping levels.
    f.grid.groupBy({QStringLiteral("NoSuchField"), QStringLiteral("CustName")});
    // NoSuchField is dropped and CustName, a real column, remains as the only level.
    QCOMPARE(f.grid.groupFields(), QStringList{QStringLiteral("CustName")});
}

// Two windows listing the same large set, each sorted its own way: the last one sorted orders
// the set and the other leaves it so, instead of the two ordering it after each other for ever.
void TestDataGrid::gridsSortingOneLargeSetDoNotReorderItInTurn()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    struct Windows {
        // The windowing values change for this test only; the destructor restores 5000 and 200
        // even when a failing check returns early.
        Windows() { RecordSet::setWindowing(0, 2); }
        ~Windows() { RecordSet::setWindowing(5000, 200); }
    } windows;
    Fixture f;
    // The rest of the test depends on the set being windowed, so that is checked first.
    QVERIFY(f.rs.isWindowed());
    DataGrid other;
    // A second grid shows the same set with only two columns.
    other.setRecordSet(&f.rs, {{QStringLiteral("CustId"), QStringLiteral("客户代码")},
                               {QStringLiteral("CustName"), QStringLiteral("客户名称")}});
    f.grid.sortBy(QStringLiteral("CustName"), Qt::AscendingOrder);
    other.sortBy(QStringLiteral("CustId"), Qt::DescendingOrder);
    // The spy is attached after both sorts; any model reset during the wait would mean the two
    // grids keep re-sorting the set in turn.
    QSignalSpy reloads(&f.rs, &QAbstractItemModel::modelReset);
    // The wait gives any queued or timer-driven reload the chance to happen.
    QTest::qWait(200);
    QCOMPARE(reloads.count(), 0);
    QStringList shown;
    for (int i = 0; i < other.visibleDataRows(); ++i)
        shown << f.rs.value(other.sourceRowAt(i), "CustId").toString();
    // The second grid still shows the codes in descending order, although it was not the last to
    // order the set.
    QCOMPARE(shown.join(','), QStringLiteral("C06,C05,C04,C03,C02,C01"));

    // Sorting by the set's own column does not repeat it in the statement either.
    f.grid.sortBy(QStringLiteral("CustId"), Qt::AscendingOrder);
    QCOMPARE(f.rs.orderBy(), QStringLiteral("CustId"));
}

void TestDataGrid::emptyRecordSet()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    Fixture f; // no customers at all
    QCOMPARE(f.grid.visibleDataRows(), 0);
    // sourceRowAt gives -1 for a shown row that does not exist.
    QCOMPARE(f.grid.sourceRowAt(0), -1);
    // Grouping and sorting an empty set must leave no rows and no current index.
    f.grid.groupBy({QStringLiteral("LevelName")});
    f.grid.sortBy(QStringLiteral("CustName"), Qt::AscendingOrder);
    QCOMPARE(f.model()->rowCount(), 0);
    QVERIFY(!f.view()->currentIndex().isValid());
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // A second fixture whose set was never opened must still report zero rows.
    Fixture closed(false); // a set that was never opened
    QCOMPARE(closed.grid.visibleDataRows(), 0);
}

void TestDataGrid::refreshWhileGroupedKeepsGroupsAndRow()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Fixture f;
    f.grid.groupBy({QStringLiteral("LevelName")});
    f.grid.sortBy(QStringLiteral("CustName"), Qt::AscendingOrder);
    QVERIFY(f.rs.locate(QStringLiteral("CustId"), QStringLiteral("C05")));
    // Collapsing a group away from the current row checks that refresh keeps the collapse rather
    // than expanding every group again.
    f.view()->collapse(f.model()->index(0, 0)); // 一般, not holding C05

    // C07 is added and C01 is moved to L2 behind the set's back. After the refresh, L2 holds C01,
    // C03, C04, C06 and C07, and L1 holds C02 and C05.
    addCustomer(QStringLiteral("C07"), QStringLiteral("安徽黄山"), QStringLiteral("V2"), QStringLiteral("L2"));
    Sql::exec(QStringLiteral("UPDATE tblCustomers SET LevelID = 'L2' WHERE CustId = 'C01'"));
    f.rs.refresh();

    QCOMPARE(f.groupTexts(), (QStringList{QStringLiteral("客户级别: 一般 (5)"), QStringLiteral("客户级别: 重要 (2)")}));
    QVERIFY(!f.view()->isExpanded(f.model()->index(0, 0)));
    QCOMPARE(f.model()->index(0, 0, f.model()->index(0, 0)).data().toString(), QStringLiteral("C07")); // an, first
    QCOMPARE(f.rsCurrentCode(), QStringLiteral("C05"));
    QCOMPARE(f.viewCurrentCode(), QStringLiteral("C05"));
    // All seven data rows are counted even though the L2 group is collapsed.
    QCOMPARE(f.grid.visibleDataRows(), 7);
}

void TestDataGrid::movingToAnotherRowPostsThePendingEdit()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Fixture f;
    f.grid.sortBy(QStringLiteral("CustName"), Qt::AscendingOrder);
    QVERIFY(f.rs.locate(QStringLiteral("CustId"), QStringLiteral("C02")));
    // Changing the name starts an edit on C02.
    f.rs.setValue(QStringLiteral("CustName"), QStringLiteral("阿里巴巴"));
    QVERIFY(f.rs.isEditing());
    // Picking C03 in the view posts the pending edit of C02 before moving, as the database read
    // below shows.
    f.view()->setCurrentIndex(f.indexOf(QStringLiteral("C03")));
    QCOMPARE(f.rsCurrentCode(), QStringLiteral("C03"));
    QVERIFY(!f.rs.isEditing());
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustName FROM tblCustomers WHERE CustId = 'C02'")).toString(),
             QStringLiteral("阿里巴巴"));
    // The stored name moves its row to its sorted place; the current row stays.
    QTRY_COMPARE(f.shownCode(0), QStringLiteral("C02"));
    QCOMPARE(f.viewCurrentCode(), QStringLiteral("C03"));
}

void TestDataGrid::doubleClickActivatesDataRowsOnly()
{
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Fixture f;
    f.grid.groupBy({QStringLiteral("LevelName")});
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QSignalSpy activated(&f.grid, &DataGrid::activated);
    QSignalSpy picked(&f.grid, &DataGrid::currentRowClicked);
    const QModelIndex c03 = f.indexOf(QStringLiteral("C03"));
    // Clicks go to the centre of C03's cell so that they land on a data row.
    const QPoint at = f.view()->visualRect(c03).center();
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(f.rsCurrentCode(), QStringLiteral("C03"));
    QTest::mouseDClick(f.view()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(activated.count(), 1);
    // Return on the current data row activates it as well.
    QTest::keyClick(f.view(), Qt::Key_Return);
    QCOMPARE(activated.count(), 2);

    // Top-level row 1 is the second level group.
    const QModelIndex group = f.model()->index(1, 0);
    QTest::mouseDClick(f.view()->viewport(), Qt::LeftButton, {}, f.view()->visualRect(group).center());
    QCOMPARE(activated.count(), 2); // a group row is no record to open
}

// Grouping, ungrouping and reloading keep the widths the user gave the columns; the first
// column gets the group indentation on top of its own width, so its codes keep their room.
void TestDataGrid::widthsSurviveGrouping_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::newRow("one level") << QStringList{QStringLiteral("LevelName")};
    QTest::newRow("two levels") << QStringList{QStringLiteral("VocationName"), QStringLiteral("LevelName")};
}

void TestDataGrid::widthsSurviveGrouping()
{
    QFETCH(QStringList, groups);
    TestEnv env;
    QXR_REQUIRE_ENV(env);
    seed();
    Fixture f;
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    QHeaderView *header = f.view()->header();
    // Columns 1 and 2 get user-set widths, while column 0 keeps its default width.
    header->resizeSection(1, 230); // as the user drags a column edge
    header->resizeSection(2, 140);
    const QList<int> before{header->sectionSize(0), 230, 140};
    // Column 0 is expected to grow by one indentation per group level plus one more; for two
    // levels that is three indentations.
    const int indent = f.view()->indentation() * int(groups.size() + 1);
    const QFontMetrics fm(f.view()->font());
    // The code column at its default width holds a code and the indentation of the groups.
    const int codeRoom = fm.horizontalAdvance(QStringLiteral("C0000001"));
    f.grid.groupBy(groups);
    // Column 0 grows by exactly the indentation, while the user's widths on columns 1 and 2 stay
    // as they were.
    QCOMPARE(header->sectionSize(0), before.at(0) + indent);
    QCOMPARE(header->sectionSize(1), 230);
    QCOMPARE(header->sectionSize(2), 140);
    QVERIFY(header->sectionSize(0) - indent > codeRoom);
    // A reload keeps the grouped widths.
    f.rs.refresh();
    QCOMPARE(header->sectionSize(0), before.at(0) + indent);
    QCOMPARE(header->sectionSize(1), 230);
    f.grid.groupBy({});
    // Ungrouping gives back all three original widths, column 0 included.
    QCOMPARE((QList<int>{header->sectionSize(0), header->sectionSize(1), header->sectionSize(2)}), before);
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
