#pragma once
#include <QString>
#include <optional>

// The profile of the company that uses the program (tblUserInfo, at most one row): the
// envelopes print it as their sender block.
struct CompanyInfo {
    QString userName;  // company name
    QString address;
    QString telephone;
    QString fax;
    QString homePage;
    QString email;
    QString postCode;
};

namespace CompanyProfile {

// The first row, or nothing when the table is empty.
std::optional<CompanyInfo> load();

enum class Field { None, UserName, Address, Telephone, PostCode };
struct Missing {
    Field field = Field::None;
    QString message;
};
// Required inputs in their fixed order: name, address, telephone, postal code.
Missing firstMissing(const CompanyInfo &info);

// Writes the first row, creating it when the table is empty: the table never gets a second row.
void save(const CompanyInfo &info);

} // namespace CompanyProfile
