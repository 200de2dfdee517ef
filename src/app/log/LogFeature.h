#pragma once

namespace MainCommands {
class CommandTable;
}

// The log viewer.
namespace LogFeature {
void registerWith(MainCommands::CommandTable &table);
}
