// The treemap's own colours and its light: one palette colour per top-level child, light from the top-left.
#pragma once

#include <array>

#include "file_kinds/ColorRGB8.h"

namespace sorvel {

inline constexpr std::array<ColorRGB8, 7> treemapPalette{{
    {0xB7, 0xAC, 0xE9},
    {0xD4, 0xC5, 0xEF},
    {0xF9, 0xB9, 0x9F},
    {0xAA, 0xA5, 0xE3},
    {0xDE, 0xD3, 0xF7},
    {0xF5, 0xA9, 0x8D},
    {0xBA, 0xC8, 0xED},
}};

struct TreemapLight {
    double x = 0;
    double y = 0;
    double z = 0;
};

// (-1, -1, 4) / sqrt(18), made once per process.
const TreemapLight& treemapLight();

}  // namespace sorvel
