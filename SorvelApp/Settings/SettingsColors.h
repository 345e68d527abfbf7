// The settings window's own colours: its canvas, the tab fills and the safety banner's.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

namespace sorvel::SettingsColors {

inline constexpr DynamicColor settingsCanvas{{0xF7F6FE}, {0x24213D}};
inline constexpr DynamicColor settingsTabSelected{{0xE8E5FB}, {0x413664}};
inline constexpr DynamicColor settingsTabHover{{0xF1EFFC}, {0x39345A}};
inline constexpr DynamicColor safetyHeroFill = DynamicColor::fixed(0x5752C5);
inline constexpr DynamicColor safetyHeroTile = DynamicColor::fixed(0x726ECE);
inline constexpr DynamicColor safetyHeroSubtitle = DynamicColor::fixed(0xE3DEFC);

}  // namespace sorvel::SettingsColors
