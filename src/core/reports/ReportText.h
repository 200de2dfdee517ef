#pragma once
#include <QString>
#include <QVariant>
#include <functional>

// Field references in template texts: {{Name}} or {{Name:format}}. One pass over the template
// text; values are inserted as plain text and never scanned again, so a value that itself
// contains "{{...}}" or markup is printed literally.
namespace ReportText {

// Looks a name up; sets *found to false when there is no such field.
using Resolver = std::function<QVariant(const QString &name, bool *found)>;
// Called once per reference that the resolver did not know.
using MissingHandler = std::function<void(const QString &name)>;

QString expand(const QString &templateText, const Resolver &resolve, const MissingHandler &missing = {});

// True when the text holds at least one {{...}} reference.
bool hasReference(const QString &text);

// Formats: "" (by the value's type), "date" (yyyy-MM-dd), "datetime" (yyyy-MM-dd HH:mm),
// "money" (grouping, two decimals: 1,234,567.80), "number" (grouping, up to two decimals),
// "fixed:N" (N decimals, no grouping), "int", "bool" (是/否), "text". Unknown formats print the
// value as text. Empty values print as nothing whatever the format.
QString format(const QVariant &value, const QString &format = {});
bool isKnownFormat(const QString &format);

// A number for totals; false when the value is empty or not a number.
bool toNumber(const QVariant &value, double *out);

} // namespace ReportText
