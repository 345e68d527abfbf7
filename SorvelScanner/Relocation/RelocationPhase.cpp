#include "RelocationPhase.h"

namespace sorvel {

namespace {
constexpr std::array<std::string_view, 14> rawValues = {"planned", "copying", "verified",    "backingUp",  "backedUp",
                                                        "linking", "active",  "rollingBack", "rolledBack", "retiring",
                                                        "retired", "failed",  "returning",   "returned"};
}

std::string_view rawValue(RelocationPhase phase) { return rawValues[static_cast<size_t>(phase)]; }

std::optional<RelocationPhase> relocationPhase(std::string_view raw) {
    for (size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] == raw) return static_cast<RelocationPhase>(i);
    return std::nullopt;
}

}  // namespace sorvel
