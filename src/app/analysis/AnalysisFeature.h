/*
 * Declares the hook that registers the distribution and ranking commands.
 */
#pragma once

namespace MainCommands {
class CommandTable;
}

// Distributions and rankings.
namespace AnalysisFeature {
void registerWith(MainCommands::CommandTable &table);
}
