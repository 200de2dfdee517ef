#pragma once
#include <QString>

// Brings a database made by the previous major version up to date: such databases lack the
// administrator account's right to the database-location window.
namespace DataUpgrade {

inline constexpr char administratorId[] = "Admin";
inline constexpr char serverRightCode[] = "107";

// Adds the row (Admin, 107) to tblUserRight unless it is there; true when a row was added.
// The row is added also when no user Admin exists yet, so it applies once one is created.
// Database failures throw DbError and leave the rights as they were.
bool grantAdministratorServerRight();

} // namespace DataUpgrade
