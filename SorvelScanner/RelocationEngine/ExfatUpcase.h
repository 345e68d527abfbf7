// How an exFAT drive tells names apart: two names are one when their up-cased forms are equal.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::ExfatUpcase {

// The up-case table every common formatter writes (the format's recommended table, as mkfs.exfat, Windows and macOS
// write it), applied to one UTF-16 code unit: characters beyond U+FFFF, stored as two surrogates, map to themselves.
char32_t upcased(char32_t scalar);
// The name (UTF-8, invalid sequences as U+FFFD) as the drive compares it, one scalar for each character.
std::u32string upcased(std::string_view name);

}  // namespace sorvel::ExfatUpcase
