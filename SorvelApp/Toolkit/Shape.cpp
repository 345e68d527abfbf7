#include "SorvelApp/Toolkit/Shape.h"

#include <algorithm>

namespace sorvel {

QPainterPath continuousRoundedRect(const QRectF& rect, double radius, int corners) {
    QPainterPath path;
    const double half = std::min(rect.width(), rect.height()) / 2.0;
    // The curve starts 1.25 radii from the corner; control points placed so that its middle lies
    // where a circular corner's would.
    const double extent = std::clamp(radius * 1.25, 0.0, half);
    const double control = extent * 0.29;
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    auto e = [&](int corner) { return (corners & corner) != 0 ? extent : 0.0; };
    auto c = [&](int corner) { return (corners & corner) != 0 ? control : 0.0; };

    path.moveTo(l + e(Shape::topLeading), t);
    path.lineTo(r - e(Shape::topTrailing), t);
    path.cubicTo(r - c(Shape::topTrailing), t, r, t + c(Shape::topTrailing), r, t + e(Shape::topTrailing));
    path.lineTo(r, b - e(Shape::bottomTrailing));
    path.cubicTo(r, b - c(Shape::bottomTrailing), r - c(Shape::bottomTrailing), b, r - e(Shape::bottomTrailing), b);
    path.lineTo(l + e(Shape::bottomLeading), b);
    path.cubicTo(l + c(Shape::bottomLeading), b, l, b - c(Shape::bottomLeading), l, b - e(Shape::bottomLeading));
    path.lineTo(l, t + e(Shape::topLeading));
    path.cubicTo(l, t + c(Shape::topLeading), l + c(Shape::topLeading), t, l + e(Shape::topLeading), t);
    path.closeSubpath();
    return path;
}

QPainterPath Shape::path(const QRectF& rect) const {
    QPainterPath result;
    switch (kind) {
    case Kind::rectangle: result.addRect(rect); break;
    case Kind::roundedRectangle:
        if (continuous) return continuousRoundedRect(rect, radius, corners);
        result.addRoundedRect(rect, radius, radius);
        break;
    case Kind::capsule: {
        const double r = std::min(rect.width(), rect.height()) / 2.0;
        result.addRoundedRect(rect, r, r);
        break;
    }
    case Kind::circle: {
        const double side = std::min(rect.width(), rect.height());
        result.addEllipse(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
        break;
    }
    }
    return result;
}

QPainterPath Shape::strokeBorderPath(const QRectF& rect, double lineWidth) const {
    // A stroke centred on the inset outline stays inside the original one.
    const double inset = lineWidth / 2.0;
    Shape inner = *this;
    if (inner.kind == Kind::roundedRectangle) inner.radius = std::max(0.0, radius - inset);
    return inner.path(rect.adjusted(inset, inset, -inset, -inset));
}

}  // namespace sorvel
