#pragma once

namespace MainCommands {
class CommandTable;
}

// The customer list and editor.
namespace CustomersFeature {
void registerWith(MainCommands::CommandTable &table);
}
