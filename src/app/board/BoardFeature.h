#pragma once

namespace MainCommands {
class CommandTable;
}

// The bulletin board.
namespace BoardFeature {
void registerWith(MainCommands::CommandTable &table);
}
