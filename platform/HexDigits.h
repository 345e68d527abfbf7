// Hexadecimal digits of the text forms that spell bytes out (percent-escapes, UUIDs, digests): the digits they
// write and the value of a digit they read.
#pragma once

namespace sorvel::HexDigits {

inline constexpr char upper[] = "0123456789ABCDEF";
inline constexpr char lower[] = "0123456789abcdef";

// The value of a digit of either case; -1 for any other character.
constexpr int value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace sorvel::HexDigits
