#pragma once
#include "Schema.h"

#include <QString>
#include <QVariant>

class QSqlDatabase;
class QSqlQuery;

// What differs between the embedded engine (SQLite) and the server engine (PostgreSQL).
class SqlDialect
{
public:
    enum class Engine { SQLite, PostgreSQL };

    explicit SqlDialect(Engine engine) : m_engine(engine) {}
    static const SqlDialect &sqlite();
    static const SqlDialect &postgres();
    static const SqlDialect &of(const QSqlDatabase &db);

    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }

    // Column and table names as written in statements; keywords such as Insert and Delete are
    // quoted. PostgreSQL folds unquoted names, so quoted names are written folded too.
    QString ident(const QString &name) const;
    QString columnDefinition(const ColumnDef &column, bool primaryKey) const;

    QString boolLiteral(bool value) const;
    // "column contains the parameter" without regard to case; pair with containsPattern().
    QString containsExpr(const QString &columnExpr, const QString &param) const;
    QString yearOf(const QString &expr) const;
    QString monthOf(const QString &expr) const;

    // Values crossing the engine boundary: dates as ISO days, money to four decimals,
    // booleans as booleans whatever the engine returned.
    QVariant toDb(const QVariant &value, ColType type) const;
    static QVariant fromDb(const QVariant &value, ColType type);

    // Optimistic writes: a row is written only while it still holds what was read from it.
    // "column holds the bound value", two NULLs counting as the same.
    QString sameAs(const QString &columnExpr) const;
    // How values are read for such a comparison: numbers kept to every digit the engine has.
    void prepareExactRead(QSqlQuery &query) const;
    // A value read that way, to be bound back so that it compares equal to what is stored.
    QVariant exactBind(const QVariant &read) const;

private:
    Engine m_engine;
};

// The user's text as a LIKE pattern that matches it literally anywhere: %, _ and the escape
// character itself lose their meaning. Used with SqlDialect::containsExpr.
QString containsPattern(const QString &userText);
