// Points, sizes and rectangles of the treemap: view points (origin top-left, y down) and image pixels.
#pragma once

namespace sorvel {

struct TreemapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const TreemapPoint&) const = default;
};

struct TreemapSize {
    double width = 0;
    double height = 0;
    bool operator==(const TreemapSize&) const = default;
};

// Origin and size, in points.
struct TreemapRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const TreemapRect&) const = default;
};

// Two corners in pixels of the output image, x0 <= x1 and y0 <= y1; never rounded during layout.
struct PixelRect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool operator==(const PixelRect&) const = default;
};

}  // namespace sorvel
