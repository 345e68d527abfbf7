// Fixed and flexible frames for any widget, in points.
#pragma once

#include <optional>

class QWidget;

namespace sorvel {

// A maximum that means "as much as offered".
inline constexpr double infinity = 16777215.0;

struct Frame {
    std::optional<double> width = std::nullopt;
    std::optional<double> height = std::nullopt;
    std::optional<double> minWidth = std::nullopt;
    std::optional<double> maxWidth = std::nullopt;
    std::optional<double> minHeight = std::nullopt;
    std::optional<double> maxHeight = std::nullopt;

    bool operator==(const Frame&) const = default;
};

// Applies the frame: fixed sizes pin the widget; a maximum of infinity lets it grow to fill the
// space its stack offers (its content stays at the alignment the widget itself uses).
QWidget* applyFrame(QWidget* widget, const Frame& frame);
QWidget* fixedSize(QWidget* widget, double width, double height);
// frame(maxWidth: .infinity): take all the width offered.
QWidget* fillWidth(QWidget* widget);

}  // namespace sorvel
