// How a treemap is rendered: cushion shape, lighting, flat or cushion style, colouring and borders.
#pragma once

#include "file_kinds/ColorRGB8.h"

namespace sorvel {

struct TreemapOptions {
    double minimumRectSide = 0;  // pixels
    double cushionHeight = 0;
    double cushionScale = 0;
    double ambient = 0;
    bool flat = false;
    bool colorByKind = false;
    ColorRGB8 borderColor;

    bool operator==(const TreemapOptions&) const = default;
};

}  // namespace sorvel
