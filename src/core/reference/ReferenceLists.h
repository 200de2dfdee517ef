#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The twelve reference lists and their editors, as data: one editor window is built from a row
// of this table instead of one hand-written window per list.
namespace ReferenceLists {

// How the input of a column is made.
enum class InputKind {
    Text,     // plain text
    Number,   // a number typed as text (the currency rate)
    PickList, // fixed entries, the chosen text is stored (the continent)
    Lookup,   // drop-down of another list: shows its names, stores its codes (the region's country)
    Colour,   // drop-down of the tblColor codes
};

struct Field {
    QString column;       // column of the list's table
    QString caption;      // grid column caption
    QString label;        // input label, with its "："
    InputKind kind = InputKind::Text;
    QString gridField;    // what the grid shows (a looked-up name); empty = column
    QString lookupTable;  // Lookup: the list it picks from, its code and name columns
    QString lookupCode;
    QString lookupName;
    QString required;     // message when empty on saving; empty = optional
};

struct List {
    QString className;    // "TfrmRegion"
    QString objectName;   // "frmRegion"
    QString caption;      // window caption "地区设置"
    QString commandCaption; // main-window command, also the end of the log prefix
    QString table;
    QString rightCode;    // "202"
    QString gridLabel;    // "地区列表："
    QList<Field> fields;  // inputs in form and Enter order; the grid shows the same columns
    QString descriptionMessage; // when the store refuses the row and the description is empty
    QString colourButton; // empty = no colour button; "颜色信息" or "颜色设置"
    QString colourButtonShortcut; // "Ctrl+F" for the customer origins
    QString closeShortcut;        // "Ctrl+X" for the customer origins

    QString logPrefix() const { return QStringLiteral("基础资料-") + commandCaption; }
    QString logText(const QString &command) const { return logPrefix() + QLatin1Char('-') + command; }
    const Field &code() const { return fields.first(); }
    const Field &name() const { return fields.at(1); }
    const Field &description() const { return fields.last(); }
    const Field *colour() const;  // nullptr when the list carries no colour
    QStringList requiredMessages() const; // in checking order
};

const QList<List> &all();                           // in right-code order 201-212
const List *byRightCode(const QString &code);
const List *byObjectName(const QString &objectName); // "frmRegion" or "TfrmRegion"
const List *byTable(const QString &table);           // case-insensitive

QStringList continents(); // the entries of the country's continent pick list

// The colour of a tblColor code: lowest byte red, then green, then blue.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};
Rgb colourOf(qint64 colorId);

} // namespace ReferenceLists
