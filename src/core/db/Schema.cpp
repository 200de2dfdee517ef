/*
 * Describes every table of the database as data, built once on first use and kept for the life of
 * the program. Small helpers turn Latin-1 literals into column descriptors and name lists, and
 * `referenceList` builds the common layout of the lookup tables. `Schema::tables()` holds the list
 * in a function-local static, so the pointers handed out by `Schema::table()` and
 * `TableDef::column()` stay valid for as long as the program runs. All lookups by name are linear
 * scans that ignore case, and the first match wins.
 */
#include "Schema.h"

namespace {

// Only text columns take a width, counted in characters; every other helper below stores width 0.
ColumnDef text(const char *name, int width) { return {QString::fromLatin1(name), ColType::Text, width}; }
ColumnDef memo(const char *name) { return {QString::fromLatin1(name), ColType::Memo, 0}; }
ColumnDef date(const char *name) { return {QString::fromLatin1(name), ColType::Date, 0}; }
ColumnDef number(const char *name) { return {QString::fromLatin1(name), ColType::Number, 0}; }
ColumnDef money(const char *name) { return {QString::fromLatin1(name), ColType::Money, 0}; }
ColumnDef boolean(const char *name) { return {QString::fromLatin1(name), ColType::Bool, 0}; }
ColumnDef integer(const char *name) { return {QString::fromLatin1(name), ColType::Integer, 0}; }
ColumnDef autoNumber(const char *name) { return {QString::fromLatin1(name), ColType::AutoNumber, 0}; }

// Columns whose width the program does not fix get one wide enough for real data.
constexpr int Free = 100;

// Turns literals into a list of names for keys and indexes; the order of names is the column order
// of the key or index.
QStringList cols(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

// Layout of a lookup table: code (30), name (50), an optional integer colour, the extra columns in
// the order given, then Memo (100), with the code as key. For example, tblCountry gets CountryID,
// CountryName, CountryColor, Continent, Memo.
TableDef referenceList(const char *table, const char *code, const char *name, const char *color,
                       QList<ColumnDef> extra = {})
{
    TableDef t;
    t.name = QString::fromLatin1(table);
    t.columns << text(code, 30) << text(name, 50);
    // A null colour name leaves the colour column out, as for tblDepartment.
    if (color)
        t.columns << integer(color);
    t.columns << extra << text("Memo", Free);
    t.key = cols({code});
    return t;
}

// The order in which tables are appended here is the order `Schema::tables()` returns them in.
// Each `TableDef` is given as name, columns, key, then a list of non-unique indexes with one name
// list per index.
QList<TableDef> build()
{
    QList<TableDef> all;

    // The key is CustId, not the auto-number CNo, so the program identifies a customer by its
    // code. Every index here covers a single column.
    all << TableDef{QStringLiteral("tblCustomers"),
                    {autoNumber("CNo"), text("CustId", 30), text("CustName", 50), text("CountryID", 30),
                     text("DistID", 30), text("City", 50), text("PostCode", 20), text("Telephone", 50),
                     text("Fax", 50), text("Address", 100), text("Email", 50), text("HomePage", 50),
                     text("VocationID", 30), text("OriginID", 30), text("LevelID", 30), text("StateId", 30),
                     date("CreateDate"), text("OperaterID", 30), memo("Memo"), text("FilePath", 100),
                     text("SUser", 20), text("SDate", 20), text("MainLinkman", 20), text("MainTelephone", 20)},
                    cols({"CustId"}),
                    {cols({"SUser"}), cols({"CreateDate"}), cols({"OperaterID"}), cols({"CustName"}),
                     cols({"DistID"}), cols({"LevelID"}), cols({"StateId"}), cols({"OriginID"}),
                     cols({"VocationID"})}};

    all << TableDef{QStringLiteral("tblCustomerAddInfo"),
                    {text("CustID", 30), text("BankID", 30), text("Account", Free), text("BankAddress", Free),
                     text("VATaxName", Free), text("VATaxID", Free), text("VATaxAddress", Free),
                     text("VATaxPhone", Free), text("VATaxBank", Free), text("VATaxAccount", Free)},
                    cols({"CustID"}),
                    {}};

    // Contact records have no natural key (several on one day are allowed); StateNo identifies a row.
    all << TableDef{QStringLiteral("tblCustomerState"),
                    {autoNumber("StateNo"), text("CustID", 30), date("LinkDate"), text("LinkTime", 20),
                     text("LinkType", 30), text("Linkman", 50), text("Duty", 50), number("Charge"),
                     text("LinkContent", 50), text("Address", 50), text("Memo", 100)},
                    cols({"StateNo"}),
                    {cols({"CustID", "LinkDate"}), cols({"LinkDate"})}};

    // As with customers, the key is the code LinkmanID rather than the auto-number LNo.
    all << TableDef{QStringLiteral("tblLinkmans"),
                    {autoNumber("LNo"), text("LinkmanID", 30), text("CustID", 30), boolean("Main"),
                     text("Name", 50), text("NickName", 50), text("Department", 50), text("Duty", 50),
                     text("Telephone", 50), text("Fax", 50), text("Mobile", 50), text("HomeAddress", 100),
                     text("Email", 50), text("HomePage", 50), text("Enjoy", 100), date("SpecialDate"),
                     memo("Memo"), text("FilePath", 100), text("SUser", 20), text("SDate", 20)},
                    cols({"LinkmanID"}),
                    {cols({"CustID"}), cols({"SUser"})}};

    // The combined index on InOrOut and EndDate comes before a separate index on EndDate alone.
    all << TableDef{QStringLiteral("tblOperates"),
                    {text("OperateID", 30), text("OperateTitle", 100), text("CustID", 30), boolean("Link"),
                     text("LinkCustID", 50), date("CreateDate"), text("LinkmanID", 30), text("OriginId", 30),
                     text("TypeID", 30), date("WriteDate"), date("EndDate"), text("OperaterID", 30),
                     number("CompactAmount"), number("Profit"), number("Rate"), text("InOrOut", 50),
                     text("OperateStateID", 30), text("FilePath", 100), text("SUser", 20), text("SDate", 20),
                     text("CurrID", 20), money("RMB")},
                    cols({"OperateID"}),
                    {cols({"CustID"}), cols({"LinkCustID"}), cols({"SUser"}), cols({"CreateDate"}),
                     cols({"InOrOut", "EndDate"}), cols({"EndDate"}), cols({"OperaterID"}), cols({"LinkmanID"}),
                     cols({"OriginId"}), cols({"TypeID"})}};

    // A two-column key: a DetailNo is unique only within its OperateID.
    all << TableDef{QStringLiteral("tblOperateDetail"),
                    {text("OperateID", 30), text("DetailNo", 20), text("DTitle", Free), date("OperateDate"),
                     number("Amount"), number("Price"), number("DTotal"), text("CurrID", 20), number("RMB"),
                     text("InOut", 20), text("Memo", 200)},
                    cols({"OperateID", "DetailNo"}),
                    {cols({"OperateDate"})}};

    all << TableDef{QStringLiteral("tblOperaters"),
                    {text("OperaterID", 30), text("Name", 50), text("NickName", 50), text("Sex", 10),
                     text("DepartmentID", 30), text("Duty", 30), text("Education", 50), date("Birth"),
                     text("ID", 50), text("Native", 100), text("CTelephone", 50), text("Fax", 50),
                     text("HTelephone", 50), text("Mobile", 50), text("Address", 100), text("Email", 50),
                     text("HomePage", 50), text("Photo", 200), text("Memo", 100), date("InTime"),
                     text("State", 50), date("OutTime"), text("OutReason", 200), text("FilePath", 100),
                     text("SUser", 20), text("SDate", 20)},
                    cols({"OperaterID"}),
                    {cols({"DepartmentID"})}};

    // The auto-number PlanID is itself the key.
    all << TableDef{QStringLiteral("tblPlan"),
                    {autoNumber("PlanID"), date("PlanDate"), text("PlanTime", 30), text("Address", 100),
                     text("CustID", 30), text("Linkman", 30), text("OperateId", 30), text("AttendMan", 50),
                     text("Memo", 100), text("FilePath", 100)},
                    cols({"PlanID"}),
                    {cols({"CustID"}), cols({"PlanDate"})}};

    all << referenceList("tblCountry", "CountryID", "CountryName", "CountryColor", {text("Continent", 20)});
    all << referenceList("tblCustDist", "DistID", "DistName", "DistColor", {text("CountryID", 30)});
    all << referenceList("tblVocation", "VocationId", "VocationName", "VocationColor");
    all << referenceList("tblCustLevel", "LevelID", "LevelName", "LevelColor");
    all << referenceList("tblCustState", "StateID", "StateName", "StateColor");
    all << referenceList("tblCustOrigin", "OriginID", "OriginName", "OriginColor");
    all << referenceList("tblOperateType", "TypeID", "TypeName", "TypeColor");
    // This table uses the same code column name, OriginID, as tblCustOrigin, but it is a separate
    // table.
    all << referenceList("tblOperateOrigin", "OriginID", "OriginName", "OriginColor");
    all << referenceList("tblOperateState", "OperateStateID", "OperateStateName", "StateColor");
    all << referenceList("tblDepartment", "DepartmentID", "DepartmentName", nullptr);
    all << referenceList("tblFinanceOrgan", "OrganID", "OrganName", nullptr);
    // No colour column; Rate is appended before Memo.
    all << referenceList("tblCurrencyRate", "CurrID", "CurrName", nullptr, {number("Rate")});

    // The table's only column is also its key.
    all << TableDef{QStringLiteral("tblColor"), {integer("ColorID")}, cols({"ColorID"}), {}};

    // Password holds an argon2id hash string, never the password itself.
    all << TableDef{QStringLiteral("tblUser"),
                    {text("UserID", 30), text("UserName", 50), text("Password", 255), text("DeptID", 50),
                     text("Duty", 50), text("State", 30), text("RightID", 10), text("Memo", 50),
                     text("SUser", 20), text("SDate", 20), boolean("Sys")},
                    cols({"UserID"}),
                    {}};

    // One row per user and right. The boolean names Insert and Delete are keywords, which
    // `SqlDialect::ident` quotes when statements are written.
    all << TableDef{QStringLiteral("tblUserRight"),
                    {text("UserID", 30), text("RightID", 10), boolean("Insert"), boolean("Modify"),
                     boolean("Delete"), boolean("Query"), boolean("Print")},
                    cols({"UserID", "RightID"}),
                    {}};

    // The company profile has at most one row; InfoNo identifies it.
    all << TableDef{QStringLiteral("tblUserInfo"),
                    {autoNumber("InfoNo"), text("UserName", Free), text("Address", Free), text("Telephone", 50),
                     text("Fax", 50), text("HomePage", Free), text("Email", Free), text("PostCode", 20)},
                    cols({"InfoNo"}),
                    {}};

    // The log time is stored as text of up to 40 characters, not as a date column.
    all << TableDef{QStringLiteral("tblLog"),
                    {autoNumber("LogID"), text("LogDateTime", 40), text("UserID", 30), text("Operate", 200)},
                    cols({"LogID"}),
                    {}};

    all << TableDef{QStringLiteral("tblBoard"),
                    {autoNumber("BNo"), text("BTitle", Free), date("BDate"), text("Man", 50), memo("Memo")},
                    cols({"BNo"}),
                    {cols({"BDate"})}};

    return all;
}

} // namespace

// Returns a pointer into `columns`, so it stays valid only while that list is unchanged. For
// example, `column("custid")` on tblCustomers finds the CustId column.
const ColumnDef *TableDef::column(const QString &n) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Returns the name of the first auto-number column. Each table built above has at most one.
QString TableDef::autoNumberColumn() const
{
    for (const ColumnDef &c : columns)
        if (c.type == ColType::AutoNumber)
            return c.name;
    return QString();
}

// For example, "custid" gives "CustId"; an unknown name gives a null QString.
QString TableDef::canonicalName(const QString &n) const
{
    const ColumnDef *c = column(n);
    return c ? c->name : QString();
}

namespace Schema {

const QList<TableDef> &tables()
{
    // Initialised on the first call (the language runs this only once, even across threads); every
    // later call returns the same list.
    static const QList<TableDef> all = build();
    return all;
}

// For example, "TBLUSER" finds tblUser.
const TableDef *table(const QString &name)
{
    for (const TableDef &t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace Schema
