// Byte counts as text: decimal units for file sizes, binary ones for memory; unit named, adaptive fraction digits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sorvel {

// File style: 1,000-based units from bytes to EB; memory style: 1,024-based units under the same rules, named as
// binary units are here (KiB to EiB, as `free -h` and the desktop's file manager name them), so that a figure never
// reads as the decimal one. 0 fraction digits for bytes and KB, up to 1 for MB, up to
// 2 from GB on, never padded with zeros. The unit is the smallest in which the rounded number
// stays below 1,000 (999,999 bytes read "1 MB", not "1,000 KB"). Rounding is half to even on the
// exact count. 0 reads "Zero KB" ("Zero KiB"), ±1 "1 byte"; negative counts keep their sign. Only the number
// follows the locale (separators, digits); the unit names are the English ones.
class ByteCountFormatter {
public:
    enum class CountStyle { file, memory };

    // In the user's locale (UserLocale::numberLocaleName()).
    explicit ByteCountFormatter(CountStyle style = CountStyle::file);
    // In a fixed locale, named the POSIX or the ICU way ("en_US", "de_DE.UTF-8", "C").
    explicit ByteCountFormatter(std::string_view localeName, CountStyle style = CountStyle::file);

    std::string string(int64_t byteCount) const;

    const std::string& localeName() const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace sorvel
