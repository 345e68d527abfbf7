// The colours of a security card for its tone, taken from the status tones: its fill (clear when none), its 1-point
// border and its status text.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Vitals/Logic/SecurityOverviewPresenter.h"

#include <optional>

namespace sorvel {

struct SecurityToneColors {
    std::optional<DynamicColor> fill;
    DynamicColor border;
    DynamicColor text;
    bool operator==(const SecurityToneColors&) const = default;

    static SecurityToneColors of(SecurityOverviewPresenter::Tone tone);
};

}  // namespace sorvel
