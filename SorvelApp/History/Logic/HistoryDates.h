// The three date styles the history screen shows: date alone, time alone, and date with time.
#pragma once

#include "platform/DateFormatter.h"

#include <chrono>
#include <string>
#include <string_view>

namespace sorvel {

struct HistoryDates {
    DateFormatter date;  // abbreviated date, time omitted
    DateFormatter time;  // shortened time, date omitted
    DateFormatter dateAndTime;  // abbreviated date, shortened time

    // In the user's locale and time zone.
    static HistoryDates user();
    // In a fixed locale and time zone.
    static HistoryDates fixed(std::string_view localeName, std::string_view timeZone);
};

}  // namespace sorvel
