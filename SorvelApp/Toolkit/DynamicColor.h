// A colour with one value for the light and one for the dark colour scheme, resolved when drawn.
#pragma once

#include <QtGui/QColor>

#include <cstdint>

namespace sorvel {

enum class ColorScheme { light, dark };

// An sRGB colour written as 0xRRGGBB.
struct Rgb {
    std::uint32_t hex = 0;

    constexpr int red() const { return static_cast<int>((hex >> 16) & 0xFF); }
    constexpr int green() const { return static_cast<int>((hex >> 8) & 0xFF); }
    constexpr int blue() const { return static_cast<int>(hex & 0xFF); }
    QColor color(double opacity = 1.0) const;
    bool operator==(const Rgb&) const = default;
};

struct DynamicColor {
    Rgb light;
    Rgb dark;
    // Opacity laid over both values (the toolkit's colour.opacity(_:)).
    double opacity = 1.0;
    bool clear = false;

    static constexpr DynamicColor fixed(std::uint32_t hex) { return {{hex}, {hex}}; }
    static constexpr DynamicColor transparent() { return {{0}, {0}, 0.0, true}; }

    constexpr DynamicColor withOpacity(double value) const {
        DynamicColor copy = *this;
        copy.opacity = opacity * value;
        return copy;
    }
    constexpr Rgb value(ColorScheme scheme) const { return scheme == ColorScheme::dark ? dark : light; }
    QColor resolve(ColorScheme scheme) const;
    bool operator==(const DynamicColor&) const = default;
};

}  // namespace sorvel
