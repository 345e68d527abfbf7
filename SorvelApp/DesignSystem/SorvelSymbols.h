// Named symbols ("checkmark", "info.circle", ...) drawn from our own SVG icons: the one table from
// symbol name to icon, and tinted renderings at any size and weight.
#pragma once

#include "SorvelApp/DesignSystem/SorvelFont.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtCore/QString>

#include <optional>
#include <span>
#include <string_view>

namespace sorvel {

struct SymbolEntry {
    std::string_view name;
    // The icon's file in the resources' "Sorvel/Symbols" folder.
    std::string_view file;
};

namespace SorvelSymbols {

// Every symbol the application names. Screens that need another symbol add its SVG file to
// Resources/Sorvel/Symbols and one row here.
std::span<const SymbolEntry> table();
// The side of the square a symbol set like text of that size is drawn in (its strokes keep a margin).
double side(double pointSize, double textScale = 1.0);
// The resource path of a symbol's icon; none for a name not in the table.
std::optional<QString> resourcePath(std::string_view name);
// The icon as an image of side `side` points at the pixel ratio, every drawn pixel in `color`,
// lines as heavy as the weight; a null image for an unknown name.
QImage render(std::string_view name, double side, const QColor& color, double devicePixelRatio = 1.0,
              std::optional<FontWeight> weight = std::nullopt);

}  // namespace SorvelSymbols

}  // namespace sorvel
