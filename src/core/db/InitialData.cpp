/*
 * Fills a new database with its starting rows in one transaction: palette colours, currency rates,
 * one country, the Admin account and one rights row per catalogue entry. Each insert goes through
 * Sql::exec with named parameters. Engine-specific spellings, such as boolean literals and quoted
 * column names, come from the connection's SqlDialect.
 */
#include "InitialData.h"
#include "Database.h"
#include "Sql.h"
#include "security/PasswordHash.h"
#include "security/RightCatalogue.h"

namespace InitialData {

void seed(const QString &adminPassword)
{
    // commit() is the last step, so an exception from any insert leaves the function before the
    // commit.
    TransactionGuard tx;
    // 0x00BBGGRR: blue in the high byte, red in the low byte.
    const QList<quint32> palette = {
        0x000000FF, 0x0000FF00, 0x00FF0000, 0x0000FFFF, 0x00FF00FF, 0x00FFFF00, 0x00000080, 0x00008000,
        0x00800000, 0x00008080, 0x00800080, 0x00808000, 0x00C0C0C0, 0x00808080, 0x000080FF, 0x00FF8000,
        0x008000FF, 0x0080FF00, 0x00A0A0FF, 0x00FFA0A0,
    };
    // Each value is bound as qlonglong, which holds every quint32 unchanged.
    for (quint32 c : palette)
        Sql::exec(QStringLiteral("INSERT INTO tblColor (ColorID) VALUES (:c)"), {{QStringLiteral("c"), qlonglong(c)}});

    struct Currency { const char *id; QString name; double rate; };
    const QList<Currency> currencies = {
        {"CNY", QStringLiteral("人民币"), 1.0},
        {"USD", QStringLiteral("美元"), 7.1},
        {"EUR", QStringLiteral("欧元"), 7.8},
        {"HKD", QStringLiteral("港币"), 0.91},
    };
    for (const Currency &c : currencies)
        Sql::exec(QStringLiteral("INSERT INTO tblCurrencyRate (CurrID, CurrName, Rate) VALUES (:id, :name, :rate)"),
                  {{QStringLiteral("id"), QString::fromLatin1(c.id)}, {QStringLiteral("name"), c.name},
                   {QStringLiteral("rate"), c.rate}});
    // The country's colour is the first palette value, already inserted above.
    Sql::exec(QStringLiteral("INSERT INTO tblCountry (CountryID, CountryName, CountryColor, Continent) "
                             "VALUES (:id, :name, :color, :continent)"),
              {{QStringLiteral("id"), QStringLiteral("CN")}, {QStringLiteral("name"), QStringLiteral("中国")},
               {QStringLiteral("color"), qlonglong(palette.first())}, {QStringLiteral("continent"), QStringLiteral("亚洲")}});

    const SqlDialect &d = Database::dialect();
    // An empty adminPassword binds a null QString, so Password stays unset. Sys takes the
    // dialect's literal, spliced into the text, rather than a bound parameter.
    Sql::exec(QStringLiteral("INSERT INTO tblUser (UserID, UserName, Password, Duty, State, Sys) "
                             "VALUES ('Admin', :name, :pw, :duty, 'Yes', %1)").arg(d.boolLiteral(true)),
              {{QStringLiteral("name"), QStringLiteral("系统管理员")},
               {QStringLiteral("pw"), adminPassword.isEmpty() ? QString() : PasswordHash::hash(adminPassword)},
               {QStringLiteral("duty"), QStringLiteral("管理员")}});
    // The column names go through d.ident because Insert, Delete and the others are SQL keywords.
    // Each %6 becomes the dialect's true, so every flag is set. The text is built once and reused
    // for each entry.
    const QString insertRight = QStringLiteral("INSERT INTO tblUserRight (UserID, RightID, %1, %2, %3, %4, %5) "
                                               "VALUES ('Admin', :code, %6, %6, %6, %6, %6)")
                                    .arg(d.ident(QStringLiteral("Insert")), d.ident(QStringLiteral("Modify")),
                                         d.ident(QStringLiteral("Delete")), d.ident(QStringLiteral("Query")),
                                         d.ident(QStringLiteral("Print")), d.boolLiteral(true));
    // One row per catalogue entry gives Admin every right the catalogue lists.
    for (const RightEntry &e : RightCatalogue::entries())
        Sql::exec(insertRight, {{QStringLiteral("code"), e.code}});
    tx.commit();
}

} // namespace InitialData
