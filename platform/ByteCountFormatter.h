// Byte counts as text in the file-size convention: decimal units, unit named, adaptive fraction digits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sorvel {

// 1,000-based units from bytes to EB; 0 fraction digits for bytes and KB, up to 1 for MB, up to
// 2 from GB on, never padded with zeros. The unit is the smallest in which the rounded number
// stays below 1,000 (999,999 bytes read "1 MB", not "1,000 KB"). Rounding is half to even on the
// exact count. 0 reads "Zero KB", ±1 "1 byte"; negative counts keep their sign. Only the number
// follows the locale (separators, digits); the unit names are the English ones.
class ByteCountFormatter {
public:
    // In the user's locale (UserLocale::numberLocaleName()).
    ByteCountFormatter();
    // In a fixed locale, named the POSIX or the ICU way ("en_US", "de_DE.UTF-8", "C").
    explicit ByteCountFormatter(std::string_view localeName);

    std::string string(int64_t byteCount) const;

    const std::string& localeName() const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace sorvel
