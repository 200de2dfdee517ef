#pragma once

namespace MainCommands {
class CommandTable;
}

// Mass e-mail and envelopes.
namespace MailFeature {
void registerWith(MainCommands::CommandTable &table);
}
