// An sRGB colour of three 8-bit components: the colour of file kinds, kind categories and their overrides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sorvel {

struct ColorRGB8 {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const ColorRGB8&) const = default;
};

}  // namespace sorvel

template <>
struct std::hash<sorvel::ColorRGB8> {
    std::size_t operator()(const sorvel::ColorRGB8& c) const noexcept {
        return std::hash<std::uint32_t>{}((std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue);
    }
};
