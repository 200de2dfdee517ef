#pragma once

namespace MainCommands {
class CommandTable;
}

// Duplicate customers: the window that lists them in groups and merges two of them.
namespace DuplicatesFeature {
void registerWith(MainCommands::CommandTable &table);
}
