#pragma once

namespace MainCommands {
class CommandTable;
}

// Backup, restore, database location, data upgrade, the file menu and the file-and-tools window.
namespace MaintenanceFeature {
void registerWith(MainCommands::CommandTable &table);
}
