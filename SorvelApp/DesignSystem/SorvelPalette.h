// The application's named colours: most follow the light or dark colour scheme of what they are
// drawn in, a few are fixed. Views name a colour by member, never by value.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <array>
#include <cstddef>
#include <optional>

namespace sorvel {

// True only for a dark appearance; no appearance at all counts as light.
constexpr bool isDarkAppearance(std::optional<ColorScheme> appearance) {
    return appearance.has_value() && *appearance == ColorScheme::dark;
}

namespace SorvelPalette {

inline constexpr DynamicColor canvas{{0xEEEDFD}, {0x24213D}};
inline constexpr DynamicColor card{{0xFFFFFF}, {0x302C49}};
// Dark: lighter than the card it lies on (the card's own colour would hide chips, tracks and badges there).
inline constexpr DynamicColor fill{{0xF5F3FF}, {0x37324F}};
inline constexpr DynamicColor ink{{0x302E45}, {0xF1EEFB}};
inline constexpr DynamicColor inkMuted{{0x686478}, {0xC0BAD4}};
inline constexpr DynamicColor green{{0x377154}, {0xA0DFBA}};
inline constexpr DynamicColor greenTint{{0xEDF6F0}, {0x263E35}};
inline constexpr DynamicColor amber{{0x825514}, {0xEFCD91}};
inline constexpr DynamicColor amberTint{{0xFFF5E5}, {0x463927}};
inline constexpr DynamicColor line{{0xE1DFF1}, {0x48415F}};
inline constexpr DynamicColor violet{{0x5752C5}, {0xC2B5FF}};
inline constexpr DynamicColor coralInk{{0xB4461F}, {0xF5A98D}};
inline constexpr DynamicColor coral{{0xE46C42}, {0xF28D67}};
inline constexpr DynamicColor violetTint{{0xEEE9FF}, {0x413664}};
inline constexpr DynamicColor track{{0xEBE8FB}, {0x3D3760}};
inline constexpr DynamicColor divider{{0xEFEDF8}, {0x3D3858}};
inline constexpr DynamicColor softLine{{0xECE9FB}, {0x4A4368}};
inline constexpr DynamicColor lavender{{0xD9D5F0}, {0x5A5280}};
inline constexpr DynamicColor lavenderLine{{0xB9B2F5}, {0x8A80D0}};
inline constexpr DynamicColor violetFill{{0x5752C5}, {0xA89AED}};
// Light: the platform's plain white.
inline constexpr DynamicColor raised{{0xFFFFFF}, {0x201A3B}};
inline constexpr DynamicColor violetMuted{{0xC9C6EA}, {0x4E4875}};
inline constexpr DynamicColor greenFill{{0x377154}, {0x5FAE86}};
inline constexpr DynamicColor amberFill{{0xC98A2B}, {0xD6A24F}};
inline constexpr DynamicColor coralFill{{0xE46C42}, {0xF28D67}};
// A card's soft wash and 1-point border in a ready or attention tone, paler than the chip tints.
inline constexpr DynamicColor greenWash{{0xF6FBF8}, {0x2A3F37}};
inline constexpr DynamicColor greenBorder{{0xD3EADB}, {0x3D5F4E}};
inline constexpr DynamicColor amberWash{{0xFFFAF1}, {0x41362A}};
inline constexpr DynamicColor amberBorder{{0xF1DFBF}, {0x6A5433}};
// The dashed ring of something not checked yet.
inline constexpr DynamicColor pendingRing{{0xCFCBE9}, {0x5A5280}};

// The same in every appearance.
inline constexpr DynamicColor coralFixed = DynamicColor::fixed(0xF28D67);
inline constexpr DynamicColor white = DynamicColor::fixed(0xFFFFFF);
// Behind a status that is off or unknown: the fixed coral, strong or faint.
inline constexpr DynamicColor coralTint = coralFixed.withOpacity(0.17);
inline constexpr DynamicColor coralTintFaint = coralFixed.withOpacity(0.08);

// Small legends: item i takes element i modulo 7.
inline constexpr std::array<DynamicColor, 7> series{DynamicColor::fixed(0xB7ACE9), DynamicColor::fixed(0xD4C5EF),
                                                    DynamicColor::fixed(0xF9B99F), DynamicColor::fixed(0xAAA5E3),
                                                    DynamicColor::fixed(0xDED3F7), DynamicColor::fixed(0xF5A98D),
                                                    DynamicColor::fixed(0xBAC8ED)};

constexpr DynamicColor seriesColor(std::size_t index) { return series[index % series.size()]; }

}  // namespace SorvelPalette

}  // namespace sorvel
