// The user's locale for formatting numbers and ordering names, read the POSIX way from the environment.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::UserLocale {

// ICU locale name for a POSIX locale name: "de_DE.UTF-8@euro" gives "de_DE". The C and POSIX
// locales (and an empty name) give "en_US", so untranslated systems still group digits.
std::string icuLocaleName(std::string_view posixName);

// The locale numbers are shown in: the first set of LC_ALL, LC_NUMERIC and LANG.
std::string numberLocaleName();

// The locale names are ordered in: the first set of LC_ALL, LC_COLLATE and LANG.
std::string collationLocaleName();

}  // namespace sorvel::UserLocale
