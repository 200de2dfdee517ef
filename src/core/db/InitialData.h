#pragma once
#include <QString>

// The rows a new database starts with: the colour palette, a few reference rows (yuan and
// other currencies, the country 中国) and the administrator account "Admin" with every right.
namespace InitialData {

// adminPassword empty: Admin's password is left unset and chosen at the first login.
void seed(const QString &adminPassword);

} // namespace InitialData
