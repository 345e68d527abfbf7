#include "platform/UserLocale.h"

#include <cstdlib>

namespace sorvel::UserLocale {

std::string icuLocaleName(std::string_view posixName) {
    // language[_territory][.codeset][@modifier]; ICU wants language_territory.
    const auto end = posixName.find_first_of(".@");
    const std::string_view name = posixName.substr(0, end);
    if (name.empty() || name == "C" || name == "POSIX") return "en_US";
    return std::string(name);
}

std::string numberLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return icuLocaleName(value);
    }
    return icuLocaleName("");
}

}  // namespace sorvel::UserLocale
