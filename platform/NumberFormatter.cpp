#include "platform/NumberFormatter.h"

#include "platform/UserLocale.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace sorvel {

struct NumberFormatter::Impl {
    std::string localeName;
    // Immutable after construction; ICU documents const formatting as thread-safe.
    icu::number::LocalizedNumberFormatter formatter;
};

NumberFormatter::NumberFormatter() : NumberFormatter(UserLocale::numberLocaleName()) {}

NumberFormatter::NumberFormatter(std::string_view localeName) {
    const std::string name = UserLocale::icuLocaleName(localeName);
    impl_ =
        std::make_shared<const Impl>(Impl{name, icu::number::NumberFormatter::withLocale(icu::Locale(name.c_str()))});
}

std::optional<std::string> NumberFormatter::string(int64_t number) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = impl_->formatter.formatInt(number, status).toString(status);
    if (U_FAILURE(status) || text.isEmpty()) return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string NumberFormatter::stringOrPlainDigits(int64_t number) const {
    if (auto text = string(number)) return *std::move(text);
    return std::to_string(number);
}

const std::string& NumberFormatter::localeName() const { return impl_->localeName; }

}  // namespace sorvel
