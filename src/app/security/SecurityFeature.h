#pragma once

namespace MainCommands {
class CommandTable;
}

// Password, user accounts, company profile, and the login at start-up.
namespace SecurityFeature {
void registerWith(MainCommands::CommandTable &table);
}
