#include "platform/DateFormatter.h"

#include "platform/UserLocale.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/ures.h>

#include <cstdlib>
#include <mutex>

namespace sorvel {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::DateStyle style) {
    return style == DateFormatter::DateStyle::abbreviated ? icu::DateFormat::kMedium : icu::DateFormat::kNone;
}

icu::DateFormat::EStyle icuStyle(DateFormatter::TimeStyle style) {
    switch (style) {
    case DateFormatter::TimeStyle::shortened: return icu::DateFormat::kShort;
    case DateFormatter::TimeStyle::standard: return icu::DateFormat::kMedium;
    case DateFormatter::TimeStyle::none: break;
    }
    return icu::DateFormat::kNone;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString pattern(const icu::DateFormat* format) {
    icu::UnicodeString text;
    if (const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format)) simple->toPattern(text);
    return text;
}

// The locale's date-and-time format joined by its "at" glue ("{1} 'at' {0}"); none when the locale lacks the glue.
icu::DateFormat* atTimeFormat(icu::DateFormat::EStyle date, icu::DateFormat::EStyle time, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::LocalUResourceBundlePointer root(ures_open(nullptr, locale.getName(), &status));
    icu::LocalUResourceBundlePointer calendars(ures_getByKey(root.getAlias(), "calendar", nullptr, &status));
    icu::LocalUResourceBundlePointer gregorian(ures_getByKey(calendars.getAlias(), "gregorian", nullptr, &status));
    icu::LocalUResourceBundlePointer glues(
        ures_getByKey(gregorian.getAlias(), "DateTimePatterns%atTime", nullptr, &status));
    // Full, long, medium and short, in that order; only the long ones say "at" in every locale that has it.
    const auto index = static_cast<int32_t>(icu::DateFormat::kLong);
    int32_t length = 0;
    const UChar* glue = U_SUCCESS(status) ? ures_getStringByIndex(glues.getAlias(), index, &length, &status) : nullptr;
    if (U_FAILURE(status) || glue == nullptr) return nullptr;
    std::unique_ptr<icu::DateFormat> dateOnly(icu::DateFormat::createDateInstance(date, locale));
    std::unique_ptr<icu::DateFormat> timeOnly(icu::DateFormat::createTimeInstance(time, locale));
    if (!dateOnly || !timeOnly) return nullptr;
    icu::UnicodeString joined(glue, length);
    joined.findAndReplace(icu::UnicodeString(u"{1}"), pattern(dateOnly.get()));
    joined.findAndReplace(icu::UnicodeString(u"{0}"), pattern(timeOnly.get()));
    auto format = std::make_unique<icu::SimpleDateFormat>(joined, locale, status);
    return U_SUCCESS(status) ? format.release() : nullptr;
}

}  // namespace

struct DateFormatter::Impl {
    std::string localeName;
    // icu::DateFormat::format writes into its calendar: one caller at a time.
    std::mutex mutex;
    std::unique_ptr<icu::DateFormat> format;
};

DateFormatter::DateFormatter(DateStyle date, TimeStyle time, Joining joining)
    : DateFormatter(date, time, timeLocaleName(), std::nullopt, joining) {}

DateFormatter::DateFormatter(DateStyle date, TimeStyle time, std::string_view localeName,
                             std::optional<std::string> timeZone, Joining joining)
    : impl_(std::make_shared<Impl>()) {
    impl_->localeName = UserLocale::icuLocaleName(localeName);
    const icu::Locale locale(impl_->localeName.c_str());
    if (joining == Joining::atTime && date != DateStyle::none && time != TimeStyle::none)
        impl_->format.reset(atTimeFormat(icuStyle(date), icuStyle(time), locale));
    if (!impl_->format)
        impl_->format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(date), icuStyle(time), locale));
    if (impl_->format && timeZone)
        impl_->format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*timeZone)));
}

std::string DateFormatter::string(std::chrono::system_clock::time_point date) const {
    if (!impl_->format) return {};
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    std::lock_guard lock(impl_->mutex);
    impl_->format->format(static_cast<UDate>(milliseconds), text);
    return utf8(text);
}

namespace {

std::vector<std::string> monthNames(const std::string& localeName, icu::DateFormatSymbols::DtContextType context,
                                    icu::DateFormatSymbols::DtWidthType width) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icu::Locale(localeName.c_str()), status);
    std::vector<std::string> names;
    if (U_FAILURE(status)) return names;
    int32_t count = 0;
    const icu::UnicodeString* months = symbols.getMonths(count, context, width);
    for (int32_t i = 0; i < count && i < 12; ++i) names.push_back(utf8(months[i]));
    return names;
}

}  // namespace

std::vector<std::string> DateFormatter::monthSymbols() const {
    return monthNames(impl_->localeName, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
}

std::vector<std::string> DateFormatter::veryShortMonthSymbols() const {
    return monthNames(impl_->localeName, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
}

const std::string& DateFormatter::localeName() const { return impl_->localeName; }

std::string DateFormatter::timeLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return UserLocale::icuLocaleName(value);
    }
    return UserLocale::icuLocaleName("");
}

}  // namespace sorvel
