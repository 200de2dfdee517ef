#pragma once

namespace MainCommands {
class CommandTable;
}

// The day: a page before the start view's schedule grid, read once the user is in.
namespace TodayFeature {
void registerWith(MainCommands::CommandTable &table);
}
