// The step a move has reached, as its journal records it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class RelocationPhase {
    planned,
    copying,
    verified,
    backingUp,
    backedUp,
    linking,
    active,
    rollingBack,
    rolledBack,
    retiring,
    retired,
    failed,  // accepted when read; never written
    returning,
    returned,
};

inline constexpr std::array<RelocationPhase, 14> allRelocationPhases = {
    RelocationPhase::planned,    RelocationPhase::copying,  RelocationPhase::verified, RelocationPhase::backingUp,
    RelocationPhase::backedUp,   RelocationPhase::linking,  RelocationPhase::active,   RelocationPhase::rollingBack,
    RelocationPhase::rolledBack, RelocationPhase::retiring, RelocationPhase::retired,  RelocationPhase::failed,
    RelocationPhase::returning,  RelocationPhase::returned,
};

std::string_view rawValue(RelocationPhase phase);
// Exactly a case name, case-sensitive ("Active" is none).
std::optional<RelocationPhase> relocationPhase(std::string_view raw);

}  // namespace sorvel
