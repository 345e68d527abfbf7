// JSON exactly as Foundation's JSONEncoder (no options) writes it, and strict reads as its JSONDecoder does them.
//
// Text form: compact, keys in insertion order, "/" written as "\/", non-ASCII as UTF-8, control characters
// escaped, integers exact (64-bit, signed or unsigned), doubles as Swift's `description` minus a trailing
// ".0": shortest round-trip digits, exponent form below 1e-4 and above 2^53 ("1e-05", "1e+16",
// "1.5e+300"), plain decimals otherwise ("1", "0.5", "735000000.25"). Dates are seconds since
// 2001-01-01 00:00:00 UTC as a double; UUIDs are upper-case hyphenated text.
#pragma once

#include "DecodingError.h"
#include "EncodingError.h"
#include "Uuid.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvel::FoundationJson {

using Json = nlohmann::ordered_json;
using TimePoint = std::chrono::system_clock::time_point;

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
inline constexpr std::int64_t referenceDateOffset = 978307200;

// The compact text; throws EncodingError for a NaN or infinite number or a binary value.
// Strings that are not valid UTF-8 are written with U+FFFD in place of each invalid sequence.
std::string encode(const Json& value);
// Parses JSON text (escaped and unescaped slashes alike); throws DecodingError (dataCorrupted) when malformed.
Json decode(std::string_view text);

// A finite double as Foundation's encoder writes it; throws EncodingError for NaN and infinities.
std::string formatDouble(double value);

// Seconds since the reference date, fraction kept to the double's precision.
double toReferenceDate(TimePoint time);
// The time point nearest to that many seconds since the reference date (to the nanosecond);
// clamped to the time point's range, NaN read as the reference date itself.
TimePoint fromReferenceDate(double seconds);
// The instant as Foundation's Date holds it (a double), so that it survives a write and a read unchanged.
TimePoint roundedToReferenceDate(TimePoint time);

Json encodeDate(TimePoint time);
Json encodeUuid(const Uuid& uuid);

// Strict reads, in the manner of Foundation's JSONDecoder, of either JSON form (insertion-ordered
// `Json` or nlohmann::json's sorted objects). `path` names the value in the error
// ("summaries[2].folders"). Integers accept integral numbers in range (also written as "1.0" or "1e3");
// anything else of the wrong type is a typeMismatch, null is valueNotFound.
template <class AnyJson>
const AnyJson& member(const AnyJson& object, std::string_view key, const std::string& path = {});
template <class AnyJson>
const AnyJson& requireObject(const AnyJson& value, const std::string& path = {});
template <class AnyJson>
const AnyJson& requireArray(const AnyJson& value, const std::string& path = {});
template <class AnyJson>
std::string decodeString(const AnyJson& value, const std::string& path = {});
template <class AnyJson>
bool decodeBool(const AnyJson& value, const std::string& path = {});
template <class AnyJson>
std::int64_t decodeInt64(const AnyJson& value, const std::string& path = {});
template <class AnyJson>
std::uint64_t decodeUInt64(const AnyJson& value, const std::string& path = {});
template <class AnyJson>
double decodeDouble(const AnyJson& value, const std::string& path = {});
template <class AnyJson>
TimePoint decodeDate(const AnyJson& value, const std::string& path = {});
template <class AnyJson>
Uuid decodeUuid(const AnyJson& value, const std::string& path = {});

// The decoder's errors for readers of other types: a value of the wrong type (valueNotFound for null),
// and a number outside the range of `type`.
template <class AnyJson>
[[noreturn]] void mismatch(const AnyJson& value, const std::string& path, std::string_view expected);
template <class AnyJson>
[[noreturn]] void doesNotFit(const AnyJson& value, const std::string& path, std::string_view type);

// "a.b" / "a[3]": the path of a member or element below `path`.
std::string memberPath(const std::string& path, std::string_view key);
std::string elementPath(const std::string& path, std::size_t index);

}  // namespace sorvel::FoundationJson
