/*
 * Builds the three formatters of the history screen, either with DateFormatter's default locale
 * and time zone or with one given pair passed to all three.
 */
#include "SorvelApp/History/Logic/HistoryDates.h"

namespace sorvel {

using DateStyle = DateFormatter::DateStyle;
using TimeStyle = DateFormatter::TimeStyle;

HistoryDates HistoryDates::user() {
    // The values fill the fields in declaration order: date, time, dateAndTime. They share one
    // type, so swapping two would still compile.
    return {DateFormatter(DateStyle::abbreviated, TimeStyle::none),
            DateFormatter(DateStyle::none, TimeStyle::shortened),
            DateFormatter(DateStyle::abbreviated, TimeStyle::shortened)};
}

HistoryDates HistoryDates::fixed(std::string_view localeName, std::string_view timeZone) {
    return {DateFormatter(DateStyle::abbreviated, TimeStyle::none, localeName, std::string(timeZone)),
            DateFormatter(DateStyle::none, TimeStyle::shortened, localeName, std::string(timeZone)),
            DateFormatter(DateStyle::abbreviated, TimeStyle::shortened, localeName, std::string(timeZone))};
}

}  // namespace sorvel
