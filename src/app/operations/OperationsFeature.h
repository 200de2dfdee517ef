#pragma once

namespace MainCommands {
class CommandTable;
}

// The operation list and editor.
namespace OperationsFeature {
void registerWith(MainCommands::CommandTable &table);
}
