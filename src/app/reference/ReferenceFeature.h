#pragma once

namespace MainCommands {
class CommandTable;
}

// The twelve reference-list editors.
namespace ReferenceFeature {
void registerWith(MainCommands::CommandTable &table);
}
