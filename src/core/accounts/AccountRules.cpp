/*
 * Rebuilds the data module's accounts record set of one direction. rebuild() resets its statement
 * and InOrOut value. It then either applies a new filter, which reads the rows, or reopens the set
 * with the filter it already has. The other functions map a direction to its captions, codes and
 * column names, and an AccountMode text back to a direction.
 */
#include "AccountRules.h"

#include "db/RecordSet.h"

namespace AccountRules {

namespace {

// Over the statement's own columns, so it reads the operation's EndDate (not the sign date).
const QString kRange = QStringLiteral("EndDate BETWEEN :EndDate1 AND :EndDate2");

RecordSet *rebuild(Direction direction, const QString &filter, const QVariantMap &params)
{
    RecordSet *rs = DataModule::instance().accounts(direction);
    rs->close();
    rs->setSelect(DataModule::accountsStatement(direction),
                  {{QStringLiteral("InOrOut"), DataModule::directionText(direction)}});
    // Comparing first avoids setting an unchanged filter; either branch leaves the set open with
    // freshly read rows.
    if (rs->filter() != filter || rs->filterParams() != params)
        rs->setFilter(filter, params); // reads the rows
    else
        rs->open();
    return rs;
}

} // namespace

QString caption(Direction direction)
{
    return direction == Direction::Receivable ? QStringLiteral("应收账款") : QStringLiteral("应付账款");
}

QString balanceColumn(Direction direction)
{
    return direction == Direction::Receivable ? QStringLiteral("gathering") : QStringLiteral("Payment");
}

QString rightCode(Direction direction)
{
    return direction == Direction::Receivable ? QStringLiteral("306") : QStringLiteral("307");
}

QString logText(Direction direction) { return QStringLiteral("客户业务管理-") + caption(direction); }

QString printEntry(Direction direction)
{
    return direction == Direction::Receivable ? QStringLiteral("Gathering") : QStringLiteral("Payment");
}

std::optional<Direction> directionOf(const QString &accountMode)
{
    // Only the two captions match; any other text, including an empty one, gives none.
    for (Direction d : {Direction::Receivable, Direction::Payable})
        if (accountMode == caption(d))
            return d;
    return std::nullopt;
}

RecordSet *showAll(Direction direction) { return rebuild(direction, QString(), {}); }

RecordSet *showRange(Direction direction, const QDate &from, const QDate &to)
{
    // BETWEEN includes both ends; a from day after the to day matches nothing.
    return rebuild(direction, kRange, {{QStringLiteral(":EndDate1"), from}, {QStringLiteral(":EndDate2"), to}});
}

// Compares the set's filter text with the range condition itself, so any other filter counts as no
// range.
bool isRange(Direction direction) { return DataModule::instance().accounts(direction)->filter() == kRange; }

bool queryByMode(const QString &accountMode, const QDate &from, const QDate &to)
{
    const std::optional<Direction> d = directionOf(accountMode);
    if (!d)
        return false;
    showRange(*d, from, to);
    return true;
}

QDate defaultFrom(const QDate &today) { return today.addDays(-30); }
QDate defaultTo(const QDate &today) { return today; }

} // namespace AccountRules
