// QXR_BOTH_ENGINES
#include "TestEnv.h"
#include "Prompter.h"
#include "board/BoardWindow.h"
#include "db/Database.h"
#include "db/RecordSet.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "grid/DataGrid.h"
#include "security/CurrentRights.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QApplication>
#include "form/DateEdit.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Column names of the board's inputs.
const QString kTitle = QStringLiteral("BTitle");
const QString kDate = QStringLiteral("BDate");
const QString kMan = QStringLiteral("Man");
const QString kMemo = QStringLiteral("Memo");
// The order in which Enter moves focus; an index here also picks the matching entry of kValues.
const QStringList kInputOrder{kTitle, kDate, kMan, kMemo};

// Every log line in LogID order. Tests compare its tail with mid().
QStringList logLines()
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT Operate FROM tblLog ORDER BY LogID"));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

int noticeCount() { return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblBoard")).toInt(); }

// The date goes through the dialect so each engine stores it in its own form. BNo is left for the
// database to assign.
void addNotice(const QString &title, const QDate &day, const QString &man, const QString &memo)
{
    Sql::exec(QStringLiteral("INSERT INTO tblBoard (BTitle, BDate, Man, Memo) VALUES (:t, :d, :m, :memo)"),
              {{QStringLiteral("t"), title},
               {QStringLiteral("d"), Database::dialect().toDb(day, ColType::Date)},
               {QStringLiteral("m"), man},
               {QStringLiteral("memo"), memo}});
}

// Title, announcer and description of every stored notice in number order, "|"-joined.
QStringList storedNotices()
{
    // BNo order is insertion order, so the last entry is the most recently stored notice.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT BTitle, Man, Memo FROM tblBoard ORDER BY BNo"));
    QStringList out;
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join(QLatin1Char('|'));
    return out;
}

// The widget that takes focus and keys for an input, which may be an inner widget of it.
QWidget *inputOf(TfrmBoard &w, const QString &column) { return w.form()->input(column)->focusTarget(); }

// Key by key, as a user types (keyClicks only knows ASCII).
void typeInto(QWidget *target, const QString &text)
{
    target->setFocus();
    // Each character goes through the widget's own key handling, so state changes and length
    // limits apply as they would for a user.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void enter(TfrmBoard &w, const QString &column, const QString &value)
{
    QWidget *target = inputOf(w, column);
    // Date inputs are set directly from ISO text instead of typed.
    if (auto *date = qobject_cast<DateEdit *>(target))
        date->setDate(QDate::fromString(value, Qt::ISODate));
    else
        typeInto(target, value);
}

// Aligned index by index with kInputOrder; the date is ISO text for enter().
const QStringList kValues{QStringLiteral("五一放假通知"), QStringLiteral("2024-04-28"), QStringLiteral("行政部"),
                          QStringLiteral("5月1日至5日放假，6日上班。")};

} // namespace

// Each slot gets a fresh database and prompter from init.
class TestBoardWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openShowsBoardModally();
    void addTypeAndSave();
    void saveChecksInOrder_data();
    void saveChecksInOrder();
    void editStoredNotice();
    void saveUnchangedNoticeStoresNothing();
    void refusedPostKeepsNotice();
    void closeDiscardsWithoutAsking_data();
    void closeDiscardsWithoutAsking();
    void deleteAsksFirst();
    void deleteOnEmptyBoardOnlyLogs();
    void deletePendingNewNotice();
    void gridInputsAndNavigatorShareRow();
    void buttonsNeedNoRights();

private:
    // The window is shown and made active, because focus checks only see focus widgets of the
    // active window.
    std::unique_ptr<TfrmBoard> board();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedPrompter> m_prompter;
};

void TestBoardWindow::init()
{
    m_env = std::make_unique<TestEnv>();
    QXR_REQUIRE_ENV(*m_env);
    // Rights are reread for the fresh database before any window reads them.
    CurrentRights::instance().refresh();
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestBoardWindow::cleanup()
{
    m_prompter.reset();
    m_env.reset();
}

std::unique_ptr<TfrmBoard> TestBoardWindow::board()
{
    auto w = std::make_unique<TfrmBoard>();
    w->show();
    QApplication::setActiveWindow(w.get());
    return w;
}

void TestBoardWindow::openShowsBoardModally()
{
    addNotice(QStringLiteral("旧通知"), QDate(2024, 1, 2), QStringLiteral("张伟"), QStringLiteral("内容"));
    const int logBefore = int(logLines().size());
    QString seen;
    QWidget *focused = nullptr;
    QWidget *subject = nullptr;
    QStringList captions;
    // Queued before open(), which blocks in the modal loop; the lambda runs inside it, collects
    // what it needs and closes the window through its close command so open() returns.
    QTimer::singleShot(0, this, [&] {
        auto *w = qobject_cast<TfrmBoard *>(QApplication::activeModalWidget());
        if (!w)
            return;
        seen = w->objectName() + QLatin1Char('/') + w->windowTitle();
        focused = w->focusWidget(); // the window may not be active yet
        subject = inputOf(*w, kTitle);
        const QAbstractItemModel *model = w->grid()->view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            captions << model->headerData(c, Qt::Horizontal).toString();
        w->commands()->run(QStringLiteral("关闭"));
    });
    // Blocks until the lambda above closes the window.
    TfrmBoard::open(nullptr);
    QCOMPARE(seen, QStringLiteral("frmBoard/公告板"));
    QVERIFY(focused);
    // The subject input has focus when the window opens.
    QCOMPARE(focused, subject);
    QCOMPARE(captions, (QStringList{QStringLiteral("主题"), QStringLiteral("公告日期"), QStringLiteral("公告人"),
                                    QStringLiteral("事项描述")}));
    // The opening line belongs to the main window's command; closing writes none.
    QCOMPARE(logLines().size(), logBefore);
    QVERIFY(m_prompter->messages().isEmpty());
}

void TestBoardWindow::addTypeAndSave()
{
    addNotice(QStringLiteral("旧通知"), QDate(2024, 1, 2), QStringLiteral("张伟"), QStringLiteral("内容"));
    auto w = board();
    // The add command switches the set to Insert and moves focus to the subject input.
    QVERIFY(w->commands()->run(QStringLiteral("新增")));
    QCOMPARE(w->records()->state(), RecordSet::State::Insert);
    QCOMPARE(QApplication::focusWidget(), inputOf(*w, kTitle));

    // Enter walks subject, date, announcer, description.
    typeInto(inputOf(*w, kTitle), kValues.at(0));
    // Return moves focus to each next input in kInputOrder; the date, at index 1, is set rather
    // than typed.
    for (int i = 1; i < kInputOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), inputOf(*w, kInputOrder.at(i)));
        if (i == 1)
            enter(*w, kDate, kValues.at(1));
        else
            typeInto(QApplication::focusWidget(), kValues.at(i));
    }
    QVERIFY(w->commands()->run(QStringLiteral("保存")));
    QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(QLatin1Char('|'))));
    QCOMPARE(w->records()->state(), RecordSet::State::Browse);
    QCOMPARE(storedNotices().last(), QStringList({kValues.at(0), kValues.at(2), kValues.at(3)}).join(QLatin1Char('|')));
    QCOMPARE(noticeCount(), 2);
    // The stored date, converted back through the dialect, is the entered day.
    const QVariant day = Sql::scalar(QStringLiteral("SELECT BDate FROM tblBoard WHERE BTitle = :t"),
                                     {{QStringLiteral("t"), kValues.at(0)}});
    QCOMPARE(SqlDialect::fromDb(day, ColType::Date).toDate(), QDate(2024, 4, 28));
    // The database numbered it, and the grid shows it as its last row.
    QVERIFY(w->records()->value(QStringLiteral("BNo")).toLongLong() > 0);
    // The old notice and the new one.
    QCOMPARE(w->grid()->visibleDataRows(), 2);
    // One log line for the add and one for the save.
    QCOMPARE(logLines().mid(logLines().size() - 2),
             (QStringList{QStringLiteral("工具-公告板-新增"), QStringLiteral("工具-公告板-保存")}));
}

// The rows pin the order of the checks: subject, date, announcer, description. The first empty one
// in that order is named and gets focus.
void TestBoardWindow::saveChecksInOrder_data()
{
    QTest::addColumn<QStringList>("filled");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    const QString subject = QStringLiteral("请输入公告主题！");
    const QString date = QStringLiteral("请输入公告日期！");
    const QString man = QStringLiteral("请输入公告人！");
    const QString memo = QStringLiteral("请输入公告事项描述内容！");
    QTest::newRow("nothing") << QStringList{} << subject << kTitle;
    QTest::newRow("all but subject") << QStringList{kDate, kMan, kMemo} << subject << kTitle;
    QTest::newRow("subject only") << QStringList{kTitle} << date << kDate;
    QTest::newRow("all but date") << QStringList{kTitle, kMan, kMemo} << date << kDate;
    QTest::newRow("subject and date") << QStringList{kTitle, kDate} << man << kMan;
    QTest::newRow("all but announcer") << QStringList{kTitle, kDate, kMemo} << man << kMan;
    QTest::newRow("all but description") << QStringList{kTitle, kDate, kMan} << memo << kMemo;
}

void TestBoardWindow::saveChecksInOrder()
{
    QFETCH(QStringList, filled);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    auto w = board();
    w->commands()->run(QStringLiteral("新增"));
    for (const QString &column : std::as_const(filled))
        enter(*w, column, kValues.at(kInputOrder.indexOf(column)));
    // The command reports that it ran even though the save is refused.
    QVERIFY(w->commands()->run(QStringLiteral("保存")));
    QCOMPARE(m_prompter->texts(), QStringList{message});
    const Prompter::Message &m = m_prompter->messages().first();
    QCOMPARE(m.icon, QMessageBox::Warning);
    QCOMPARE(m.title, QStringLiteral("系统提示"));
    QCOMPARE(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Focus moves to the input named in the warning.
    QCOMPARE(QApplication::focusWidget(), inputOf(*w, focused));
    QCOMPARE(noticeCount(), 0);
    // The refused notice stays pending in Insert, and nothing is stored.
    QCOMPARE(w->records()->state(), RecordSet::State::Insert);
    QCOMPARE(logLines().mid(logLines().size() - 2),
             (QStringList{QStringLiteral("工具-公告板-新增"), QStringLiteral("工具-公告板-保存")}));
}

void TestBoardWindow::editStoredNotice()
{
    addNotice(QStringLiteral("通知一"), QDate(2024, 1, 2), QStringLiteral("张伟"), QStringLiteral("内容一"));
    addNotice(QStringLiteral("通知二"), QDate(2024, 1, 3), QStringLiteral("李娜"), QStringLiteral("内容二"));
    auto w = board();
    // Moves to the second notice.
    QVERIFY(w->records()->last());
    QCOMPARE(w->form()->input(kMan)->shownText(), QStringLiteral("李娜"));
    typeInto(inputOf(*w, kMan), QStringLiteral("、王芳"));
    QCOMPARE(w->records()->state(), RecordSet::State::Edit); // typing put the stored notice into edit
    w->commands()->run(QStringLiteral("保存"));
    QVERIFY(m_prompter->texts().isEmpty());
    QCOMPARE(w->records()->state(), RecordSet::State::Browse);
    // The typed text ends up after the existing name.
    QCOMPARE(storedNotices(), (QStringList{QStringLiteral("通知一|张伟|内容一"), QStringLiteral("通知二|李娜、王芳|内容二")}));

    // Clearing a required input of a stored notice is refused like a new one.
    auto *memo = qobject_cast<QPlainTextEdit *>(inputOf(*w, kMemo));
    QVERIFY(memo);
    memo->setFocus();
    // Select all and Delete empty the input the way a user would.
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Delete);
    w->commands()->run(QStringLiteral("保存"));
    QCOMPARE(m_prompter->texts(), QStringList{QStringLiteral("请输入公告事项描述内容！")});
    // The refused save left the stored notice unchanged.
    QCOMPARE(storedNotices().last(), QStringLiteral("通知二|李娜、王芳|内容二"));
}

// Someone else changes the notice after the board loaded it: a save without changes must not
// write the board's older copy back over it.
void TestBoardWindow::saveUnchangedNoticeStoresNothing()
{
    addNotice(QStringLiteral("通知一"), QDate(2024, 1, 2), QStringLiteral("张伟"), QStringLiteral("内容一"));
    auto w = board();
    QVERIFY(w->records()->first());
    // Changes the row directly, outside the board's set.
    Sql::exec(QStringLiteral("UPDATE tblBoard SET Man = '另一台电脑'"));
    const int logBefore = int(logLines().size());
    QVERIFY(w->commands()->run(QStringLiteral("保存")));
    QVERIFY(m_prompter->messages().isEmpty());
    // The save is still logged once, and no message appears.
    QCOMPARE(logLines().mid(logBefore), QStringList{QStringLiteral("工具-公告板-保存")});
    // The other change survives the save.
    QCOMPARE(storedNotices(), QStringList{QStringLiteral("通知一|另一台电脑|内容一")});
    QCOMPARE(w->records()->state(), RecordSet::State::Browse);
}

// The announcer input holds at most its column's 50 characters; a longer value from elsewhere
// is refused before it reaches the database and the notice stays pending.
void TestBoardWindow::refusedPostKeepsNotice()
{
    auto w = board();
    w->commands()->run(QStringLiteral("新增"));
    enter(*w, kTitle, kValues.at(0));
    enter(*w, kDate, kValues.at(1));
    // 51 characters typed; the input keeps 50.
    enter(*w, kMan, QString(51, QLatin1Char('x')));
    QCOMPARE(w->form()->input(kMan)->shownText(), QString(50, QLatin1Char('x')));
    enter(*w, kMemo, kValues.at(3));
    // Writes the over-long value straight into the record, past the input's limit.
    w->records()->setValue(kMan, QString(51, QLatin1Char('x')));
    w->commands()->run(QStringLiteral("保存"));
    QCOMPARE(m_prompter->messages().size(), 1);
    // Refused for what was typed: a warning naming the limit, not the engine's error.
    QCOMPARE(m_prompter->messages().first().icon, QMessageBox::Warning);
    QVERIFY2(m_prompter->lastText().endsWith(QStringLiteral("最多只能输入50个字符！")), qPrintable(m_prompter->lastText()));
    QCOMPARE(noticeCount(), 0);
    QCOMPARE(w->records()->state(), RecordSet::State::Insert);
    // The pending notice keeps the values already entered.
    QCOMPARE(w->form()->input(kTitle)->shownText(), kValues.at(0));

    // Corrected, the same notice goes in.
    auto *man = qobject_cast<QLineEdit *>(inputOf(*w, kMan));
    man->selectAll();
    QTest::keyClick(man, Qt::Key_Delete);
    typeInto(man, kValues.at(2));
    // Clears earlier messages so the check below sees only the second save.
    m_prompter->clear();
    w->commands()->run(QStringLiteral("保存"));
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(storedNotices(), QStringList{QStringList({kValues.at(0), kValues.at(2), kValues.at(3)}).join(QLatin1Char('|'))});
}

void TestBoardWindow::closeDiscardsWithoutAsking_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("newNotice");
    // Six rows, named as way/new and way/changed.
    for (const char *way : {"button", "escape", "title bar"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1/new").arg(QLatin1String(way)))) << QString::fromLatin1(way) << true;
        QTest::newRow(qPrintable(QStringLiteral("%1/changed").arg(QLatin1String(way)))) << QString::fromLatin1(way) << false;
    }
}

void TestBoardWindow::closeDiscardsWithoutAsking()
{
    QFETCH(QString, way);
    QFETCH(bool, newNotice);
    addNotice(QStringLiteral("通知一"), QDate(2024, 1, 2), QStringLiteral("张伟"), QStringLiteral("内容一"));
    auto w = board();
    if (newNotice) {
        w->commands()->run(QStringLiteral("新增"));
        // Every input filled, so only the close prevents the notice from being stored.
        for (int i = 0; i < kInputOrder.size(); ++i)
            enter(*w, kInputOrder.at(i), kValues.at(i)); // complete: a save would have stored it
        // The count includes the pending insert.
        QCOMPARE(w->records()->recordCount(), 2);
    } else {
        QVERIFY(w->records()->first());
        // Typing into the stored notice puts the set into Edit.
        typeInto(inputOf(*w, kTitle), QStringLiteral("（改）"));
        QCOMPARE(w->records()->state(), RecordSet::State::Edit);
    }
    const int logBefore = int(logLines().size());
    // Close button, Escape from an input, or close() the way the title bar closes a window.
    if (way == QLatin1String("button"))
        QTest::mouseClick(w->commands()->button(QStringLiteral("关闭")), Qt::LeftButton);
    else if (way == QLatin1String("escape"))
        QTest::keyClick(inputOf(*w, kMan), Qt::Key_Escape);
    else
        w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(m_prompter->messages().isEmpty());
    // Closing writes no log line.
    QCOMPARE(logLines().size(), logBefore);
    QCOMPARE(storedNotices(), QStringList{QStringLiteral("通知一|张伟|内容一")});
    // The shared set is left as stored, for the next opening.
    QCOMPARE(w->records()->state(), RecordSet::State::Browse);
    QCOMPARE(w->records()->recordCount(), 1);
    QCOMPARE(w->records()->value(0, kTitle).toString(), QStringLiteral("通知一"));
    // A new board shows the stored first notice.
    auto again = board();
    QCOMPARE(again->form()->input(kTitle)->shownText(), QStringLiteral("通知一"));
}

void TestBoardWindow::deleteAsksFirst()
{
    addNotice(QStringLiteral("通知一"), QDate(2024, 1, 2), QStringLiteral("张伟"), QStringLiteral("内容一"));
    addNotice(QStringLiteral("通知二"), QDate(2024, 1, 3), QStringLiteral("李娜"), QStringLiteral("内容二"));
    auto w = board();
    QVERIFY(w->records()->last());
    const int logBefore = int(logLines().size());

    // The first delete is cancelled, the second confirmed.
    m_prompter->answer(QMessageBox::Cancel);
    w->commands()->run(QStringLiteral("删除"));
    QCOMPARE(noticeCount(), 2);
    m_prompter->answer(QMessageBox::Ok);
    w->commands()->run(QStringLiteral("删除"));
    QCOMPARE(storedNotices(), QStringList{QStringLiteral("通知一|张伟|内容一")});
    QCOMPARE(w->records()->recordCount(), 1);

    // The question was asked on both delete attempts.
    QCOMPARE(m_prompter->texts(), (QStringList{TfrmBoard::deleteQuestion(), TfrmBoard::deleteQuestion()}));
    QCOMPARE(TfrmBoard::deleteQuestion(), QStringLiteral("真的要删除该公告记录吗？"));
    const Prompter::Message &q = m_prompter->messages().first();
    QCOMPARE(q.title, QStringLiteral("系统提示"));
    QCOMPARE(q.icon, QMessageBox::Question);
    QCOMPARE(q.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // The cancelled delete is logged as well.
    QCOMPARE(logLines().mid(logBefore), (QStringList{QStringLiteral("工具-公告板-删除"), QStringLiteral("工具-公告板-删除")}));
}

void TestBoardWindow::deleteOnEmptyBoardOnlyLogs()
{
    auto w = board();
    // The board starts with no notices.
    QVERIFY(w->records()->isEmpty());
    QVERIFY(w->commands()->run(QStringLiteral("删除")));
    // On an empty board the delete command asks nothing and only logs.
    QVERIFY(m_prompter->messages().isEmpty());
    QCOMPARE(logLines().last(), QStringLiteral("工具-公告板-删除"));
}

// A new notice not yet saved is only dropped; the stored ones stay.
void TestBoardWindow::deletePendingNewNotice()
{
    addNotice(QStringLiteral("通知一"), QDate(2024, 1, 2), QStringLiteral("张伟"), QStringLiteral("内容一"));
    auto w = board();
    w->commands()->run(QStringLiteral("新增"));
    enter(*w, kTitle, QStringLiteral("草稿"));
    // Confirms the question, which is asked even for an unsaved notice.
    m_prompter->answer(QMessageBox::Ok);
    w->commands()->run(QStringLiteral("删除"));
    QCOMPARE(m_prompter->texts(), QStringList{TfrmBoard::deleteQuestion()});
    QCOMPARE(w->records()->state(), RecordSet::State::Browse);
    // Only the stored notice remains.
    QCOMPARE(w->records()->recordCount(), 1);
    QCOMPARE(storedNotices(), QStringList{QStringLiteral("通知一|张伟|内容一")});
}

void TestBoardWindow::gridInputsAndNavigatorShareRow()
{
    addNotice(QStringLiteral("通知一"), QDate(2024, 1, 2), QStringLiteral("张伟"), QStringLiteral("内容一"));
    addNotice(QStringLiteral("通知二"), QDate(2024, 1, 3), QStringLiteral("李娜"), QStringLiteral("内容二"));
    addNotice(QStringLiteral("通知三"), QDate(2024, 1, 4), QStringLiteral("王芳"), QStringLiteral("内容三"));
    auto w = board();
    RecordSet *rs = w->records();
    QVERIFY(rs->first());
    // Table order: the notices as they were posted.
    QCOMPARE(w->grid()->view()->model()->index(0, 0).data().toString(), QStringLiteral("通知一"));
    // The navigator's last button moves the shared set to row 2.
    QTest::mouseClick(w->navigator()->lastButton(), Qt::LeftButton);
    QCOMPARE(rs->currentRow(), 2);
    QCOMPARE(w->form()->input(kTitle)->shownText(), QStringLiteral("通知三"));
    // The date input shows ISO form.
    QCOMPARE(w->form()->input(kDate)->shownText(), QStringLiteral("2024-01-04"));
    // Next is disabled on the last row.
    QVERIFY(!w->navigator()->nextButton()->isEnabled());

    // A click on a grid row makes it the current notice of the inputs.
    QAbstractItemView *view = w->grid()->view();
    // Grid rows can differ from set rows, so sourceRowAt finds the grid row that shows set row 1
    // before its cell centre is clicked.
    for (int r = 0; r < w->grid()->visibleDataRows(); ++r) {
        if (w->grid()->sourceRowAt(r) == 1) {
            const QModelIndex index = view->model()->index(r, 0);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        }
    }
    QCOMPARE(rs->currentRow(), 1);
    QCOMPARE(w->form()->input(kMan)->shownText(), QStringLiteral("李娜"));
    QCOMPARE(w->form()->input(kMemo)->shownText(), QStringLiteral("内容二"));
}

// An ordinary user holding only right 501 (no flags) uses every button.
void TestBoardWindow::buttonsNeedNoRights()
{
    // The user is stored with Sys false through the dialect's bool form.
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Sys) VALUES ('u1', 'U', :s)"),
              {{QStringLiteral("s"), Database::dialect().toDb(false, ColType::Bool)}});
    Sql::exec(QStringLiteral("INSERT INTO tblUserRight (UserID, RightID) VALUES ('u1', '501')"));
    // The current user changes before the rights are reread, so the board sees only right 501.
    Session::setCurrentUserId(QStringLiteral("u1"));
    CurrentRights::instance().refresh();
    auto w = board();
    for (const QString &caption : {QStringLiteral("新增"), QStringLiteral("保存"), QStringLiteral("删除"), QStringLiteral("关闭")})
        QVERIFY2(w->commands()->isEnabled(caption), qPrintable(caption));
    w->commands()->run(QStringLiteral("新增"));
    for (int i = 0; i < kInputOrder.size(); ++i)
        enter(*w, kInputOrder.at(i), kValues.at(i));
    w->commands()->run(QStringLiteral("保存"));
    QCOMPARE(noticeCount(), 1);
    m_prompter->answer(QMessageBox::Ok);
    w->commands()->run(QStringLiteral("删除"));
    QCOMPARE(noticeCount(), 0);
    // Add, save and delete each logged one line under u1.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM tblLog WHERE UserID = 'u1'")).toInt(), 3);
}

QTEST_MAIN(TestBoardWindow)
#include "tst_boardwindow.moc"
