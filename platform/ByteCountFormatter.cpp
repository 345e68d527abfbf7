#include "platform/ByteCountFormatter.h"

#include "platform/UserLocale.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <array>
#include <string>
#include <utility>

namespace sorvel {

namespace {

struct Unit {
    const char* name;  // of a 1,000-based unit
    const char* binaryName;  // of the 1,024-based one
    int exponent;  // power of the style's base (1,000 or 1,024) of one unit
    int fractionDigits;  // most fraction digits shown
};

constexpr std::array<Unit, 7> units{{
    {"bytes", "bytes", 0, 0},
    {"KB", "KiB", 1, 0},
    {"MB", "MiB", 2, 1},
    {"GB", "GiB", 3, 2},
    {"TB", "TiB", 4, 2},
    {"PB", "PiB", 5, 2},
    {"EB", "EiB", 6, 2},
}};

const char* nameOf(const Unit& unit, uint64_t base) { return base == 1024 ? unit.binaryName : unit.name; }

constexpr uint64_t power(uint64_t base, int exponent) {
    uint64_t value = 1;
    for (int i = 0; i < exponent; ++i) value *= base;
    return value;
}

// |count| without overflow at INT64_MIN.
uint64_t magnitude(int64_t count) { return count < 0 ? uint64_t(-(count + 1)) + 1 : uint64_t(count); }

// The count in the first unit whose rounded value stays below 1,000, as a plain decimal
// ("-1.23") with no trailing fraction zeros, and that unit's name. Integer arithmetic, so
// no boundary depends on how a double happens to round.
std::pair<std::string, const char*> scaled(int64_t count, uint64_t base) {
    const uint64_t m = magnitude(count);
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        const uint64_t fractionScale = power(10, unit.fractionDigits);
        // Wide enough for the largest count times the fraction scale.
        const unsigned __int128 scaledCount = static_cast<unsigned __int128>(m) * fractionScale;
        const unsigned __int128 divisor = power(base, unit.exponent);
        auto q = static_cast<uint64_t>(scaledCount / divisor);
        const unsigned __int128 r = scaledCount % divisor;
        if (2 * r > divisor || (2 * r == divisor && q % 2 == 1)) ++q;
        if (q >= 1000 * fractionScale && i + 1 < units.size()) continue;

        std::string text = count < 0 ? "-" : "";
        text += std::to_string(q / fractionScale);
        if (unit.fractionDigits > 0) {
            std::string fraction = std::to_string(q % fractionScale);
            fraction.insert(0, size_t(unit.fractionDigits) - fraction.size(), '0');
            while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
            if (!fraction.empty()) text += "." + fraction;
        }
        return {text, nameOf(unit, base)};
    }
    return {std::to_string(count), units.front().name};  // not reached: EB takes every count
}

}  // namespace

struct ByteCountFormatter::Impl {
    std::string localeName;
    uint64_t base;
    // Immutable after construction; ICU documents const formatting as thread-safe.
    icu::number::LocalizedNumberFormatter formatter;

    // The decimal in the locale's digits and separators; the plain decimal if ICU fails.
    std::string number(const std::string& decimal) const {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString text =
            formatter.formatDecimal(icu::StringPiece(decimal.data(), int32_t(decimal.size())), status).toString(status);
        if (U_FAILURE(status) || text.isEmpty()) return decimal;
        std::string out;
        text.toUTF8String(out);
        return out;
    }
};

ByteCountFormatter::ByteCountFormatter(CountStyle style) : ByteCountFormatter(UserLocale::numberLocaleName(), style) {}

ByteCountFormatter::ByteCountFormatter(std::string_view localeName, CountStyle style) {
    const std::string name = UserLocale::icuLocaleName(localeName);
    // The count arrives already rounded; ICU only localises it.
    impl_ = std::make_shared<const Impl>(Impl{name, style == CountStyle::memory ? 1024u : 1000u,
                                              icu::number::NumberFormatter::withLocale(icu::Locale(name.c_str()))
                                                  .precision(icu::number::Precision::unlimited())});
}

std::string ByteCountFormatter::string(int64_t byteCount) const {
    if (byteCount == 0) return impl_->base == 1024 ? "Zero KiB" : "Zero KB";
    if (byteCount == 1 || byteCount == -1) return impl_->number(std::to_string(byteCount)) + " byte";
    const auto [decimal, unit] = scaled(byteCount, impl_->base);
    return impl_->number(decimal) + " " + unit;
}

const std::string& ByteCountFormatter::localeName() const { return impl_->localeName; }

}  // namespace sorvel
