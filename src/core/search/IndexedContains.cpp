#include "IndexedContains.h"

#include "db/Database.h"
#include "db/Sql.h"
#include "db/SqlDialect.h"

namespace IndexedContains {

namespace {

QString placeholder(const QString &key) { return key.startsWith(QLatin1Char(':')) ? key : QLatin1Char(':') + key; }

// Chinese characters the word index keeps one to a word, each exactly itself (SQLite's
// unicode61 tokenizer folds none of them; checked over both blocks).
bool isHan(char32_t ch) { return (ch >= 0x3400 && ch <= 0x4DBF) || (ch >= 0x4E00 && ch <= 0x9FFF); }

bool hasLetterOrDigit(const QList<uint> &chars)
{
    for (const uint ch : chars)
        if (QChar::isLetterOrNumber(char32_t(ch)))
            return true;
    return false;
}

QString quotedPhrase(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

struct SqliteIndexes {
    bool trigram = false, words = false;
};

SqliteIndexes sqliteIndexes()
{
    SqliteIndexes out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN "
                                           "('qxrSearch', 'qxrSearchFts', 'qxrSearchWords', 'ix_qxrSearch_stale')"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    const bool table = names.contains(QStringLiteral("qxrSearch"));
    out.trigram = table && names.contains(QStringLiteral("qxrSearchFts"));
    out.words = table && names.contains(QStringLiteral("qxrSearchWords")) && names.contains(QStringLiteral("ix_qxrSearch_stale"));
    return out;
}

} // namespace

Condition scan(const QString &columnExpr, const QString &paramKey, const QString &text)
{
    Condition c;
    c.where = Database::dialect().containsExpr(columnExpr, placeholder(paramKey));
    c.params.insert(paramKey, containsPattern(text));
    c.path = QStringLiteral("scan");
    return c;
}

Condition build(SearchIndex::Kind kind, Field field, const QString &codeExpr, const QString &columnExpr,
                const QString &paramKey, const QString &text)
{
    Condition c = scan(columnExpr, paramKey, text);
    const QList<uint> chars = text.toUcs4();
    if (chars.isEmpty())
        return c; // every row with a value: nothing for an index to narrow
    const SqlDialect &d = Database::dialect();
    const QString column = field == Field::Name ? QStringLiteral("name") : QStringLiteral("address");
    const QString p = placeholder(paramKey);
    // The copy checked with the scan's own comparison: the index only narrows.
    const QString check = d.containsExpr(QStringLiteral("s.") + column, p);

    if (d.isPostgres()) {
        // pg_trgm takes trigrams from the letters and digits of the pattern: shorter text, or
        // text of signs alone, would make it read every entry of the index.
        if (chars.size() < 3 || !hasLetterOrDigit(chars) || SearchIndex::indexKind() != QLatin1String("pg_trgm"))
            return c;
        // The kind compared as an expression: as an index condition it would add a bitmap of all
        // the kind's rows, which makes the planner walk the kind in key order instead.
        c.where = QStringLiteral("%1 IN (SELECT s.code FROM qxrSearch s WHERE (s.kind || '') = '%2' AND %3 AND %4)")
                      .arg(codeExpr, QString(SearchIndex::kindLetter(kind)),
                           d.containsExpr(SearchIndex::documentExpr(), p), check);
        c.path = QStringLiteral("pg_trgm");
        return c;
    }

    const SqliteIndexes indexes = sqliteIndexes();
    const auto [lo, hi] = SearchIndex::idRange(kind);
    const QString matchKey = paramKey + QStringLiteral("Match");
    if (chars.size() >= 3 && indexes.trigram) {
        // A trigram phrase of the column holds every row that contains the text, in any case.
        c.where = QStringLiteral("%1 IN (SELECT s.code FROM qxrSearchFts JOIN qxrSearch s ON s.id = qxrSearchFts.rowid "
                                 "WHERE qxrSearchFts MATCH %2 AND qxrSearchFts.rowid > %3 AND qxrSearchFts.rowid < %4 AND %5)")
                      .arg(codeExpr, placeholder(matchKey))
                      .arg(lo)
                      .arg(hi)
                      .arg(check);
        c.params.insert(matchKey, QStringLiteral("{%1} : %2").arg(column, quotedPhrase(text)));
        c.path = QStringLiteral("FTS5 trigram");
        return c;
    }
    // One or two Chinese characters: the word index holds each as a word, so the characters in
    // a row are a phrase of it. Its words are written by the catch-up; rows it has not reached
    // (stale, found by their own index) are checked from the copy. Short Latin text is held only
    // as the beginnings of words, which misses it inside one: that, and mixed text, scans.
    bool han = true;
    for (const uint ch : chars)
        han = han && isHan(char32_t(ch));
    if (!han || !indexes.words)
        return c;
    QStringList words;
    for (const uint ch : chars)
        words << QString::fromUcs4(reinterpret_cast<const char32_t *>(&ch), 1);
    c.where = QStringLiteral("%1 IN (SELECT s.code FROM qxrSearchWords JOIN qxrSearch s ON s.id = qxrSearchWords.rowid "
                             "WHERE qxrSearchWords MATCH %2 AND qxrSearchWords.rowid > %3 AND qxrSearchWords.rowid < %4 AND %5 "
                             "UNION ALL SELECT s.code FROM qxrSearch s INDEXED BY ix_qxrSearch_stale "
                             "WHERE s.pinyin IS NULL AND s.id > %3 AND s.id < %4 AND %5)")
                  .arg(codeExpr, placeholder(matchKey))
                  .arg(lo)
                  .arg(hi)
                  .arg(check);
    c.params.insert(matchKey, QLatin1Char('"') + words.join(QLatin1Char(' ')) + QLatin1Char('"'));
    c.path = QStringLiteral("words");
    return c;
}

} // namespace IndexedContains
