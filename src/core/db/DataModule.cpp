/*
 * Builds, caches and hands out the program's shared record sets by name. set() goes through
 * built(), which first calls watchConnection(); that resets every set when the connection's driver
 * has changed. built() then creates the set on first use with build(), saves its design and stores
 * it under the lower-cased name. build() picks the table or statement, adds the display lookups
 * and links detail sets to masters, which it opens first through set(). reset() returns each set
 * to its saved design, details before masters, and empties the lookup cache. instance() arranges
 * for this to run whenever the database closes.
 */
#include "DataModule.h"
#include "Database.h"
#include "DbError.h"
#include "LookupCache.h"

#include <QSqlDriver>

namespace {

struct Link {
    const char *master;
    const char *masterColumn;
    const char *detailColumn;
};

// Each addLookup call names the added column, the lookup table, the column of this set holding the
// code, the matching column in the lookup table, and the column shown. For example, CountryID
// finds a tblCountry row whose CountryName is displayed.
void customerLookups(RecordSet *rs)
{
    rs->addLookup(QStringLiteral("CountryName"), QStringLiteral("tblCountry"), QStringLiteral("CountryID"),
                  QStringLiteral("CountryID"), QStringLiteral("CountryName"));
    rs->addLookup(QStringLiteral("DistName"), QStringLiteral("tblCustDist"), QStringLiteral("DistID"),
                  QStringLiteral("DistID"), QStringLiteral("DistName"));
    rs->addLookup(QStringLiteral("VocationName"), QStringLiteral("tblVocation"), QStringLiteral("VocationID"),
                  QStringLiteral("VocationId"), QStringLiteral("VocationName"));
    rs->addLookup(QStringLiteral("OriginName"), QStringLiteral("tblCustOrigin"), QStringLiteral("OriginID"),
                  QStringLiteral("OriginID"), QStringLiteral("OriginName"));
    rs->addLookup(QStringLiteral("Operater"), QStringLiteral("tblOperaters"), QStringLiteral("OperaterID"),
                  QStringLiteral("OperaterID"), QStringLiteral("Name"));
    rs->addLookup(QStringLiteral("LevelName"), QStringLiteral("tblCustLevel"), QStringLiteral("LevelID"),
                  QStringLiteral("LevelID"), QStringLiteral("LevelName"));
    rs->addLookup(QStringLiteral("StateName"), QStringLiteral("tblCustState"), QStringLiteral("StateId"),
                  QStringLiteral("StateID"), QStringLiteral("StateName"));
    // The customer list calls the state name "State".
    rs->addLookup(QStringLiteral("State"), QStringLiteral("tblCustState"), QStringLiteral("StateId"),
                  QStringLiteral("StateID"), QStringLiteral("StateName"));
}

void custNameLookup(RecordSet *rs)
{
    rs->addLookup(QStringLiteral("CustName"), QStringLiteral("tblCustomers"), QStringLiteral("CustID"),
                  QStringLiteral("CustId"), QStringLiteral("CustName"));
}

void currencyLookup(RecordSet *rs)
{
    rs->addLookup(QStringLiteral("CurrName"), QStringLiteral("tblCurrencyRate"), QStringLiteral("CurrID"),
                  QStringLiteral("CurrID"), QStringLiteral("CurrName"));
}

// CustName and LinkCustName both read tblCustomers, but through different columns of the
// operation: CustID and LinkCustID.
void operationLookups(RecordSet *rs)
{
    custNameLookup(rs);
    rs->addLookup(QStringLiteral("LinkCustName"), QStringLiteral("tblCustomers"), QStringLiteral("LinkCustID"),
                  QStringLiteral("CustId"), QStringLiteral("CustName"));
    rs->addLookup(QStringLiteral("OriginName"), QStringLiteral("tblOperateOrigin"), QStringLiteral("OriginId"),
                  QStringLiteral("OriginID"), QStringLiteral("OriginName"));
    rs->addLookup(QStringLiteral("TypeName"), QStringLiteral("tblOperateType"), QStringLiteral("TypeID"),
                  QStringLiteral("TypeID"), QStringLiteral("TypeName"));
    rs->addLookup(QStringLiteral("OperaterName"), QStringLiteral("tblOperaters"), QStringLiteral("OperaterID"),
                  QStringLiteral("OperaterID"), QStringLiteral("Name"));
    rs->addLookup(QStringLiteral("OperateStateName"), QStringLiteral("tblOperateState"),
                  QStringLiteral("OperateStateID"), QStringLiteral("OperateStateID"), QStringLiteral("OperateStateName"));
    rs->addLookup(QStringLiteral("LinkmanName"), QStringLiteral("tblLinkmans"), QStringLiteral("LinkmanID"),
                  QStringLiteral("LinkmanID"), QStringLiteral("Name"));
    currencyLookup(rs);
}

// Rows in the order they were entered: the auto-number, else the key.
QString naturalOrder(const TableDef &t)
{
    const QString autoNumber = t.autoNumberColumn();
    if (!autoNumber.isEmpty())
        return autoNumber;
    QStringList parts;
    const SqlDialect &d = Database::dialect();
    for (const QString &k : t.key)
        parts << d.ident(k);
    return parts.join(QLatin1Char(','));
}

const QStringList &referenceLists()
{
    // These twelve names are also reachable only through the last branch of build(), as plain
    // table sets.
    static const QStringList lists = {
        QStringLiteral("tblCountry"),      QStringLiteral("tblCustDist"),     QStringLiteral("tblVocation"),
        QStringLiteral("tblCustLevel"),    QStringLiteral("tblCustState"),    QStringLiteral("tblCustOrigin"),
        QStringLiteral("tblOperateType"),  QStringLiteral("tblOperateOrigin"), QStringLiteral("tblOperateState"),
        QStringLiteral("tblDepartment"),   QStringLiteral("tblFinanceOrgan"), QStringLiteral("tblCurrencyRate"),
    };
    return lists;
}

const QStringList &allNames()
{
    // The 25 names here plus the twelve reference lists make 37 names. Their spelling is what
    // build() receives, whatever case the caller used.
    static const QStringList names = [] {
        QStringList n = {
            QStringLiteral("tblCustomers"),     QStringLiteral("tblLinkmans"),      QStringLiteral("tblOperates"),
            QStringLiteral("tblCustomerState"), QStringLiteral("tblCustomerAddInfo"), QStringLiteral("tblCustomers2"),
            QStringLiteral("tblLinkmans2"),     QStringLiteral("qryCustomers1"),    QStringLiteral("qryCustLookup"),
            QStringLiteral("qryLinkmans1"),     QStringLiteral("qryLinkmans3"),     QStringLiteral("tblOperates2"),
            QStringLiteral("tblOperateDetail"), QStringLiteral("tblOperateDetail1"), QStringLiteral("tblOperaters"),
            QStringLiteral("tblOperaterTrack"), QStringLiteral("qryPlan"),          QStringLiteral("qryGathering"),
            QStringLiteral("qryPayment"),       QStringLiteral("tblColor"),         QStringLiteral("tblUser"),
            QStringLiteral("tblUserRight"),     QStringLiteral("tblUserInfo"),      QStringLiteral("tblLog"),
            QStringLiteral("tblBoard"),
        };
        return n + referenceLists();
    }();
    return names;
}

} // namespace

DataModule &DataModule::instance()
{
    // Made once, on first call. The closing callback is registered in the same step, so it is
    // registered only once.
    static DataModule *module = [] {
        auto *m = new DataModule; // lives for the process, like the windows holding its sets
        // Reset while the connection is still there; see Database::close.
        Database::onClosing([m] {
            m->reset();
            // Cleared so that the next watchConnection() never matches. The first use over any new
            // connection therefore resets the sets again.
            m->m_driver = nullptr;
        });
        return m;
    }();
    return *module;
}

bool DataModule::isKnown(const QString &name) const
{
    // Matched without regard to case, like the lookups in built().
    return allNames().contains(name, Qt::CaseInsensitive);
}

QStringList DataModule::names() const
{
    return allNames();
}

void DataModule::watchConnection()
{
    // A null driver never counts as unchanged, so with no connection every call resets.
    QSqlDriver *driver = Database::connection().driver();
    if (driver == m_driver.data() && driver)
        return;
    // Noted before the reset: windows answering it take sets again, which must not reset anew.
    m_driver = driver;
    reset();
}

void DataModule::reset()
{
    // A copy: windows answering the reset may take sets not made yet.
    const QList<RecordSet *> sets = m_sets.values();
    // Details first: they hold pending rows of their masters' records.
    for (RecordSet *rs : sets)
        if (rs->master())
            rs->resetToDesign();
    for (RecordSet *rs : sets)
        if (!rs->master())
            rs->resetToDesign();
    // Emptied together with the sets, after all of them are back to their design.
    LookupCache::instance().clear();
}

RecordSet *DataModule::set(const QString &name)
{
    // Opens the master before the detail, working up through the master's own master when that one
    // is closed too. For example, set("tblOperateDetail") opens tblOperates2 first.
    RecordSet *rs = built(name);
    if (rs->master() && !rs->master()->isActive())
        set(rs->master()->objectName());
    rs->open();
    return rs;
}

RecordSet *DataModule::built(const QString &name)
{
    watchConnection();
    // Stored under the lower-cased name, so "TBLCUSTOMERS" and "tblCustomers" share one set.
    const QString key = name.toLower();
    RecordSet *rs = m_sets.value(key);
    if (!rs) {
        QString spelled;
        // The spelling from allNames() is what build() sees. This lets build()'s exact comparisons
        // work for any case the caller used.
        for (const QString &n : allNames())
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                spelled = n;
        if (spelled.isEmpty())
            throw DbError(QStringLiteral("未知的数据集：%1").arg(name));
        rs = build(spelled);
        // Saved before insertion and before any use, so resetToDesign() returns to the state
        // build() produced.
        rs->saveDesign();
        m_sets.insert(key, rs);
    }
    return rs;
}

QString DataModule::accountsSetName(Direction direction)
{
    return direction == Direction::Receivable ? QStringLiteral("qryGathering") : QStringLiteral("qryPayment");
}

QString DataModule::directionText(Direction direction)
{
    // This text is bound as :InOrOut, which selects the operations of this direction.
    return direction == Direction::Receivable ? QStringLiteral("收款") : QStringLiteral("付款");
}

QString DataModule::accountsStatement(Direction direction)
{
    // One row per operation with sub-items. The sums are correlated subqueries rather than a
    // GROUP BY so the engine can read the rows in OperateID order through the key and stop after
    // a window; a grouped statement is computed whole for every window.
    const QString last = direction == Direction::Receivable ? QStringLiteral("gathering") : QStringLiteral("Payment");
    const QString sum = QStringLiteral("(SELECT sum(qxr_d.RMB) FROM tblOperateDetail qxr_d "
                                       "WHERE qxr_d.OperateID = tblOperates.OperateID)");
    return QStringLiteral(
               "SELECT tblOperates.OperateID, tblOperates.OperateTitle, tblOperates.CustID, tblCustomers.CustName, "
               "tblOperates.WriteDate, tblOperates.CurrID, tblOperates.CompactAmount, tblOperates.RMB, "
               "tblOperates.EndDate, %2 AS sumRMB, (tblOperates.RMB - %2) AS %1 "
               "FROM tblOperates INNER JOIN tblCustomers ON tblOperates.CustID = tblCustomers.CustId "
               "WHERE tblOperates.InOrOut = :InOrOut "
               "AND EXISTS (SELECT 1 FROM tblOperateDetail qxr_e WHERE qxr_e.OperateID = tblOperates.OperateID)")
        .arg(last, sum);
}

void DataModule::addCustomerLookups(RecordSet *customers) { customerLookups(customers); }

bool DataModule::customerInsertGuard(RecordSet &customers)
{
    // Only a new row whose CustId is empty or all spaces gives false. Every other state, and every
    // new row with a code, passes.
    return customers.state() != RecordSet::State::Insert
        || !customers.value(QStringLiteral("CustId")).toString().trimmed().isEmpty();
}

bool DataModule::operationInsertGuard(RecordSet &operations)
{
    return operations.state() != RecordSet::State::Insert
        || !operations.value(QStringLiteral("OperateID")).toString().trimmed().isEmpty();
}

RecordSet *DataModule::build(const QString &name)
{
    const auto tableSet = [&](const QString &table) {
        // The object name is the requested set name, not the table. So tblCustomers and
        // tblCustomers2 are separate sets, each with its own current row, over the same table.
        auto *rs = new RecordSet(table, this);
        rs->setObjectName(name);
        rs->setOrderBy(naturalOrder(*rs->table()));
        return rs;
    };
    const auto link = [&](RecordSet *rs, const QString &master, const QString &masterColumn, const QString &detailColumn) {
        // The master comes from set(), so it is built and opened before this detail is linked to
        // it.
        rs->setMaster(set(master), masterColumn, detailColumn);
    };

    if (name == QLatin1String("qryGathering") || name == QLatin1String("qryPayment")) {
        const Direction dir = name == QLatin1String("qryGathering") ? Direction::Receivable : Direction::Payable;
        // A statement-backed set with the direction bound. Declaring OperateID as the key and the
        // order gives its rows an identity and a stable order.
        RecordSet *rs = RecordSet::fromQuery(accountsStatement(dir), {{QStringLiteral("InOrOut"), directionText(dir)}}, this);
        rs->setObjectName(name);
        rs->setColumnType(QStringLiteral("sumRMB"), ColType::Money);
        rs->setColumnType(dir == Direction::Receivable ? QStringLiteral("gathering") : QStringLiteral("Payment"),
                          ColType::Money);
        rs->setOrderBy(QStringLiteral("OperateID"));
        rs->setKeyColumns({QStringLiteral("OperateID")});
        return rs;
    }
    if (name == QLatin1String("qryCustLookup")) {
        RecordSet *rs = RecordSet::fromQuery(QStringLiteral("select CustId from tblCustomers"), {}, this);
        rs->setObjectName(name);
        return rs;
    }
    if (name == QLatin1String("tblCustomers") || name == QLatin1String("tblCustomers2")
        || name == QLatin1String("qryCustomers1")) {
        RecordSet *rs = tableSet(QStringLiteral("tblCustomers"));
        // qryCustomers1 gets a plain select and no insert guard. The other two customer sets keep
        // the table and guard inserts.
        if (name == QLatin1String("qryCustomers1"))
            rs->setSelect(QStringLiteral("select * from tblCustomers"));
        else
            rs->setBeforePost(&DataModule::customerInsertGuard);
        customerLookups(rs);
        return rs;
    }
    if (name == QLatin1String("tblLinkmans") || name == QLatin1String("tblLinkmans2")
        || name == QLatin1String("qryLinkmans1") || name == QLatin1String("qryLinkmans3")) {
        RecordSet *rs = tableSet(QStringLiteral("tblLinkmans"));
        if (name.startsWith(QLatin1String("qry")))
            rs->setSelect(QStringLiteral("select * from tblLinkmans"));
        custNameLookup(rs);
        // Only this set shows the customer's PostCode and Address beside each contact.
        if (name == QLatin1String("qryLinkmans3")) {
            rs->addLookup(QStringLiteral("PostCode"), QStringLiteral("tblCustomers"), QStringLiteral("CustID"),
                          QStringLiteral("CustId"), QStringLiteral("PostCode"));
            rs->addLookup(QStringLiteral("Address"), QStringLiteral("tblCustomers"), QStringLiteral("CustID"),
                          QStringLiteral("CustId"), QStringLiteral("Address"));
        }
        // Only these two follow a master, each its own customer set. The two qry sets are unlinked
        // and list every contact.
        if (name == QLatin1String("tblLinkmans"))
            link(rs, QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("CustID"));
        else if (name == QLatin1String("tblLinkmans2"))
            link(rs, QStringLiteral("tblCustomers2"), QStringLiteral("CustId"), QStringLiteral("CustID"));
        return rs;
    }
    if (name == QLatin1String("tblOperates") || name == QLatin1String("tblOperates2")) {
        RecordSet *rs = tableSet(QStringLiteral("tblOperates"));
        operationLookups(rs);
        // tblOperates follows the customer's current row, while tblOperates2 lists all operations.
        // Both keep the insert guard.
        if (name == QLatin1String("tblOperates"))
            link(rs, QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("CustID"));
        rs->setBeforePost(&DataModule::operationInsertGuard);
        return rs;
    }
    if (name == QLatin1String("tblOperateDetail") || name == QLatin1String("tblOperateDetail1")) {
        RecordSet *rs = tableSet(QStringLiteral("tblOperateDetail"));
        currencyLookup(rs);
        // The sub-items follow tblOperates2, not the customer-linked tblOperates.
        if (name == QLatin1String("tblOperateDetail"))
            link(rs, QStringLiteral("tblOperates2"), QStringLiteral("OperateID"), QStringLiteral("OperateID"));
        return rs;
    }
    if (name == QLatin1String("tblCustomerState") || name == QLatin1String("tblOperaterTrack")) {
        RecordSet *rs = tableSet(QStringLiteral("tblCustomerState"));
        custNameLookup(rs);
        // tblOperaterTrack reads the same table without a master. The second lookup reads
        // CustOperaterID, the column the first one adds, so the salesperson's name is found in two
        // steps.
        if (name == QLatin1String("tblCustomerState")) {
            link(rs, QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("CustID"));
        } else {
            // The salesperson of a contact record is the customer's.
            rs->addLookup(QStringLiteral("CustOperaterID"), QStringLiteral("tblCustomers"), QStringLiteral("CustID"),
                          QStringLiteral("CustId"), QStringLiteral("OperaterID"));
            rs->addLookup(QStringLiteral("Operater"), QStringLiteral("tblOperaters"), QStringLiteral("CustOperaterID"),
                          QStringLiteral("OperaterID"), QStringLiteral("Name"));
        }
        return rs;
    }
    if (name == QLatin1String("tblCustomerAddInfo")) {
        RecordSet *rs = tableSet(name);
        // BankID is resolved through tblFinanceOrgan's OrganID.
        rs->addLookup(QStringLiteral("OrganName"), QStringLiteral("tblFinanceOrgan"), QStringLiteral("BankID"),
                      QStringLiteral("OrganID"), QStringLiteral("OrganName"));
        link(rs, QStringLiteral("tblCustomers"), QStringLiteral("CustId"), QStringLiteral("CustID"));
        return rs;
    }
    if (name == QLatin1String("qryPlan")) {
        // tblPlan is not among the known names, so this table is reached only through qryPlan.
        RecordSet *rs = tableSet(QStringLiteral("tblPlan"));
        rs->setSelect(QStringLiteral("select * from tblPlan"));
        custNameLookup(rs);
        return rs;
    }
    // One table set per reference list and for the remaining tables, under the table's name.
    RecordSet *rs = tableSet(name);
    // The fallback set carries the table's own name. Only three of these tables get a lookup of
    // their own.
    if (name == QLatin1String("tblCustDist"))
        rs->addLookup(QStringLiteral("CountryName"), QStringLiteral("tblCountry"), QStringLiteral("CountryID"),
                      QStringLiteral("CountryID"), QStringLiteral("CountryName"));
    else if (name == QLatin1String("tblOperaters"))
        rs->addLookup(QStringLiteral("Department"), QStringLiteral("tblDepartment"), QStringLiteral("DepartmentID"),
                      QStringLiteral("DepartmentID"), QStringLiteral("DepartmentName"));
    else if (name == QLatin1String("tblUser"))
        rs->addLookup(QStringLiteral("DeptName"), QStringLiteral("tblDepartment"), QStringLiteral("DeptID"),
                      QStringLiteral("DepartmentID"), QStringLiteral("DepartmentName"));
    return rs;
}
