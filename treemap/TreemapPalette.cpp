#include "treemap/TreemapPalette.h"

#include <cmath>

namespace sorvel {

const TreemapLight& treemapLight() {
    static const TreemapLight light = [] {
        const double length = std::sqrt(18.0);
        return TreemapLight{-1 / length, -1 / length, 4 / length};
    }();
    return light;
}

}  // namespace sorvel
