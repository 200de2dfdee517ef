/*
 * Declares the single call that adds the receivables and payables commands.
 */
#pragma once

namespace MainCommands {
class CommandTable;
}

// Receivables and payables.
namespace AccountsFeature {
void registerWith(MainCommands::CommandTable &table);
}
