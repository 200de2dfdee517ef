// The program's features, in one list. Each registers its own commands and windows with the
// main window's command table; the shell itself names none of them.
#include "accounts/AccountsFeature.h"
#include "analysis/AnalysisFeature.h"
#include "assign/AssignFeature.h"
#include "board/BoardFeature.h"
#include "contacts/ContactsFeature.h"
#include "customers/CustomersFeature.h"
#include "duplicates/DuplicatesFeature.h"
#include "importing/ImportingFeature.h"
#include "log/LogFeature.h"
#include "mail/MailFeature.h"
#include "main/MainWindowCommands.h"
#include "maintenance/MaintenanceFeature.h"
#include "operations/OperationsFeature.h"
#include "reference/ReferenceFeature.h"
#include "salespeople/SalespeopleFeature.h"
#include "schedule/ScheduleFeature.h"
#include "security/SecurityFeature.h"
#include "shell/CommandTable.h"
#include "timeanalysis/TimeAnalysisFeature.h"
#include "today/TodayFeature.h"

// Hands the one command table to each feature in turn, so the table receives their entries in the
// order of these calls. AccountsFeature, for one, opens its part with a separator, which therefore
// falls after TodayFeature's entries and before its own two commands.
void MainCommands::registerFeatures(CommandTable &table)
{
    // The main window's own commands are registered first, before any feature's.
    MainWindowCommands::registerWith(table);
    SecurityFeature::registerWith(table);
    MaintenanceFeature::registerWith(table);
    ImportingFeature::registerWith(table);
    LogFeature::registerWith(table);
    ReferenceFeature::registerWith(table);
    CustomersFeature::registerWith(table);
    ContactsFeature::registerWith(table);
    SalespeopleFeature::registerWith(table);
    OperationsFeature::registerWith(table);
    ScheduleFeature::registerWith(table);
    TodayFeature::registerWith(table); // wraps the schedule's start view
    AccountsFeature::registerWith(table);
    DuplicatesFeature::registerWith(table);
    AssignFeature::registerWith(table);
    AnalysisFeature::registerWith(table);
    TimeAnalysisFeature::registerWith(table);
    BoardFeature::registerWith(table);
    // MailFeature registers last, so its entries follow all the others in the table.
    MailFeature::registerWith(table);
}
