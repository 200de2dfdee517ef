#pragma once

namespace MainCommands {
class CommandTable;
}

// Time, income/expense and money analyses.
namespace TimeAnalysisFeature {
void registerWith(MainCommands::CommandTable &table);
}
