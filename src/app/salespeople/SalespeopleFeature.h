#pragma once

namespace MainCommands {
class CommandTable;
}

// The salesperson list and editor.
namespace SalespeopleFeature {
void registerWith(MainCommands::CommandTable &table);
}
