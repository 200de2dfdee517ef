#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// What an import can fill: the columns of tblCustomers or tblLinkmans that the editors offer,
// with the captions a user's spreadsheet is likely to carry and the editors' own rules.
namespace ImportFields {

enum class Kind { Customers, Contacts };

enum class Value {
    Text,     // one line, at most the schema's width
    Memo,     // several lines
    Date,     // in the forms the date input accepts
    Bool,     // 是/否, 1/0, yes/no, true/false, √/×
    Lookup,   // a reference list: its code or its exact name
    Customer, // a contact's customer: its code or its exact name
};

struct Field {
    QString column;       // "CustName"
    QString caption;      // the editor's label without "：" ("客户名称")
    QStringList aliases;  // other captions: the list's columns, looked-up name columns
    Value value = Value::Text;
    QString required;     // the editor's message when empty; empty = optional
    int width = 0;        // from the schema; 0 = unbounded
    QString lookupTable;  // Lookup: list table, its code and name columns, its name ("行业类别")
    QString lookupCode;
    QString lookupName;
};

QString table(Kind kind);           // "tblCustomers", "tblLinkmans"
QString codeColumn(Kind kind);      // "CustId", "LinkmanID"
QString kindName(Kind kind);        // "客户", "联系人"
bool kindFromName(const QString &name, Kind *kind); // "customers"/"客户", "contacts"/"联系人"
const QList<Field> &fields(Kind kind);
int indexOf(Kind kind, const QString &columnOrCaption); // -1 when neither names a field

// A header cell as compared with captions: blanks (also full-width), colons and case dropped.
QString normalizedHeader(const QString &text);

} // namespace ImportFields
