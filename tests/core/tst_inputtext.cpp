// Typed dates and times as a clerk enters them, and the cleaning of typed text.
#include "text/InputText.h"

#include <QtTest>

using InputText::Status;

// Qt Test runs each test slot once per row that its matching _data slot adds, and QFETCH reads
// that row's columns by name.
class TestInputText : public QObject
{
    Q_OBJECT
private slots:
    void readDate_data();
    void readDate();
    void readTime_data();
    void readTime();
    void clean_data();
    void clean();
};

void TestInputText::readDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QDate>("date");
    const int E = int(Status::Empty), V = int(Status::Valid), I = int(Status::Invalid);
    const QDate dec1(2026, 12, 1);
    QTest::newRow("iso") << "2026-12-01" << V << dec1;
    QTest::newRow("digits") << "20261201" << V << dec1;
    QTest::newRow("slashes, short parts") << "2026/12/1" << V << dec1;
    QTest::newRow("dots") << "2026.12.1" << V << dec1;
    QTest::newRow("chinese") << "2026年12月1日" << V << dec1;
    QTest::newRow("blanks around") << "  2026-12-01 " << V << dec1;
    // readDate() below passes 2031-06-30 as the reference day, so a month-day entry takes that
    // day's year: "12-1" gives 2031-12-01 whatever the real date is.
    QTest::newRow("month-day in today's year") << "12-1" << V << QDate(2031, 12, 1);
    QTest::newRow("month/day") << "3/15" << V << QDate(2031, 3, 15);
    // 2028 is a leap year and 2026 is not, so 29 February is valid here and invalid in the "no
    // leap day" row.
    QTest::newRow("leap day") << "20280229" << V << QDate(2028, 2, 29);
    QTest::newRow("empty") << "" << E << QDate();
    QTest::newRow("blanks") << "   " << E << QDate();
    QTest::newRow("no leap day") << "2026-02-29" << I << QDate();
    QTest::newRow("month 13") << "2026-13-01" << I << QDate();
    QTest::newRow("day 0") << "20261200" << I << QDate();
    // A digits-only date needs exactly eight digits, read as yyyyMMdd; seven or nine digits are
    // refused rather than split some other way.
    QTest::newRow("seven digits") << "2026120" << I << QDate();
    QTest::newRow("nine digits") << "202612011" << I << QDate();
    QTest::newRow("year alone") << "2026" << I << QDate();
    QTest::newRow("half typed") << "2026-12" << I << QDate();
    QTest::newRow("letters") << "2026-Dec-01" << I << QDate();
    QTest::newRow("english") << "13 Dec 2026" << I << QDate();
    QTest::newRow("three-digit year") << "026-12-01" << I << QDate();
    QTest::newRow("mixed garbage") << "2026-12-01x" << I << QDate();
}

void TestInputText::readDate()
{
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QDate, date);
    // A fixed reference day keeps the month-day rows stable whatever day the test runs on.
    const InputText::DateReading r = InputText::readDate(typed, QDate(2031, 6, 30));
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.date, date);
    // For valid readings, dateText() must print zero-padded yyyy-MM-dd; for example, "3/15" must
    // come back as "2031-03-15".
    if (r.status == Status::Valid)
        QCOMPARE(InputText::dateText(r.date), date.toString(QStringLiteral("yyyy-MM-dd")));
}

void TestInputText::readTime_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("stored");
    const int E = int(Status::Empty), V = int(Status::Valid), I = int(Status::Invalid);
    // The stored text is always hh:mm:ss. A missing seconds part becomes 00, four digits read as
    // HHmm and six as HHmmss.
    QTest::newRow("hh:mm") << "09:30" << V << "09:30:00";
    QTest::newRow("h:mm") << "9:30" << V << "09:30:00";
    QTest::newRow("hh:mm:ss") << "09:30:15" << V << "09:30:15";
    QTest::newRow("four digits") << "0930" << V << "09:30:00";
    QTest::newRow("six digits") << "143005" << V << "14:30:05";
    QTest::newRow("full-width colon") << "14：30" << V << "14:30:00";
    QTest::newRow("midnight") << "00:00:00" << V << "00:00:00";
    QTest::newRow("last second") << "235959" << V << "23:59:59";
    // Empty and invalid readings both leave the stored text empty, so only status tells them
    // apart.
    QTest::newRow("empty") << "" << E << "";
    QTest::newRow("blanks") << "  " << E << "";
    QTest::newRow("trailing separator") << "09:30:" << I << "";
    QTest::newRow("minutes cut") << "09:3" << I << "";
    QTest::newRow("seconds cut") << "09:30:1" << I << "";
    QTest::newRow("three digits") << "093" << I << "";
    QTest::newRow("five digits") << "09300" << I << "";
    QTest::newRow("hour alone") << "9" << I << "";
    // Hours run 0–23 and minutes and seconds 0–59; 24:00 and a 60 in either later field are
    // refused.
    QTest::newRow("hour 24") << "24:00" << I << "";
    QTest::newRow("minute 60") << "1260" << I << "";
    QTest::newRow("second 60") << "12:00:60" << I << "";
    QTest::newRow("letters") << "9am" << I << "";
}

void TestInputText::readTime()
{
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QString, stored);
    const InputText::TimeReading r = InputText::readTime(typed);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.text, stored);
}

void TestInputText::clean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("memo");
    // cleanLine() drops every control character, including CR, LF, tab and U+2028. cleanMemo()
    // keeps CR, LF and tab but drops the rest. Printable text, CJK included, passes through both
    // unchanged.
    QTest::newRow("plain") << "东方贸易 Ltd." << "东方贸易 Ltd." << "东方贸易 Ltd.";
    // The NUL is added as a QChar because a plain char literal would end at it.
    QTest::newRow("nul") << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") << "ab" << "ab";
    QTest::newRow("line breaks") << "a\r\nb\nc" << "abc" << "a\r\nb\nc";
    QTest::newRow("tab") << "a\tb" << "ab" << "a\tb";
    // "b" is a separate literal because a hex escape swallows every hex digit after it, so "\x7fb"
    // would be read as one escape.
    QTest::newRow("other C0 and DEL") << QStringLiteral("a\x01\x1b\x1f\x7f" "b") << "ab" << "ab";
    QTest::newRow("unicode line separator") << QStringLiteral("a\u2028b") << "ab" << "ab";
    // With only controls, the line result is empty, while the memo result keeps the CR LF pair.
    QTest::newRow("only controls") << QStringLiteral("\r\n\x02") << "" << "\r\n";
}

void TestInputText::clean()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(QString, memo);
    QCOMPARE(InputText::cleanLine(text), line);
    QCOMPARE(InputText::cleanMemo(text), memo);
}

// QTEST_GUILESS_MAIN supplies a main() that runs under QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestInputText)
#include "tst_inputtext.moc"
