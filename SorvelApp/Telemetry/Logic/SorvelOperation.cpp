/*
 * Maps operations to their wire texts and back through one table indexed by the enum's value.
 * Inserting or moving a case means changing the table and allCases alike: relocationCopy is case 7
 * and reads entry 7, "relocation_copy".
 */
#include "SorvelOperation.h"

#include <cstddef>

namespace sorvel {

namespace {
constexpr std::array<std::string_view, 12> operationRawValues{
    "folder_scan",         "home_scan",           "duplicate_analysis", "app_inventory",
    "app_inspection",      "app_update",          "relocation_prepare", "relocation_copy",
    "relocation_activate", "relocation_rollback", "developer_scan",     "tool_command"};
}

std::string_view rawValue(SorvelOperation value) { return operationRawValues[static_cast<std::size_t>(value)]; }

std::optional<SorvelOperation> sorvelOperation(std::string_view rawValue) {
    for (std::size_t i = 0; i < operationRawValues.size(); ++i) {
        if (operationRawValues[i] == rawValue) return SorvelOperations::allCases[i];
    }
    return std::nullopt;
}

}  // namespace sorvel
