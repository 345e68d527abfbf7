// A long-running operation whose start and outcome are reported.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class SorvelOperation {
    folderScan,
    homeScan,
    duplicateAnalysis,
    appInventory,
    appInspection,
    appUpdate,
    relocationPrepare,
    relocationCopy,
    relocationActivate,
    relocationRollback,
    developerScan,
    toolCommand
};

// The text sent for the case.
std::string_view rawValue(SorvelOperation value);
// Exactly one of the raw values (letter case significant, nothing trimmed); nothing for any other text.
std::optional<SorvelOperation> sorvelOperation(std::string_view rawValue);

namespace SorvelOperations {

// Declaration order.
inline constexpr std::array<SorvelOperation, 12> allCases{
    SorvelOperation::folderScan,         SorvelOperation::homeScan,       SorvelOperation::duplicateAnalysis,
    SorvelOperation::appInventory,       SorvelOperation::appInspection,  SorvelOperation::appUpdate,
    SorvelOperation::relocationPrepare,  SorvelOperation::relocationCopy, SorvelOperation::relocationActivate,
    SorvelOperation::relocationRollback, SorvelOperation::developerScan,  SorvelOperation::toolCommand};

}  // namespace SorvelOperations

}  // namespace sorvel
