#pragma once

namespace MainCommands {
class CommandTable;
}

// The contact list and editor.
namespace ContactsFeature {
void registerWith(MainCommands::CommandTable &table);
}
