#pragma once

namespace MainCommands {
class CommandTable;
}

// The main window's own commands: exit, data import, the desktop tools, the two window ticks
// and the help menu.
namespace MainWindowCommands {
void registerWith(MainCommands::CommandTable &table);
}
