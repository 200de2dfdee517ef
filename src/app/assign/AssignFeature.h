#pragma once

namespace MainCommands {
class CommandTable;
}

// Work assignment and salesperson tracking (administrators).
namespace AssignFeature {
void registerWith(MainCommands::CommandTable &table);
}
