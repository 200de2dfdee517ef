// Reading rows into a RecordSet: the statement with its filter, master key and order, the
// column set, type conversion and the names shown beside codes.
#include "RecordSet.h"
#include "session/WorkProgress.h"
#include "Database.h"
#include "DbError.h"
#include "LookupCache.h"
#include "SqlErrors.h"
#include "RecordSetSqlite.h"

#include <QDate>
#include <QPointer>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <string_view>
#include <cstring>
#include <string>
#include <vector>

namespace {

const QString MasterParam = QStringLiteral("qxr_master");

// Column spelling and type by name over the whole schema, for statement sets: the first table
// that has a column of that name decides (the same name has the same kind of value everywhere).
struct SchemaColumns {
    QHash<QString, const ColumnDef *> byName;
    SchemaColumns()
    {
        for (const TableDef &t : Schema::tables())
            for (const ColumnDef &c : t.columns)
                if (!byName.contains(c.name.toLower()))
                    byName.insert(c.name.toLower(), &c);
    }
};
const SchemaColumns &schemaColumns()
{
    static const SchemaColumns s;
    return s;
}

// Whether the statement has the placeholder :name (not merely a longer name starting with it).
bool usesParam(const QString &sql, const QString &name)
{
    const QString mark = QLatin1Char(':') + name;
    for (qsizetype at = sql.indexOf(mark, 0, Qt::CaseInsensitive); at >= 0;
         at = sql.indexOf(mark, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + mark.size();
        if (end >= sql.size() || !(sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
            return true;
    }
    return false;
}

void bindAll(QSqlQuery &q, const QString &sql, const QVariantMap &params)
{
    const SqlDialect &d = Database::dialect();
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString name = it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1) : it.key();
        // An unused value would be bound to some other placeholder by position.
        if (!usesParam(sql, name))
            continue;
        QVariant v = it.value();
        // A day must reach the engine in the form the date columns hold.
        if (v.metaType().id() == QMetaType::QDate)
            v = d.toDb(v, ColType::Date);
        q.bindValue(QLatin1Char(':') + name, v);
    }
}

// Codes of the distinct values of a column, by their bytes: open addressing over a power-of-two
// table with the bytes kept end to end in one buffer. The node-based standard map spent most of
// a filtered reload in its allocations, divisions and pointer chasing.
class ByteCodes
{
public:
    const quint32 *find(std::string_view key, quint64 hash) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
            const Slot &s = m_slots[i];
            if (s.codePlusOne == 0)
                return nullptr;
            if (s.hash == hash && s.length == key.size()
                && std::memcmp(m_bytes.data() + s.offset, key.data(), key.size()) == 0) {
                m_found = s.codePlusOne - 1;
                return &m_found;
            }
        }
    }
    // A key that find() did not have.
    void insert(std::string_view key, quint64 hash, quint32 code)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        size_t i = size_t(hash) & mask;
        while (m_slots[i].codePlusOne != 0)
            i = (i + 1) & mask;
        m_slots[i] = Slot{hash, quint32(m_bytes.size()), quint32(key.size()), code + 1};
        m_bytes.append(key);
        ++m_used;
    }
    static quint64 hashOf(std::string_view key)
    {
        quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(key.size());
        size_t i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            quint64 w;
            std::memcpy(&w, key.data() + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        quint64 w = 0;
        std::memcpy(&w, key.data() + i, key.size() - i);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 29);
    }

private:
    struct Slot {
        quint64 hash = 0;
        quint32 offset = 0;
        quint32 length = 0;
        quint32 codePlusOne = 0; // 0: empty
    };
    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        const size_t mask = m_slots.size() - 1;
        for (const Slot &s : old) {
            if (s.codePlusOne == 0)
                continue;
            size_t i = size_t(s.hash) & mask;
            while (m_slots[i].codePlusOne != 0)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }

    std::vector<Slot> m_slots;
    std::string m_bytes;
    size_t m_used = 0;
    mutable quint32 m_found = 0;
};

// Types of the result's columns, and rows of the same columns already in memory (see ColumnBuilder).
using ColumnTypes = std::function<void(const QStringList &names, QList<ColType> *types, QList<bool> *typed,
                                       RecordSetCells *earlier)>;

// One column gathered while rows are read. Values that repeat (codes, names from pick lists,
// days, stamps, empty cells) are kept once with a number per row, and equal texts share one
// buffer; a list of a hundred thousand customers otherwise holds every copy on its own. A
// column whose values hardly repeat soon turns into a value per row.
class ColumnBuilder
{
public:
    explicit ColumnBuilder(bool shared, qsizetype expectedRows)
    {
        m_col.shared = shared;
        if (shared)
            m_col.codes.reserve(expectedRows);
        else
            m_col.values.reserve(expectedRows);
        m_expected = expectedRows;
    }

    // Rows of the same columns held by another set (or by this set before its reload). A value
    // equal to the one in the same place there is taken from there, so that the two sets share
    // the text, and a column equal all through is shared whole. Values are always read and
    // compared, never assumed.
    void setEarlier(RecordSetCells::Column earlier, int rows)
    {
        m_earlier = std::move(earlier);
        m_earlierRows = rows;
        m_same = rows > 0;
    }

    void addNull()
    {
        if (!m_col.shared) {
            appendPlain(QVariant());
        } else {
            if (m_null < 0)
                m_null = qint64(newValue(QVariant()));
            m_col.codes.append(quint32(m_null));
        }
        rowAdded();
    }
    // A value that is never looked for among the earlier ones.
    void addValue(QVariant &&v)
    {
        if (m_col.shared)
            m_col.codes.append(newValue(std::move(v)));
        else
            appendPlain(std::move(v));
        rowAdded();
    }
    // A text as the column keeps it: the same text, or converted to the column's type.
    void addText(const char *utf8, qsizetype bytes, ColType type, bool asText)
    {
        if (!m_col.shared || bytes > MaxBytes) {
            if (!m_col.shared && asText && bytes > 0 && m_earlierRows > m_rows) {
                QVariant there = earlierAt(m_rows);
                if (sameText(there, utf8, bytes)) {
                    m_col.values.append(std::move(there));
                    rowAdded();
                    return;
                }
            }
            addValue(textValue(utf8, bytes, type, asText));
            return;
        }
        const std::string_view key(utf8, size_t(bytes));
        const quint64 hash = ByteCodes::hashOf(key);
        if (const quint32 *known = m_texts.find(key, hash)) {
            m_col.codes.append(*known);
            rowAdded();
            return;
        }
        const quint32 code = newValue(textValue(utf8, bytes, type, asText));
        m_texts.insert(key, hash, code);
        m_col.codes.append(code);
        rowAdded();
    }
    void addInteger(qlonglong i, ColType type, bool asIs)
    {
        if (!m_col.shared) {
            addValue(asIs ? QVariant(i) : SqlDialect::fromDb(QVariant(i), type));
            return;
        }
        const std::string_view key(reinterpret_cast<const char *>(&i), sizeof i);
        const quint64 hash = ByteCodes::hashOf(key);
        if (const quint32 *known = m_integers.find(key, hash)) {
            m_col.codes.append(*known);
            rowAdded();
            return;
        }
        const quint32 code = newValue(asIs ? QVariant(i) : SqlDialect::fromDb(QVariant(i), type));
        m_integers.insert(key, hash, code);
        m_col.codes.append(code);
        rowAdded();
    }

    RecordSetCells::Column take()
    {
        if (!m_col.shared && m_same && m_rows == m_earlierRows && !m_earlier.shared)
            return std::move(m_earlier);
        if (m_col.shared && m_col.codes.capacity() - m_col.codes.size() > 4096)
            m_col.codes.squeeze();
        else if (!m_col.shared && m_col.values.capacity() - m_col.values.size() > 4096)
            m_col.values.squeeze();
        return std::move(m_col);
    }

    static QVariant textValue(const char *utf8, qsizetype bytes, ColType type, bool asText)
    {
        if (asText)
            return bytes == 0 ? QVariant(emptyText()) : QVariant(QString::fromUtf8(utf8, bytes));
        QDate day;
        if (type == ColType::Date && isoDay(utf8, bytes, &day))
            return day.isValid() ? QVariant(day) : QVariant();
        return SqlDialect::fromDb(QVariant(QString::fromUtf8(utf8, bytes)), type);
    }
    static const QString &emptyText()
    {
        static const QString empty = QStringLiteral("");
        return empty;
    }
    // The plain "yyyy-MM-dd" start of a stored day, read as the ISO date conversion would.
    static bool isoDay(const char *p, qsizetype bytes, QDate *day)
    {
        if (bytes < 10 || p[4] != '-' || p[7] != '-')
            return false;
        int digits[8];
        for (int i = 0, k = 0; i < 10; ++i) {
            if (i == 4 || i == 7)
                continue;
            if (p[i] < '0' || p[i] > '9')
                return false;
            digits[k++] = p[i] - '0';
        }
        *day = QDate(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                     digits[6] * 10 + digits[7]);
        return true;
    }

private:
    static constexpr qsizetype MaxBytes = 48;

    QVariant earlierAt(qsizetype row) const
    {
        return m_earlier.shared ? m_earlier.values.at(m_earlier.codes.at(row)) : m_earlier.values.at(row);
    }
    static bool sameText(const QVariant &there, const char *utf8, qsizetype bytes)
    {
        if (there.metaType().id() != QMetaType::QString)
            return false;
        const QString &text = *static_cast<const QString *>(there.constData());
        if (text.size() > bytes || text.size() * 3 < bytes)
            return false;
        QStringDecoder decode(QStringConverter::Utf8,
                              QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QVarLengthArray<QChar, 128> buffer(decode.requiredSpace(bytes));
        const QChar *end = decode.appendToBuffer(buffer.data(), QByteArrayView(utf8, bytes));
        return QStringView(buffer.constData(), end - buffer.constData()) == text;
    }
    // A value for the next row of a column kept per row.
    void appendPlain(QVariant &&v)
    {
        if (m_earlierRows > m_rows) {
            QVariant there = earlierAt(m_rows);
            if (there.metaType() == v.metaType() && there.isNull() == v.isNull() && there == v) {
                m_col.values.append(std::move(there));
                return;
            }
        }
        m_same = false;
        ++m_misses;
        // Rows in another order: comparing costs more than it brings.
        if (m_misses > 256 && m_misses * 2 > m_rows)
            m_earlierRows = 0;
        m_col.values.append(std::move(v));
    }

    quint32 newValue(QVariant &&v)
    {
        m_col.values.append(std::move(v));
        return quint32(m_col.values.size() - 1);
    }
    // At a few row counts: a column whose values are still mostly new keeps a value per row. The
    // bar falls as rows grow, so that a column of a few thousand codes is not judged too early.
    void rowAdded()
    {
        ++m_rows;
        if (!m_col.shared || (m_rows & (m_rows - 1)) != 0 || m_rows < 1024)
            return;
        const qsizetype distinct = m_col.values.size();
        const double bar = m_rows <= 1024 ? 0.95 : m_rows <= 4096 ? 0.8 : m_rows <= 16384 ? 0.5 : 0.33;
        if (distinct > m_rows * bar || distinct >= (1 << 20))
            makePlain();
    }
    void makePlain()
    {
        const QList<QVariant> distinct = std::move(m_col.values);
        const QList<quint32> codes = std::move(m_col.codes);
        m_col.values = {};
        m_col.codes = {};
        m_col.shared = false;
        m_col.values.reserve(qMax(m_expected, m_rows));
        const qsizetype rows = m_rows;
        for (m_rows = 0; m_rows < rows; ++m_rows)
            appendPlain(QVariant(distinct.at(codes.at(m_rows))));
        m_texts = {};
        m_integers = {};
    }

    RecordSetCells::Column m_col;
    RecordSetCells::Column m_earlier;
    qsizetype m_earlierRows = 0;
    bool m_same = false;
    qsizetype m_misses = 0;
    qsizetype m_expected = 0;
    qsizetype m_rows = 0;
    qint64 m_null = -1;
    ByteCodes m_texts;
    ByteCodes m_integers; // an integer by its eight bytes
};

// A value read through the Qt driver, as the column's type holds it.
QVariant convertCell(QVariant &&v, ColType type, bool known)
{
    if (!known || v.isNull())
        return v.isNull() ? QVariant() : std::move(v);
    const int id = v.metaType().id();
    switch (type) {
    case ColType::Text:
    case ColType::Memo:
        if (id == QMetaType::QString)
            return std::move(v);
        break;
    case ColType::Integer:
    case ColType::AutoNumber:
        if (id == QMetaType::LongLong)
            return std::move(v);
        break;
    case ColType::Number:
    case ColType::Money:
        if (id == QMetaType::Double)
            return std::move(v);
        break;
    default:
        break;
    }
    return SqlDialect::fromDb(v, type);
}

RecordSetCells finish(std::vector<ColumnBuilder> &columns, int rows)
{
    std::vector<RecordSetCells::Column> done;
    done.reserve(columns.size());
    for (ColumnBuilder &c : columns)
        done.push_back(c.take());
    return RecordSetCells(std::move(done), rows);
}

// Whether more than one statement is given: text after a ';' outside quotes and comments. The
// server engine would run them all where the embedded one refuses.
bool hasSecondStatement(const QString &sql)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = sql.at(i);
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            const qsizetype close = sql.indexOf(ch, i + 1);
            if (close < 0)
                return false;
            i = close;
        } else if (ch == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                return false;
            i = end;
        } else if (ch == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 1;
        } else if (ch == QLatin1Char(';')) {
            for (qsizetype k = i + 1; k < n; ++k)
                if (!sql.at(k).isSpace() && sql.at(k) != QLatin1Char(';'))
                    return true;
            return false;
        }
    }
    return false;
}

// Any engine, through the Qt driver.
void readQuery(const QString &sql, const QVariantMap &params, qsizetype expected, const ColumnTypes &columnTypes,
               QStringList *names, RecordSetCells *cells)
{
    if (hasSecondStatement(sql))
        throw DbError(QStringLiteral("Unable to execute multiple statements at a time"));
    QSqlQuery q(Database::connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        SqlErrors::raise(q.lastError());
    bindAll(q, sql, params);
    if (!q.exec())
        SqlErrors::raise(q.lastError());
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        names->append(rec.fieldName(i));
    QList<ColType> types;
    QList<bool> typed;
    RecordSetCells earlier;
    columnTypes(*names, &types, &typed, &earlier);
    const int n = int(names->size());
    std::vector<ColumnBuilder> columns;
    columns.reserve(size_t(n));
    for (int c = 0; c < n; ++c) {
        columns.emplace_back(false, expected);
        if (earlier.columnCount() == n)
            columns.back().setEarlier(earlier.column(c), earlier.rowCount());
    }
    int rows = 0;
    WorkProgress progress(QStringLiteral("正在读取数据"));
    while (q.next()) {
        for (int c = 0; c < n; ++c)
            columns[size_t(c)].addValue(convertCell(q.value(c), types[c], typed[c]));
        if ((++rows & 1023) == 0)
            progress.done(rows);
    }
    *cells = finish(columns, rows);
}

// A value bound to an SQLite statement the way the Qt driver binds it.
int bindSqlite(sqlite3_stmt *st, int at, const QVariant &value)
{
    const int id = value.metaType().id();
    const bool null = value.isNull() || (id == QMetaType::QString && value.toString().isNull())
                   || (id == QMetaType::QByteArray && value.toByteArray().isNull());
    if (null)
        return sqlite3_bind_null(st, at);
    switch (id) {
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        return sqlite3_bind_blob64(st, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int:
        return sqlite3_bind_int(st, at, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(st, at, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, at, value.toLongLong());
    case QMetaType::QDateTime:
        return sqlite3_bind_text64(st, at, value.toDateTime().toString(Qt::ISODateWithMs).toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    case QMetaType::QTime:
        return sqlite3_bind_text64(st, at, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8().constData(),
                                   -1, SQLITE_TRANSIENT, SQLITE_UTF8);
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(st, at, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// The embedded engine read directly: the Qt driver asks SQLite for every text as UTF-16, which
// SQLite converts cell by cell in its own allocator, and then copies it into a QVariant cache;
// for a list of a hundred thousand rows that was most of the time spent. Same values, same
// column names, same errors as a DbError. false when the connection is not SQLite.
bool readSqlite(const QString &sql, const QVariantMap &params, qsizetype expected, const ColumnTypes &columnTypes,
                QStringList *names, RecordSetCells *cells)
{
    sqlite3 *db = RecordSetSqlite::handle();
    if (!db)
        return false;
    const RecordSetSqlite::Statement st = RecordSetSqlite::prepare(db, sql, params);
    const auto fail = [db]() { RecordSetSqlite::fail(db); };

    const int n = sqlite3_column_count(st.get());
    for (int c = 0; c < n; ++c)
        names->append(QString::fromUtf8(sqlite3_column_name(st.get(), c)).remove(QLatin1Char('"')));
    QList<ColType> types;
    QList<bool> typed;
    RecordSetCells earlier;
    columnTypes(*names, &types, &typed, &earlier);
    std::vector<ColumnBuilder> columns;
    columns.reserve(size_t(n));
    for (int c = 0; c < n; ++c) {
        columns.emplace_back(true, expected);
        if (earlier.columnCount() == n)
            columns.back().setEarlier(earlier.column(c), earlier.rowCount());
    }
    int rows = 0;
    int rc;
    WorkProgress progress(QStringLiteral("正在读取数据"));
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        if ((rows & 1023) == 0 && rows > 0)
            progress.done(rows);
        for (int c = 0; c < n; ++c) {
            const ColType type = types[c];
            const bool known = typed[c];
            ColumnBuilder &column = columns[size_t(c)];
            switch (sqlite3_column_type(st.get(), c)) {
            case SQLITE_NULL:
                column.addNull();
                break;
            case SQLITE_INTEGER:
                column.addInteger(sqlite3_column_int64(st.get(), c), type,
                                  !known || type == ColType::Integer || type == ColType::AutoNumber);
                break;
            case SQLITE_FLOAT:
                column.addValue(convertCell(QVariant(sqlite3_column_double(st.get(), c)), type, known));
                break;
            case SQLITE_BLOB: {
                const void *b = sqlite3_column_blob(st.get(), c);
                const int bytes = sqlite3_column_bytes(st.get(), c);
                column.addValue(convertCell(QVariant(QByteArray(static_cast<const char *>(b), bytes)), type, known));
                break;
            }
            default: {
                const char *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), c));
                const int bytes = sqlite3_column_bytes(st.get(), c);
                column.addText(utf8, bytes, type, !known || type == ColType::Text || type == ColType::Memo);
                break;
            }
            }
        }
        ++rows;
    }
    if (rc != SQLITE_DONE)
        fail();
    *cells = finish(columns, rows);
    return true;
}

} // namespace

namespace RecordSetSqlite {

sqlite3 *handle()
{
    if (Database::dialect().isPostgres())
        return nullptr;
    const QVariant handle = Database::connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

void fail(sqlite3 *db)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral(" Unable to execute statement");
    if (SqlErrors::isSqliteBusyCode(sqlite3_extended_errcode(db)))
        throw DbBusyError(text);
    throw DbError(text);
}

Statement prepare(sqlite3 *db, const QString &sql, const QVariantMap &params)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, &tail) != SQLITE_OK)
        fail(db);
    Statement st(raw, sqlite3_finalize);
    if (!st)
        fail(db); // only a comment or blanks
    if (tail && !QByteArray(tail).trimmed().isEmpty())
        throw DbError(QStringLiteral("Unable to execute multiple statements at a time"));

    // Placeholders by name, without regard to case; one with no value stays NULL.
    QHash<QString, QVariant> byName;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        byName.insert((it.key().startsWith(QLatin1Char(':')) ? it.key().mid(1) : it.key()).toLower(), it.value());
    const SqlDialect &d = Database::dialect();
    for (int i = 1, count = sqlite3_bind_parameter_count(st.get()); i <= count; ++i) {
        const char *name = sqlite3_bind_parameter_name(st.get(), i);
        if (!name || !*name)
            continue;
        auto v = byName.constFind(QString::fromUtf8(name + 1).toLower());
        if (v == byName.constEnd())
            continue;
        // A day must reach the engine in the form the date columns hold.
        const QVariant value = v->metaType().id() == QMetaType::QDate ? d.toDb(*v, ColType::Date) : *v;
        if (bindSqlite(st.get(), i, value) != SQLITE_OK)
            fail(db);
    }
    return st;
}

QVariant cell(sqlite3_stmt *st, int c, ColType type, bool known)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER: {
        const qlonglong i = sqlite3_column_int64(st, c);
        const bool asIs = !known || type == ColType::Integer || type == ColType::AutoNumber;
        return asIs ? QVariant(i) : SqlDialect::fromDb(QVariant(i), type);
    }
    case SQLITE_FLOAT:
        return convertCell(QVariant(sqlite3_column_double(st, c)), type, known);
    case SQLITE_BLOB: {
        const void *b = sqlite3_column_blob(st, c);
        const int bytes = sqlite3_column_bytes(st, c);
        return convertCell(QVariant(QByteArray(static_cast<const char *>(b), bytes)), type, known);
    }
    default: {
        const char *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        const int bytes = sqlite3_column_bytes(st, c);
        return ColumnBuilder::textValue(utf8, bytes, type, !known || type == ColType::Text || type == ColType::Memo);
    }
    }
}

} // namespace RecordSetSqlite

// Sets that have loaded rows, for setWithColumns().
static QList<QPointer<RecordSet>> &loadedSets()
{
    static QList<QPointer<RecordSet>> sets;
    return sets;
}

// A set whose rows in memory have these columns: this one (a reload), else another.
const RecordSet *RecordSet::setWithColumns(const QStringList &names) const
{
    const auto matches = [&names](const RecordSet *rs) {
        if (!rs || !rs->m_active || rs->m_windowed || rs->m_rowCount == 0 || rs->m_dataCount != names.size()
            || rs->m_cells.columnCount() != names.size())
            return false;
        for (int i = 0; i < names.size(); ++i)
            if (rs->m_columns[i].name.compare(names[i], Qt::CaseInsensitive) != 0)
                return false;
        return true;
    };
    if (matches(this))
        return this;
    for (const QPointer<RecordSet> &rs : std::as_const(loadedSets()))
        if (rs != this && matches(rs.data()))
            return rs.data();
    return nullptr;
}

QString RecordSet::canonicalName(const QString &name) const
{
    const QString lower = name.toLower();
    if (m_table) {
        const QString c = m_table->canonicalName(name);
        if (!c.isEmpty())
            return c;
    }
    auto o = m_overrideNames.constFind(lower);
    if (o != m_overrideNames.constEnd())
        return o.value();
    auto s = schemaColumns().byName.constFind(lower);
    if (s != schemaColumns().byName.constEnd())
        return s.value()->name;
    return name;
}

ColType RecordSet::typeFor(const QString &name, bool *known) const
{
    const QString lower = name.toLower();
    *known = true;
    auto o = m_typeOverrides.constFind(lower);
    if (o != m_typeOverrides.constEnd())
        return o.value();
    if (m_table) {
        if (const ColumnDef *c = m_table->column(name))
            return c->type;
    }
    auto s = schemaColumns().byName.constFind(lower);
    if (s != schemaColumns().byName.constEnd())
        return s.value()->type;
    *known = false;
    return ColType::Text;
}

void RecordSet::setColumnsFromTable()
{
    QStringList names;
    for (const ColumnDef &c : m_table->columns)
        names << c.name;
    rebuildColumns(names);
}

void RecordSet::rebuildColumns(const QStringList &names)
{
    m_columns.clear();
    m_index.clear();
    for (const QString &raw : names) {
        Column c;
        c.name = canonicalName(raw);
        c.type = typeFor(c.name, &c.typed);
        c.writable = m_table && m_table->column(c.name);
        m_index.insert(c.name.toLower(), int(m_columns.size()));
        m_columns << c;
    }
    m_dataCount = int(m_columns.size());
    for (int i = 0; i < m_lookups.size(); ++i) {
        Lookup &l = m_lookups[i];
        l.keyIndex = m_index.value(l.def.keyColumn.toLower(), -1);
        l.map.reset();
        l.byText.clear();
        Column c;
        c.name = l.def.displayName;
        c.type = ColType::Text;
        const TableDef *src = Schema::table(l.def.sourceTable);
        if (src && src->column(l.def.nameColumn))
            c.type = src->column(l.def.nameColumn)->type;
        c.lookup = i;
        // A lookup never hides a real column of the same name.
        if (!m_index.contains(c.name.toLower()))
            m_index.insert(c.name.toLower(), int(m_columns.size()));
        m_columns << c;
    }
}

QString RecordSet::statementText(QVariantMap *params) const
{
    QStringList where;
    QString base;
    const SqlDialect &d = Database::dialect();
    if (!m_select.isEmpty()) {
        // The filter speaks of the statement's columns, so the statement becomes a derived table.
        base = QStringLiteral("SELECT * FROM (%1) qxr_q").arg(m_select);
        *params = m_selectParams;
    } else {
        QStringList cols;
        for (const ColumnDef &c : m_table->columns)
            cols << d.ident(c.name);
        base = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1Char(',')), m_table->name);
    }
    if (m_master)
        where << QStringLiteral("%1 = :%2").arg(d.ident(m_detailColumn), MasterParam);
    if (!m_filter.trimmed().isEmpty())
        where << QLatin1Char('(') + m_filter + QLatin1Char(')');
    for (auto it = m_filterParams.cbegin(); it != m_filterParams.cend(); ++it)
        params->insert(it.key(), it.value());
    QString sql = base;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!m_orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_orderBy;
    return sql;
}

QString RecordSet::baseStatement(QVariantMap *params, const QString &what, const QStringList &extraWhere) const
{
    const SqlDialect &d = Database::dialect();
    QString columns = what;
    QString from;
    if (!m_select.isEmpty()) {
        from = QStringLiteral("(%1) qxr_q").arg(m_select);
        *params = m_selectParams;
        if (columns.isEmpty())
            columns = QStringLiteral("*");
    } else {
        from = m_table->name;
        if (columns.isEmpty()) {
            QStringList cols;
            for (const ColumnDef &c : m_table->columns)
                cols << d.ident(c.name);
            columns = cols.join(QLatin1Char(','));
        }
    }
    QStringList where;
    if (m_master) {
        where << QStringLiteral("%1 = :%2").arg(d.ident(m_detailColumn), MasterParam);
        params->insert(MasterParam, m_followed);
    }
    if (!m_filter.trimmed().isEmpty())
        where << QLatin1Char('(') + m_filter + QLatin1Char(')');
    for (auto it = m_filterParams.cbegin(); it != m_filterParams.cend(); ++it)
        params->insert(it.key(), it.value());
    for (const QString &w : extraWhere)
        where << QLatin1Char('(') + w + QLatin1Char(')');
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, from);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql;
}

void RecordSet::readRows(const QString &sql, const QVariantMap &params, qsizetype expected, QStringList *names,
                         RecordSetCells *cells, bool shareEarlier) const
{
    const auto columnTypes = [this, shareEarlier](const QStringList &columns, QList<ColType> *types,
                                                  QList<bool> *typed, RecordSetCells *earlier) {
        QStringList canonical;
        for (const QString &n : columns) {
            bool known = false;
            canonical << canonicalName(n);
            // Helper columns of the windowed statements keep the engine's own values.
            if (n.startsWith(QLatin1String("qxr_"), Qt::CaseInsensitive)) {
                types->append(ColType::Text);
                typed->append(false);
                continue;
            }
            types->append(typeFor(canonical.constLast(), &known));
            typed->append(known);
        }
        if (!shareEarlier)
            return;
        if (const RecordSet *same = setWithColumns(canonical))
            *earlier = same->m_cells;
    };
    if (!readSqlite(sql, params, expected, columnTypes, names, cells))
        readQuery(sql, params, expected, columnTypes, names, cells);
}

void RecordSet::load(bool keepPosition)
{
    // Position to come back to: the key of the current row.
    QList<QVariant> oldKey;
    const int oldRow = m_current;
    if (keepPosition && !keyColumns().isEmpty() && m_current >= 0 && m_current < m_rowCount) {
        for (const QString &k : keyColumns())
            oldKey << value(m_current, k);
    }

    QVariant masterKey;
    const bool masterEmpty = m_master && (masterKey = masterValue()).isNull();

    RecordSetCells cells;
    QStringList names;
    bool windowed = false;
    int total = 0;
    if (!masterEmpty) {
        QVariantMap params;
        const QString sql = statementText(&params);
        if (m_master)
            params.insert(MasterParam, masterKey);
        // A reload usually brings back about as many rows as before.
        const qsizetype expected = m_windowed ? 64 : qMax<qsizetype>(m_rowCount, 64);
        // A table set counts its rows first: a small set is then read whole, a large one is held
        // in windows (when its statement gives the key).
        const int threshold = windowThreshold();
        if ((m_table || !m_statementKey.isEmpty()) && threshold >= 0) {
            const QVariant followed = m_followed;
            m_followed = masterKey;
            try {
                total = countRows();
            } catch (...) {
                m_followed = followed;
                throw;
            }
            if (total > threshold) {
                readRows(sql + QStringLiteral(" LIMIT 0"), params, 0, &names, &cells, false);
                bool keys = true;
                for (const QString &k : keyColumns()) {
                    bool found = false;
                    for (const QString &n : std::as_const(names))
                        found = found || canonicalName(n).compare(k, Qt::CaseInsensitive) == 0;
                    keys = keys && found;
                }
                windowed = keys;
                cells = RecordSetCells();
                if (!windowed)
                    names.clear();
            }
        }
        if (!windowed)
            readRows(sql, params, expected, &names, &cells, true);
    } else if (!m_select.isEmpty() && !m_columns.isEmpty()) {
        for (int i = 0; i < m_dataCount; ++i)
            names << m_columns[i].name;
    }

    QList<QPointer<RecordSet>> &sets = loadedSets();
    sets.removeAll(QPointer<RecordSet>());
    if (!sets.contains(this))
        sets.append(this);

    beginResetModel();
    if (!names.isEmpty())
        rebuildColumns(names);
    else if (m_table && m_select.isEmpty())
        setColumnsFromTable();
    m_windows.clear();
    m_windowUse.clear();
    m_extraRow = -1;
    m_extra = RecordSetCells();
    m_followed = masterKey;
    m_windowed = false;
    int row = -1;
    if (windowed) {
        try {
            m_windowed = startWindowed(total);
        } catch (...) {
            m_cells.reset(m_dataCount);
            m_rowCount = 0;
            m_current = -1;
            m_active = false;
            endResetModel();
            throw;
        }
        m_cells.reset(m_dataCount);
        m_active = true;
        row = m_rowCount > 0 ? 0 : -1;
        if (!oldKey.isEmpty()) {
            const int found = positionOfKey(oldKey);
            row = found >= 0 ? found : qMin(oldRow, m_rowCount - 1);
        }
    } else {
        if (cells.columnCount() != m_dataCount)
            cells.reset(m_dataCount); // no rows read: the columns rows may be added to
        const int rows = cells.rowCount();
        m_cells = std::move(cells);
        m_rowCount = rows;
        m_active = true;
        row = rows > 0 ? 0 : -1;
        if (!oldKey.isEmpty()) {
            int found = -1;
            for (int r = 0; r < rows && found < 0; ++r) {
                bool same = true;
                for (int k = 0; k < oldKey.size() && same; ++k)
                    same = value(r, keyColumns()[k]) == oldKey[k];
                if (same)
                    found = r;
            }
            row = found >= 0 ? found : qMin(oldRow, rows - 1);
        }
    }
    m_current = row;
    holdCurrent();
    endResetModel();
    // Listeners treat a reload as a new current record even at the same index.
    emit currentRowChanged(m_current, oldRow);
    emit reloaded();
    notifyDetails(true);
}

QVariant RecordSet::lookupValue(int row, const Lookup &l) const
{
    if (l.keyIndex < 0)
        return QVariant();
    if (m_windowed && l.windowColumn >= 0) {
        // Read with the window's rows; a code being typed or a row being inserted asks alone.
        if (row == m_extraRow || (row == m_current && m_state != State::Browse))
            return lookupOne(l, value(row, l.keyIndex));
        return windowedCell(row, l.windowColumn);
    }
    // A row being edited holds texts of its own, possibly short-lived; a stored code is read in
    // place (a list shows a name for every row, and every copy of a value costs).
    const bool editing = row == m_current && m_state != State::Browse;
    QVariant copy;
    const QVariant *stored = &copy;
    if (!editing && !m_windowed && l.keyIndex < m_dataCount)
        stored = &m_cells.ref(row, l.keyIndex);
    else
        copy = value(row, l.keyIndex);
    const QVariant &code = *stored;
    if (code.isNull())
        return QVariant();
    LookupCache &cache = LookupCache::instance();
    if (!l.map || l.generation != cache.generation()) {
        try {
            l.map = cache.map(l.def.sourceTable, l.def.codeColumn, l.def.nameColumn);
            l.generation = cache.generation();
            l.byText.clear();
        } catch (const DbError &e) {
            qWarning("lookup %s: %s", qPrintable(l.def.displayName), qPrintable(e.message()));
            return QVariant();
        }
    }
    if (code.metaType().id() != QMetaType::QString || editing)
        return l.map->value(code.toString());
    const QString &text = *static_cast<const QString *>(code.constData());
    const auto known = l.byText.find(text.constData());
    if (known != l.byText.end())
        return known->second.second;
    QVariant name = l.map->value(text);
    if (l.byText.size() < 8192)
        l.byText.emplace(text.constData(), std::make_pair(text, name));
    return name;
}
