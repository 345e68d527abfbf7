// A 128-bit universally unique identifier, written as Foundation writes it: upper-case, hyphenated.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};  // all zero: the nil UUID

    // A new random (version 4) identifier from the kernel's random source.
    static Uuid random();
    // The 8-4-4-4-12 hexadecimal form, either letter case; nothing for any other text.
    static std::optional<Uuid> parse(std::string_view text);
    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    std::string uuidString() const;

    bool isNil() const { return *this == Uuid{}; }

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;
};

}  // namespace sorvel

template <>
struct std::hash<sorvel::Uuid> {
    std::size_t operator()(const sorvel::Uuid& uuid) const noexcept;
};
