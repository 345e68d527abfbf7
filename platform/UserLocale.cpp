#include "platform/UserLocale.h"

#include <cstdlib>
#include <initializer_list>

namespace sorvel::UserLocale {

std::string icuLocaleName(std::string_view posixName) {
    // language[_territory][.codeset][@modifier]; ICU wants language_territory.
    const auto end = posixName.find_first_of(".@");
    const std::string_view name = posixName.substr(0, end);
    if (name.empty() || name == "C" || name == "POSIX") return "en_US";
    return std::string(name);
}

namespace {

std::string localeNameFrom(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);
        if (value && *value) return icuLocaleName(value);
    }
    return icuLocaleName("");
}

}  // namespace

std::string numberLocaleName() { return localeNameFrom({"LC_ALL", "LC_NUMERIC", "LANG"}); }

std::string collationLocaleName() { return localeNameFrom({"LC_ALL", "LC_COLLATE", "LANG"}); }

}  // namespace sorvel::UserLocale
