/*
 * Checks and converts one imported row at a time against a plan the constructor builds from the
 * mapping. The plan is a set of parallel lists with one entry per mapped field: table column,
 * field index, file cell and lookup slot. The constructor also loads every lookup table and every
 * stored code from the database once. check() then runs in a fixed order: required fields,
 * per-type conversion, code uniqueness, extra checks. Only a row that passes all of them records
 * its code in m_fileCodes, so later rows are judged against it.
 */
#include "RowChecker.h"

#include "customers/CustomerRules.h"
#include "db/Database.h"
#include "db/Sql.h"
#include "session/Session.h"
#include "text/InputText.h"

#include <QSqlQuery>

using namespace ImportFields;

namespace {

// Wraps the text in Chinese quotation marks for the refusal messages.
QString quoted(const QString &text) { return QStringLiteral("“%1”").arg(text); }

// Compares the trimmed, lower-cased text, so " YES " reads as true; when the text is in neither
// list it returns false and leaves *value unchanged.
bool readBool(const QString &text, bool *value)
{
    static const QStringList yes = {QStringLiteral("是"), QStringLiteral("1"), QStringLiteral("y"), QStringLiteral("yes"),
                                    QStringLiteral("true"), QStringLiteral("√"), QStringLiteral("✓")};
    static const QStringList no = {QStringLiteral("否"), QStringLiteral("0"), QStringLiteral("n"), QStringLiteral("no"),
                                   QStringLiteral("false"), QStringLiteral("×"), QStringLiteral("")};
    const QString t = text.trimmed().toLower();
    if (yes.contains(t))
        *value = true;
    else if (no.contains(t))
        *value = false;
    else
        return false;
    return true;
}

} // namespace

// Builds the plan in field order, skipping fields the mapping leaves unmapped (column -1), so
// index i of m_columns, m_fieldIndex, m_cellIndex and m_lookupIndex always describes the same
// column.
RowChecker::RowChecker(const ImportMapping &mapping)
    : m_mapping(mapping)
{
    const QList<Field> &all = fields(mapping.kind());
    for (int f = 0; f < all.size(); ++f) {
        const int cell = mapping.columnOf(f);
        if (cell < 0)
            continue;
        const Field &field = all.at(f);
        // m_codeColumn and m_customerColumn are positions in m_columns, not file cells; they stay
        // -1 when no mapped field matches.
        if (field.column.compare(codeColumn(mapping.kind()), Qt::CaseInsensitive) == 0)
            m_codeColumn = int(m_columns.size());
        if (field.value == Value::Customer)
            m_customerColumn = int(m_columns.size());
        m_columns << field.column;
        m_fieldIndex << f;
        m_cellIndex << cell;
        // The slot is taken as m_lookups.size() before the load is appended, so it is the position
        // that load's result lands at; the second lookup column gets slot 1.
        m_lookupIndex << (field.value == Value::Lookup || field.value == Value::Customer ? int(m_lookups.size()) : -1);
        if (field.value == Value::Lookup)
            m_lookups << load(field.lookupTable, field.lookupCode, field.lookupName);
        else if (field.value == Value::Customer)
            m_lookups << load(QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("CustName"));
    }
    // Reads the code of every stored row of the kind's table with no filter, which is what makes
    // the uniqueness test in check() cover rows of every owner.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1 FROM %2").arg(codeColumn(mapping.kind()), table(mapping.kind())));
    while (q.next())
        m_storedCodes.insert(q.value(0).toString());
}

// Codes go into the set untrimmed, names are trimmed, and empty names are left out of the name
// map. A name seen with two different codes keeps an empty code as a marker; the same name with
// the same code stays resolvable.
RowChecker::Lookup RowChecker::load(const QString &table, const QString &code, const QString &name) const
{
    Lookup l;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT %1, %2 FROM %3").arg(code, name, table));
    while (q.next()) {
        const QString c = q.value(0).toString();
        const QString n = q.value(1).toString().trimmed();
        l.codes.insert(c);
        if (n.isEmpty())
            continue;
        auto it = l.codeOfName.find(n);
        if (it == l.codeOfName.end())
            l.codeOfName.insert(n, c);
        else if (it.value() != c)
            it.value().clear(); // two entries carry this name: only a code can tell them apart
    }
    return l;
}

// Tries the text as a code first, so text that is one entry's code and another's name resolves to
// the code. Returns an empty string with *code set on success, else the refusal reason.
QString RowChecker::resolve(const Lookup &lookup, const QString &text, const QString &what, QString *code) const
{
    if (lookup.codes.contains(text)) {
        *code = text;
        return {};
    }
    auto it = lookup.codeOfName.constFind(text);
    if (it == lookup.codeOfName.cend())
        return QStringLiteral("没有代码或名称为%1的%2").arg(quoted(text), what);
    if (it.value().isEmpty())
        return QStringLiteral("名称为%1的%2不止一个，请填写代码").arg(quoted(text), what);
    *code = it.value();
    return {};
}

// *values is meaningful only when the result is empty; on refusal it may hold the values converted
// so far.
QString RowChecker::check(const QStringList &cells, qint64 line, QVariantList *values)
{
    const QList<Field> &all = fields(m_mapping.kind());
    const SqlDialect &d = Database::dialect();
    values->clear();
    values->reserve(m_columns.size());

    // The editors test their required inputs in their own order and stop at the first empty one.
    for (int f = 0; f < all.size(); ++f) {
        // Runs over every field of the kind, mapped or not, so a required field the mapping leaves
        // out refuses every row with that field's own message.
        if (all.at(f).required.isEmpty())
            continue;
        const int cell = m_mapping.columnOf(f);
        if (cell < 0 || cell >= cells.size() || cells.at(cell).trimmed().isEmpty())
            return QStringLiteral("%1：%2").arg(all.at(f).caption, all.at(f).required);
    }

    for (int i = 0; i < m_columns.size(); ++i) {
        const Field &field = all.at(m_fieldIndex.at(i));
        const int cell = m_cellIndex.at(i);
        // Rows shorter than the mapping read their missing trailing cells as empty.
        const QString raw = cell < cells.size() ? cells.at(cell).trimmed() : QString();
        const auto refuse = [&](const QString &why) { return QStringLiteral("%1：%2").arg(field.caption, why); };
        QVariant value;
        switch (field.value) {
        case Value::Text:
        case Value::Memo: {
            const QString text = field.value == Value::Memo ? InputText::cleanMemo(raw) : InputText::cleanLine(raw);
            // The length is taken after cleaning; with width 10 and a cleaned text of 12
            // characters the message carries 10 and 12. A width of 0 or less means no limit.
            if (field.width > 0 && text.size() > field.width)
                return refuse(QStringLiteral("超过 %1 个字符（共 %2 个）").arg(field.width).arg(text.size()));
            // Empty text is bound as a typed null string, not as an empty string.
            value = text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
            break;
        }
        case Value::Date: {
            // Statuses other than Valid and Invalid produce a null date rather than a refusal.
            const InputText::DateReading r = InputText::readDate(raw, Session::today());
            if (r.status == InputText::Status::Invalid)
                return refuse(QStringLiteral("%1不是有效的日期").arg(quoted(raw)));
            value = d.toDb(r.status == InputText::Status::Valid ? QVariant(r.date) : QVariant(QMetaType::fromType<QDate>()),
                           ColType::Date);
            break;
        }
        case Value::Bool: {
            bool b = false;
            if (!readBool(raw, &b))
                return refuse(QStringLiteral("%1应为“是”或“否”").arg(quoted(raw)));
            value = d.toDb(b, ColType::Bool);
            break;
        }
        case Value::Lookup:
        case Value::Customer: {
            // An empty reference is bound as null without consulting the lookup.
            if (raw.isEmpty()) {
                value = QVariant(QMetaType::fromType<QString>());
                break;
            }
            QString code;
            // Customer messages name the entity with a fixed word; other lookups use the field
            // caption.
            const QString why = resolve(m_lookups.at(m_lookupIndex.at(i)), raw,
                                        field.value == Value::Customer ? QStringLiteral("客户") : field.caption, &code);
            if (!why.isEmpty())
                return refuse(why);
            value = code;
            break;
        }
        }
        values->append(value);
    }

    // The code: unique over the stored rows, whoever owns them, and over this file.
    const QString code = values->at(m_codeColumn).toString();
    if (m_storedCodes.contains(code))
        return QStringLiteral("%1：%2").arg(all.at(m_fieldIndex.at(m_codeColumn)).caption,
                                            m_mapping.kind() == Kind::Customers
                                                ? CustomerRules::duplicateMessage()
                                                : QStringLiteral("对不起，该联系人代码已存在！"));
    // Reports the line of the earlier row that took the code.
    if (const auto it = m_fileCodes.constFind(code); it != m_fileCodes.cend())
        return QStringLiteral("%1：与第 %2 行重复").arg(all.at(m_fieldIndex.at(m_codeColumn)).caption).arg(it.value());

    // The map is built only when extra checks exist; their reasons are returned unprefixed, and
    // the first non-empty one wins.
    if (!m_extra.isEmpty()) {
        QVariantMap row;
        for (int i = 0; i < m_columns.size(); ++i)
            row.insert(m_columns.at(i), values->at(i));
        for (const ExtraCheck &c : m_extra) {
            const QString why = c(row);
            if (!why.isEmpty())
                return why;
        }
    }
    // Recorded only after every check passes, so a refused row never blocks a later row with the
    // same code.
    m_fileCodes.insert(code, line);
    return {};
}

QString RowChecker::customerOf(const QVariantList &values) const
{
    // A customer import's own code is the customer; other kinds use the mapped customer column,
    // and an unmapped one (-1) gives an empty string.
    const int i = m_mapping.kind() == Kind::Customers ? m_codeColumn : m_customerColumn;
    return i >= 0 && i < values.size() ? values.at(i).toString() : QString();
}
