// Whole numbers as text with the grouping separator of a locale, the way every count is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

class NumberFormatter {
public:
    // In the user's locale (UserLocale::numberLocaleName()).
    NumberFormatter();
    // In a fixed locale, named the POSIX or the ICU way ("en_US", "de_DE.UTF-8", "C").
    explicit NumberFormatter(std::string_view localeName);

    // Grouped decimal text ("1,234,567" in en_US); nullopt only when ICU cannot format.
    std::optional<std::string> string(int64_t number) const;
    // The grouped text, or the plain decimal digits where there is none.
    std::string stringOrPlainDigits(int64_t number) const;

    const std::string& localeName() const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace sorvel
