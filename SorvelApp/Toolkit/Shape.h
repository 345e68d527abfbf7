// The outlines that backgrounds, borders and clips take: rectangles, rounded rectangles with
// continuous corners, capsules and circles.
#pragma once

#include <QtCore/QRectF>
#include <QtGui/QPainterPath>

namespace sorvel {

struct Shape {
    enum class Kind { rectangle, roundedRectangle, capsule, circle };
    // Which corners of a rounded rectangle are rounded.
    enum Corner { topLeading = 1, topTrailing = 2, bottomLeading = 4, bottomTrailing = 8, allCorners = 15 };

    Kind kind = Kind::rectangle;
    double radius = 0;
    int corners = allCorners;
    bool continuous = true;

    static Shape rectangle() { return {}; }
    static Shape rounded(double radius, int corners = allCorners) {
        return {Kind::roundedRectangle, radius, corners, true};
    }
    static Shape capsule() { return {Kind::capsule, 0, allCorners, true}; }
    static Shape circle() { return {Kind::circle, 0, allCorners, true}; }

    // The outline filling rect.
    QPainterPath path(const QRectF& rect) const;
    // The outline of a stroke of lineWidth drawn inside rect's edge (a stroke border).
    QPainterPath strokeBorderPath(const QRectF& rect, double lineWidth) const;

    bool operator==(const Shape&) const = default;
};

// A rounded rectangle whose corners ease into the straight edges instead of meeting them with a
// circular arc (the smooth corner of the platform's continuous style).
QPainterPath continuousRoundedRect(const QRectF& rect, double radius, int corners = Shape::allCorners);

}  // namespace sorvel
