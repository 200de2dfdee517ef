/*
 * Reads, checks and writes the company profile kept in tblUserInfo. load() and save() both pick
 * the row with the lowest InfoNo, so the row shown is the row written. firstMissing() is the check
 * a caller runs before save(); save() itself stores whatever it is given and writes empty fields
 * as NULL.
 */
#include "CompanyProfile.h"

#include "db/Sql.h"

#include <QSqlQuery>

namespace {

// An empty field is bound as a null of string type, so the column gets NULL rather than an empty
// text.
QVariant textOrNull(const QString &s) { return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); }

// Gives the lowest InfoNo, or a null value when the table has no row; save() relies on that null
// to choose insert over update.
QVariant firstRowKey()
{
    return Sql::scalar(QStringLiteral("SELECT MIN(InfoNo) FROM tblUserInfo"));
}

} // namespace

namespace CompanyProfile {

std::optional<CompanyInfo> load()
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT UserName, Address, Telephone, Fax, HomePage, Email, PostCode "
                                           "FROM tblUserInfo ORDER BY InfoNo"));
    if (!q.next())
        return std::nullopt;
    return CompanyInfo{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                       q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
}

Missing firstMissing(const CompanyInfo &info)
{
    // Fax, home page and e-mail are optional. The first empty required field wins: a profile
    // lacking both address and postal code reports only the address.
    if (info.userName.isEmpty())
        return {Field::UserName, QStringLiteral("请输入用户名称！")};
    if (info.address.isEmpty())
        return {Field::Address, QStringLiteral("请输入用户地址！")};
    if (info.telephone.isEmpty())
        return {Field::Telephone, QStringLiteral("请输入用户电话！")};
    // A refused save must say why: otherwise it looks just like a successful one, which shows nothing.
    if (info.postCode.isEmpty())
        return {Field::PostCode, QStringLiteral("请输入邮政编码！")};
    return {};
}

void save(const CompanyInfo &info)
{
    QVariantMap p{{QStringLiteral("name"), textOrNull(info.userName)},  {QStringLiteral("address"), textOrNull(info.address)},
                  {QStringLiteral("tel"), textOrNull(info.telephone)},  {QStringLiteral("fax"), textOrNull(info.fax)},
                  {QStringLiteral("home"), textOrNull(info.homePage)},  {QStringLiteral("email"), textOrNull(info.email)},
                  {QStringLiteral("post"), textOrNull(info.postCode)}};
    TransactionGuard tx;
    // The lookup happens after the transaction opens, so the lookup and the write belong to one
    // transaction.
    const QVariant key = firstRowKey();
    if (key.isNull()) {
        Sql::exec(QStringLiteral("INSERT INTO tblUserInfo (UserName, Address, Telephone, Fax, HomePage, Email, PostCode) "
                                 "VALUES (:name, :address, :tel, :fax, :home, :email, :post)"),
                  p);
    } else {
        p.insert(QStringLiteral("key"), key);
        Sql::exec(QStringLiteral("UPDATE tblUserInfo SET UserName = :name, Address = :address, Telephone = :tel, "
                                 "Fax = :fax, HomePage = :home, Email = :email, PostCode = :post WHERE InfoNo = :key"),
                  p);
    }
    tx.commit();
}

} // namespace CompanyProfile
