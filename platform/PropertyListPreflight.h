// A bounded look at a property list's structure before libplist parses it: libplist recurses without limit,
// aborts on a key that holds a NUL and expands shared objects of a binary list without end.
#pragma once

#include <cstdint>
#include <string_view>

namespace sorvel::PropertyListPreflight {

// Deepest nesting of arrays and dictionaries accepted, the root at depth 0.
inline constexpr int maxDepth = 512;
// The bytes of strings and data a binary list may expand to (an object referred to twice counts twice). Its
// values may not outnumber its bytes: writers share strings and numbers, never arrays or dictionaries, so in
// a list of their making every value but the root costs a reference of at least one byte.
inline constexpr std::uint64_t maxExpandedBytes = 64u << 20;

// Whether the bytes may go to libplist. A binary list ("bplist00") must have a sound trailer and offset table,
// every reference in range, string keys without NUL and its object graph within the bounds above (a cycle
// exceeds the depth); anything else is taken as XML and its element nesting must stay within maxDepth.
// True does not mean the bytes are a property list.
bool acceptable(std::string_view bytes);

}  // namespace sorvel::PropertyListPreflight
