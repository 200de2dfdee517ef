/*
 * Maps a print dataset name to the SQL that produces it, runs that SQL and turns the result into
 * ReportData. statement() compares names in lower case, and some names share one statement. load()
 * prepares the query, binds the direction for the two account lists, runs it and chooses the
 * schema table used to type the columns. companyProfile() reads the first tblUserInfo row into a
 * fixed set of keys.
 */
#include "ReportSources.h"

#include "db/DataModule.h"
#include "db/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ReportSources {

namespace {

// Left joins keep every customer; a missing vocation, level, origin, state, region, country or
// operator leaves that name null. The operator's name is renamed Operater so it does not clash
// with other name columns.
QString customers()
{
    return QStringLiteral(
        "select c.*, v.VocationName, l.LevelName, o.OriginName, s.StateName, d.DistName, n.CountryName, "
        "p.Name as Operater from tblCustomers c "
        "left join tblVocation v on v.VocationId = c.VocationID "
        "left join tblCustLevel l on l.LevelID = c.LevelID "
        "left join tblCustOrigin o on o.OriginID = c.OriginID "
        "left join tblCustState s on s.StateID = c.StateId "
        "left join tblCustDist d on d.DistID = c.DistID "
        "left join tblCountry n on n.CountryID = c.CountryID "
        "left join tblOperaters p on p.OperaterID = c.OperaterID order by c.CNo");
}

// Both the operator and the linkman tables have a Name column, so each is given its own alias.
QString operates()
{
    return QStringLiteral(
        "select o.*, c.CustName, p.Name as OperaterName, r.CurrName, k.Name as LinkmanName, t.TypeName, "
        "s.OperateStateName from tblOperates o "
        "left join tblCustomers c on c.CustId = o.CustID "
        "left join tblOperaters p on p.OperaterID = o.OperaterID "
        "left join tblCurrencyRate r on r.CurrID = o.CurrID "
        "left join tblLinkmans k on k.LinkmanID = o.LinkmanID "
        "left join tblOperateType t on t.TypeID = o.TypeID "
        "left join tblOperateState s on s.OperateStateID = o.OperateStateID order by o.OperateID");
}

QString linkmans()
{
    return QStringLiteral("select k.*, c.CustName from tblLinkmans k left join tblCustomers c on c.CustId = k.CustID "
                          "order by k.LinkmanID");
}

} // namespace

// Both the table name and its "2" variant map to the same statement, so tblCustomers2 and
// tblOperates2 print the same joined rows.
QString statement(const QString &dataset)
{
    const QString d = dataset.toLower();
    if (d == QLatin1String("tblcustomers") || d == QLatin1String("tblcustomers2"))
        return customers();
    if (d == QLatin1String("tbloperates") || d == QLatin1String("tbloperates2"))
        return operates();
    if (d == QLatin1String("tbllinkmans") || d == QLatin1String("qrylinkmans1"))
        return linkmans();
    if (d == QLatin1String("qrylinkmans3"))
        return QStringLiteral("select k.*, c.CustName, c.PostCode, c.Address from tblLinkmans k "
                              "left join tblCustomers c on c.CustId = k.CustID order by k.LinkmanID");
    if (d == QLatin1String("tblcustomerstate"))
        return QStringLiteral("select * from tblCustomerState order by CustID, LinkDate, StateNo");
    if (d == QLatin1String("tblcustomeraddinfo"))
        return QStringLiteral("select a.*, f.OrganName as BankName from tblCustomerAddInfo a "
                              "left join tblFinanceOrgan f on f.OrganID = a.BankID order by a.CustID");
    if (d == QLatin1String("tbloperatedetail"))
        return QStringLiteral("select d.*, r.CurrName from tblOperateDetail d "
                              "left join tblCurrencyRate r on r.CurrID = d.CurrID order by d.OperateID, d.DetailNo");
    if (d == QLatin1String("tbloperaters"))
        return QStringLiteral("select p.*, d.DepartmentName as Department from tblOperaters p "
                              "left join tblDepartment d on d.DepartmentID = p.DepartmentID order by p.OperaterID");
    if (d == QLatin1String("qryplan"))
        return QStringLiteral("select p.*, c.CustName from tblPlan p left join tblCustomers c on c.CustId = p.CustID "
                              "order by p.PlanID");
    // The account lists print exactly what their windows show; the direction is bound.
    if (d == QLatin1String("qrygathering"))
        return DataModule::accountsStatement(DataModule::Direction::Receivable)
               + QStringLiteral(" ORDER BY tblOperates.OperateID");
    if (d == QLatin1String("qrypayment"))
        return DataModule::accountsStatement(DataModule::Direction::Payable)
               + QStringLiteral(" ORDER BY tblOperates.OperateID");
    // An empty statement means an unknown dataset; load() reports it with the dataset's name.
    return QString();
}

bool load(const QString &dataset, ReportData *out, QString *error)
{
    const QString sql = statement(dataset);
    if (sql.isEmpty()) {
        *error = QStringLiteral("未知的数据集：%1").arg(dataset);
        return false;
    }
    QSqlQuery q(Database::connection());
    // fromQuery reads each row once, moving forward with next(), so a forward-only query is
    // enough.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *error = q.lastError().text();
        return false;
    }
    const QString d = dataset.toLower();
    // Only the two account lists carry the direction parameter; every other statement is run
    // without binding anything.
    if (d == QLatin1String("qrygathering") || d == QLatin1String("qrypayment"))
        q.bindValue(QStringLiteral(":InOrOut"),
                    DataModule::directionText(d == QLatin1String("qrygathering") ? DataModule::Direction::Receivable
                                                                                 : DataModule::Direction::Payable));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    // For example, "qryPlan" gets no base table, so every column is searched across the whole
    // schema. "tblOperates2" becomes "tblOperates", and "tblCustomers" stays as it is.
    QString base = dataset;
    if (base.startsWith(QLatin1String("qry"), Qt::CaseInsensitive))
        base.clear();
    else if (base.endsWith(QLatin1Char('2')))
        base.chop(1);
    *out = ReportData::fromQuery(q, base);
    return true;
}

QVariantMap companyProfile()
{
    QVariantMap map;
    // Every key starts as an empty string. A failed query, an empty table, a missing column or a
    // null value therefore leaves "" and never a missing key.
    for (const char *name : {"UserName", "Address", "Telephone", "Fax", "HomePage", "Email", "PostCode"})
        map.insert(QString::fromLatin1(name), QString());
    QSqlQuery q(Database::connection());
    // Only the row with the lowest InfoNo is read. A failing query is not reported; the empty
    // profile is returned instead.
    if (q.exec(QStringLiteral("select * from tblUserInfo order by InfoNo")) && q.next()) {
        const QSqlRecord rec = q.record();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const int i = rec.indexOf(it.key());
            if (i >= 0 && !q.isNull(i))
                it.value() = q.value(i).toString();
        }
    }
    return map;
}

} // namespace ReportSources
