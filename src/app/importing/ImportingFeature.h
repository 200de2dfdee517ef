#pragma once

namespace MainCommands {
class CommandTable;
}

// Import of customers and contacts from CSV and XLSX files, under 系统设置 › 数据导入.
namespace ImportingFeature {
void registerWith(MainCommands::CommandTable &table);
}
