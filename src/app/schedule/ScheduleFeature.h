#pragma once

namespace MainCommands {
class CommandTable;
}

// The schedule: its command, the list every "关闭" returns to, and the start view's grid.
namespace ScheduleFeature {
void registerWith(MainCommands::CommandTable &table);
}
