#pragma once
#include <QList>
#include <QString>

// Every print command of the program: its log line, the dataset it prints and the template file
// in AppDir + "Data/Report/". Windows look their entry up by id and hand the dataset's rows to
// the report preview; qxr-cli prints the same entries from the database.
struct PrintEntry {
    QString id;           // "CustomerList", ...
    QString window;       // where the command lives (for people reading the catalogue)
    QString logText;      // written first, before the preview opens (empty: the caller logs)
    QString dataset;      // data-module name: "tblCustomers", "qryPlan", ...
    QString templateFile; // "frCustomers.frf"
    // Detail prints: the rows of `dataset` whose detailKey equals masterKey of the current row
    // of masterDataset (the current customer's contacts, the current operation's sub-items).
    QString masterDataset;
    QString masterKey;
    QString detailKey;

    bool isDetail() const { return !masterDataset.isEmpty(); }
};

namespace PrintCatalogue {

const QList<PrintEntry> &entries();
// By id, or else by template file name with or without ".frf" (the first entry that uses it).
// Case-insensitive; nullptr when unknown.
const PrintEntry *find(const QString &idOrTemplate);
QString templatePath(const PrintEntry &entry); // AppDir + "Data/Report/" + file

} // namespace PrintCatalogue
