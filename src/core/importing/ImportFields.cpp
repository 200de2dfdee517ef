/*
 * Describes the columns an import may fill for customers (tblCustomers) and contacts
 * (tblLinkmans), and maps a file's header text to them. Each Field carries its column, the editor
 * caption, extra header aliases, its kind of value, the editors' required-field message and, for
 * text columns, the schema width. Lookup fields also name a table with its code and name columns.
 * fields() builds both lists once, and indexOf() compares normalised headers with them.
 */
#include "ImportFields.h"

#include "contacts/ContactService.h"
#include "customers/CustomerRules.h"
#include "db/Schema.h"

namespace ImportFields {

namespace {

// A column is required when the editors' rules list it, compared case-insensitively. The empty
// message means not required.
QString requiredMessage(Kind kind, const QString &column)
{
    if (kind == Kind::Customers) {
        for (const CustomerRules::Required &r : CustomerRules::customerRequired())
            if (r.column.compare(column, Qt::CaseInsensitive) == 0)
                return r.message;
    } else {
        // The contact editor's checks: the one editor where the customer is chosen, as here.
        for (const ContactService::Required &r : ContactService::editorChecks())
            if (r.column.compare(column, Qt::CaseInsensitive) == 0)
                return r.message;
    }
    return {};
}

Field field(Kind kind, const char *column, const QString &caption, QStringList aliases = {}, Value value = Value::Text)
{
    Field f;
    f.column = QString::fromLatin1(column);
    f.caption = caption;
    f.aliases = aliases;
    f.value = value;
    f.required = requiredMessage(kind, f.column);
    // Width comes from the schema only for text columns; a column missing from the schema or of
    // another type keeps the Field default.
    if (const TableDef *t = Schema::table(table(kind)))
        if (const ColumnDef *c = t->column(f.column))
            if (c->type == ColType::Text)
                f.width = c->width;
    return f;
}

Field lookup(Kind kind, const char *column, const QString &caption, QStringList aliases, const char *table,
             const char *code, const char *name)
{
    // The name column joins the aliases, so a header "CountryName" lands in CountryID. aliases is
    // a by-value copy, so the caller's list is untouched.
    Field f = field(kind, column, caption, aliases << QString::fromLatin1(name), Value::Lookup);
    f.lookupTable = QString::fromLatin1(table);
    f.lookupCode = QString::fromLatin1(code);
    f.lookupName = QString::fromLatin1(name);
    return f;
}

QList<Field> customerFields()
{
    const Kind k = Kind::Customers;
    // indexOf() takes the first field that matches in each pass, so the order here decides between
    // fields sharing a header text.
    return {
        field(k, "CustId", QStringLiteral("客户代码"), {QStringLiteral("客户简称"), QStringLiteral("客户编号"), QStringLiteral("客户编码")}),
        field(k, "CustName", QStringLiteral("客户名称"), {QStringLiteral("公司名称"), QStringLiteral("客户全称")}),
        lookup(k, "CountryID", QStringLiteral("国家"), {}, "tblCountry", "CountryID", "CountryName"),
        lookup(k, "DistID", QStringLiteral("地区"), {}, "tblCustDist", "DistID", "DistName"),
        field(k, "City", QStringLiteral("城市")),
        field(k, "PostCode", QStringLiteral("邮政编码"), {QStringLiteral("邮编")}),
        field(k, "Telephone", QStringLiteral("公司电话"), {QStringLiteral("电话")}),
        field(k, "Fax", QStringLiteral("传真")),
        field(k, "MainLinkman", QStringLiteral("主联系人"), {QStringLiteral("主要联系人"), QStringLiteral("联系人")}),
        field(k, "MainTelephone", QStringLiteral("联系电话")),
        field(k, "Address", QStringLiteral("详细地址"), {QStringLiteral("地址")}),
        field(k, "Email", QStringLiteral("Email邮箱"), {QStringLiteral("Email"), QStringLiteral("电子邮件"), QStringLiteral("邮箱")}),
        field(k, "HomePage", QStringLiteral("主页"), {QStringLiteral("网址")}),
        lookup(k, "VocationID", QStringLiteral("行业类别"), {QStringLiteral("行业类型"), QStringLiteral("行业")},
               "tblVocation", "VocationId", "VocationName"),
        lookup(k, "OriginID", QStringLiteral("客户来源"), {}, "tblCustOrigin", "OriginID", "OriginName"),
        lookup(k, "LevelID", QStringLiteral("客户级别"), {}, "tblCustLevel", "LevelID", "LevelName"),
        lookup(k, "StateId", QStringLiteral("客户状态"), {QStringLiteral("State")}, "tblCustState", "StateID", "StateName"),
        field(k, "CreateDate", QStringLiteral("建档日期"), {}, Value::Date),
        lookup(k, "OperaterID", QStringLiteral("业务员"), {QStringLiteral("Operater")}, "tblOperaters", "OperaterID", "Name"),
        field(k, "Memo", QStringLiteral("备注"), {}, Value::Memo),
    };
}

QList<Field> contactFields()
{
    const Kind k = Kind::Contacts;
    // A contact file's customer column may be headed by the customer's name caption, "客户代码", "客户"
    // or CustName; all of them read into CustID.
    return {
        field(k, "LinkmanID", QStringLiteral("联系人代码"), {QStringLiteral("联系人编号")}),
        field(k, "Name", QStringLiteral("联系人姓名"), {QStringLiteral("姓名")}),
        field(k, "Main", QStringLiteral("是否主要联系人"), {QStringLiteral("主要联系人")}, Value::Bool),
        field(k, "CustID", QStringLiteral("客户名称"), {QStringLiteral("客户代码"), QStringLiteral("客户"), QStringLiteral("CustName")},
              Value::Customer),
        field(k, "NickName", QStringLiteral("称呼")),
        field(k, "Department", QStringLiteral("部门")),
        field(k, "Duty", QStringLiteral("职务")),
        field(k, "Telephone", QStringLiteral("联系电话"), {QStringLiteral("电话")}),
        field(k, "Fax", QStringLiteral("传真")),
        field(k, "Mobile", QStringLiteral("移动电话"), {QStringLiteral("手机")}),
        field(k, "HomeAddress", QStringLiteral("家庭地址"), {QStringLiteral("详细地址"), QStringLiteral("地址")}),
        field(k, "Email", QStringLiteral("Email邮箱"), {QStringLiteral("Email"), QStringLiteral("电子邮件"), QStringLiteral("邮箱")}),
        field(k, "HomePage", QStringLiteral("主页"), {QStringLiteral("网址")}),
        field(k, "Enjoy", QStringLiteral("兴趣爱好")),
        field(k, "SpecialDate", QStringLiteral("特殊纪念日"), {}, Value::Date),
        field(k, "Memo", QStringLiteral("备注"), {}, Value::Memo),
    };
}

} // namespace

// Any kind other than Customers is treated as Contacts by these three.
QString table(Kind kind) { return kind == Kind::Customers ? QStringLiteral("tblCustomers") : QStringLiteral("tblLinkmans"); }
QString codeColumn(Kind kind) { return kind == Kind::Customers ? QStringLiteral("CustId") : QStringLiteral("LinkmanID"); }
QString kindName(Kind kind) { return kind == Kind::Customers ? QStringLiteral("客户") : QStringLiteral("联系人"); }

bool kindFromName(const QString &name, Kind *kind)
{
    // The name is trimmed and lower-cased, so " Customers " and "CUSTOMER" both give
    // Kind::Customers. *kind is left unchanged when false is returned.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("customers") || n == QLatin1String("customer") || n == QStringLiteral("客户")) {
        *kind = Kind::Customers;
        return true;
    }
    if (n == QLatin1String("contacts") || n == QLatin1String("contact") || n == QStringLiteral("联系人")) {
        *kind = Kind::Contacts;
        return true;
    }
    return false;
}

const QList<Field> &fields(Kind kind)
{
    // Both lists are built on the first call, from the rules and schema as they are then, and kept
    // for the program's life.
    static const QList<Field> customers = customerFields();
    static const QList<Field> contacts = contactFields();
    return kind == Kind::Customers ? customers : contacts;
}

QString normalizedHeader(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Drops ASCII and ideographic spaces, ASCII and full-width colons and a stray BOM, then
        // lower-cases, so "客户 名称：" and "客户名称" compare equal.
        if (c.isSpace() || c == QChar(0x3000) || c == QLatin1Char(':') || c == QChar(0xFF1A) || c == QChar(0xFEFF))
            continue;
        out += c.toLower();
    }
    return out;
}

int indexOf(Kind kind, const QString &columnOrCaption)
{
    const QString n = normalizedHeader(columnOrCaption);
    // A header of only spaces or colons maps to no field.
    if (n.isEmpty())
        return -1;
    const QList<Field> &all = fields(kind);
    // Column names and editor captions first: an alias of one field never hides another's name.
    for (int i = 0; i < all.size(); ++i)
        if (normalizedHeader(all.at(i).column) == n || normalizedHeader(all.at(i).caption) == n)
            return i;
    // This pass runs only when no column or caption matches: "邮编" finds PostCode here, and an
    // unknown header gives -1.
    for (int i = 0; i < all.size(); ++i)
        for (const QString &a : all.at(i).aliases)
            if (normalizedHeader(a) == n)
                return i;
    return -1;
}

} // namespace ImportFields
