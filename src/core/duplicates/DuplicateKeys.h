#pragma once
#include <QString>
#include <QStringList>

// The forms under which two customer records count as the same company: a company name without
// width, spacing, punctuation, legal-form suffixes and a leading province or city; a telephone
// number without country code, trunk zero, separators and extension.
namespace DuplicateKeys {

// Empty when too little is left to tell companies apart (fewer than two characters).
QString companyName(const QString &name);

// One number; empty when fewer than seven digits are left (a switchboard extension, a typo).
QString phone(const QString &number);
// Every number of an input that may hold several ("010-1234567/13812345678").
QStringList phones(const QString &field);

} // namespace DuplicateKeys
