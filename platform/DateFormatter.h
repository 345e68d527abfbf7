// Dates as text in the user's locale: the abbreviated date ("Mar 5, 2025"), optionally with the
// shortened time ("4:07 PM") or the standard one with seconds ("4:07:09 PM"), and the locale's month names.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class DateFormatter {
public:
    enum class DateStyle { none, abbreviated };
    enum class TimeStyle { none, shortened, standard };
    // How a date and a time are joined: the locale's plain form ("Mar 5, 2025, 4:07 PM") or its "at" form
    // ("Mar 5, 2025 at 4:07 PM"), where the locale has one.
    enum class Joining { plain, atTime };

    // In the user's locale (timeLocaleName()) and the process's time zone.
    DateFormatter(DateStyle date, TimeStyle time, Joining joining = Joining::plain);
    // In a fixed locale, named the POSIX or the ICU way, and a time zone ("UTC", "Europe/Berlin");
    // none is the process's time zone.
    DateFormatter(DateStyle date, TimeStyle time, std::string_view localeName,
                  std::optional<std::string> timeZone = std::nullopt, Joining joining = Joining::plain);

    // Safe to call from several threads.
    std::string string(std::chrono::system_clock::time_point date) const;

    // January first: full names ("March") and the very short stand-alone symbols ("M").
    std::vector<std::string> monthSymbols() const;
    std::vector<std::string> veryShortMonthSymbols() const;

    const std::string& localeName() const;

    // The locale dates are shown in: the first set of LC_ALL, LC_TIME and LANG.
    static std::string timeLocaleName();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace sorvel
