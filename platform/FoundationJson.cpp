#include "FoundationJson.h"

#include "UnicodeText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace sorvel::FoundationJson {

namespace {

// Foundation refuses deeper nesting than this when writing.
constexpr int maxJsonDepth = 512;
constexpr std::int64_t nanosPerSecond = 1'000'000'000;

void appendString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string valid;
    if (!UnicodeText::isValidUTF8(text)) {
        valid = UnicodeText::decodedForDisplay(text);
        text = valid;
    }
    out.push_back('"');
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0x0F]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void appendValue(std::string& out, const Json& value, int depth) {
    if (depth > maxJsonDepth) throw EncodingError("Too many nested arrays or dictionaries.");
    switch (value.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case Json::value_t::number_float: out += formatDouble(value.get<double>()); break;
    case Json::value_t::string: appendString(out, value.get_ref<const std::string&>()); break;
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const Json& element : value) {
            if (!first) out.push_back(',');
            first = false;
            appendValue(out, element, depth + 1);
        }
        out.push_back(']');
        break;
    }
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first) out.push_back(',');
            first = false;
            appendString(out, key);
            out.push_back(':');
            appendValue(out, element, depth + 1);
        }
        out.push_back('}');
        break;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded: throw EncodingError("Binary data has no JSON form here.");
    }
}

}  // namespace

namespace {

template <class AnyJson>
std::string typeName(const AnyJson& value) {
    if (value.is_number()) return "a number";
    if (value.is_string()) return "a string";
    if (value.is_array()) return "an array";
    if (value.is_object()) return "a dictionary";
    if (value.is_boolean()) return "a boolean";
    return "null";
}

}  // namespace

template <class AnyJson>
[[noreturn]] void mismatch(const AnyJson& value, const std::string& path, std::string_view expected) {
    if (value.is_null())
        throw DecodingError(DecodingError::Kind::valueNotFound, path,
                            "Expected " + std::string(expected) + " value but found null instead.");
    throw DecodingError(DecodingError::Kind::typeMismatch, path,
                        "Expected to decode " + std::string(expected) + " but found " + typeName(value) + " instead.");
}

template <class AnyJson>
[[noreturn]] void doesNotFit(const AnyJson& value, const std::string& path, std::string_view type) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        "Parsed JSON number <" + value.dump() + "> does not fit in " + std::string(type) + ".");
}

std::string formatDouble(double value) {
    if (!std::isfinite(value))
        throw EncodingError("Unable to encode Double." + std::string(std::isnan(value) ? "nan" : "infinity") +
                            " directly in JSON.");
    if (value == 0) return std::signbit(value) ? "-0" : "0";

    // Shortest round-trip digits, closest to the value, in the form "d.ddde±x".
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const bool negative = scientific.front() == '-';
    if (negative) scientific.remove_prefix(1);
    const auto e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);

    std::string out = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (exponent < -4 || std::fabs(value) > 0x1.0p53) {
        out += digits.substr(0, 1);
        if (count > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) out.push_back('0');
        out += std::to_string(magnitude);
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 < count) {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    } else {
        // Integral: Swift would add ".0", which Foundation's encoder then drops.
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
    }
    return out;
}

std::string encode(const Json& value) {
    std::string out;
    appendValue(out, value, 0);
    return out;
}

Json decode(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {  // malformed text, or a number beyond a double's range
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            std::string("The given data was not valid JSON. ") + error.what());
    }
}

double toReferenceDate(TimePoint time) {
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    // Split first so that the offset never overflows and the whole seconds stay exact.
    std::int64_t seconds = nanos / nanosPerSecond;
    std::int64_t fraction = nanos % nanosPerSecond;
    if (fraction < 0) {
        fraction += nanosPerSecond;
        --seconds;
    }
    return static_cast<double>(seconds - referenceDateOffset) + static_cast<double>(fraction) / 1e9;
}

TimePoint fromReferenceDate(double seconds) {
    using Nanos = std::chrono::nanoseconds;
    if (std::isnan(seconds)) seconds = 0;
    const double whole = std::floor(seconds);
    const double unixWhole = whole + static_cast<double>(referenceDateOffset);
    // Whole seconds a nanosecond count can hold, with a margin for the fraction.
    constexpr double limit = 9'223'372'035.0;
    if (unixWhole >= limit) return TimePoint(std::chrono::duration_cast<TimePoint::duration>(Nanos::max()));
    if (unixWhole <= -limit) return TimePoint(std::chrono::duration_cast<TimePoint::duration>(Nanos::min()));
    const auto nanos = static_cast<std::int64_t>(unixWhole) * nanosPerSecond +
                       static_cast<std::int64_t>(std::llround((seconds - whole) * 1e9));
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(Nanos(nanos)));
}

TimePoint roundedToReferenceDate(TimePoint time) { return fromReferenceDate(toReferenceDate(time)); }

Json encodeDate(TimePoint time) { return toReferenceDate(time); }

Json encodeUuid(const Uuid& uuid) { return uuid.uuidString(); }

std::string memberPath(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string elementPath(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

template <class AnyJson>
const AnyJson& requireObject(const AnyJson& value, const std::string& path) {
    if (!value.is_object()) mismatch(value, path, "a dictionary");
    return value;
}

template <class AnyJson>
const AnyJson& requireArray(const AnyJson& value, const std::string& path) {
    if (!value.is_array()) mismatch(value, path, "an array");
    return value;
}

template <class AnyJson>
const AnyJson& member(const AnyJson& object, std::string_view key, const std::string& path) {
    requireObject(object, path);
    auto found = object.find(key);
    if (found == object.end())
        throw DecodingError(DecodingError::Kind::keyNotFound, memberPath(path, key),
                            "No value associated with key \"" + std::string(key) + "\".");
    return *found;
}

template <class AnyJson>
std::string decodeString(const AnyJson& value, const std::string& path) {
    if (!value.is_string()) mismatch(value, path, "a string");
    return value.template get<std::string>();
}

template <class AnyJson>
bool decodeBool(const AnyJson& value, const std::string& path) {
    if (!value.is_boolean()) mismatch(value, path, "a boolean");
    return value.template get<bool>();
}

template <class AnyJson>
std::int64_t decodeInt64(const AnyJson& value, const std::string& path) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.template get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto v = value.template get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) doesNotFit(value, path, "Int64");
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        if (std::trunc(d) != d || !(d >= -0x1.0p63 && d < 0x1.0p63)) doesNotFit(value, path, "Int64");
        return static_cast<std::int64_t>(d);
    }
    mismatch(value, path, "an Int64");
}

template <class AnyJson>
std::uint64_t decodeUInt64(const AnyJson& value, const std::string& path) {
    if (value.is_number_unsigned()) return value.template get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto v = value.template get<std::int64_t>();
        if (v < 0) doesNotFit(value, path, "UInt64");
        return static_cast<std::uint64_t>(v);
    }
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        if (std::trunc(d) != d || !(d >= 0 && d < 0x1.0p64)) doesNotFit(value, path, "UInt64");
        return static_cast<std::uint64_t>(d);
    }
    mismatch(value, path, "a UInt64");
}

template <class AnyJson>
double decodeDouble(const AnyJson& value, const std::string& path) {
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        if (!std::isfinite(d)) doesNotFit(value, path, "Double");
        return d;
    }
    if (value.is_number_unsigned()) return static_cast<double>(value.template get<std::uint64_t>());
    if (value.is_number_integer()) return static_cast<double>(value.template get<std::int64_t>());
    mismatch(value, path, "a Double");
}

template <class AnyJson>
TimePoint decodeDate(const AnyJson& value, const std::string& path) {
    const double seconds = decodeDouble(value, path);
    // Beyond what a nanosecond clock holds (about the years 1678 to 2262).
    const double unixSeconds = seconds + static_cast<double>(referenceDateOffset);
    if (!(unixSeconds > -9'223'372'035.0 && unixSeconds < 9'223'372'035.0))
        throw DecodingError(DecodingError::Kind::dataCorrupted, path, "Date out of the supported range.");
    return fromReferenceDate(seconds);
}

template <class AnyJson>
Uuid decodeUuid(const AnyJson& value, const std::string& path) {
    const std::string text = decodeString(value, path);
    auto uuid = Uuid::parse(text);
    if (!uuid)
        throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                            "Attempted to decode UUID from invalid UUID string.");
    return *uuid;
}

#define SORVEL_FOUNDATION_JSON_READERS(AnyJson)                                                                        \
    template const AnyJson& member(const AnyJson&, std::string_view, const std::string&);                              \
    template const AnyJson& requireObject(const AnyJson&, const std::string&);                                         \
    template const AnyJson& requireArray(const AnyJson&, const std::string&);                                          \
    template std::string decodeString(const AnyJson&, const std::string&);                                             \
    template bool decodeBool(const AnyJson&, const std::string&);                                                      \
    template std::int64_t decodeInt64(const AnyJson&, const std::string&);                                             \
    template std::uint64_t decodeUInt64(const AnyJson&, const std::string&);                                           \
    template double decodeDouble(const AnyJson&, const std::string&);                                                  \
    template TimePoint decodeDate(const AnyJson&, const std::string&);                                                 \
    template Uuid decodeUuid(const AnyJson&, const std::string&);                                                      \
    template void mismatch(const AnyJson&, const std::string&, std::string_view);                                      \
    template void doesNotFit(const AnyJson&, const std::string&, std::string_view);

SORVEL_FOUNDATION_JSON_READERS(Json)
SORVEL_FOUNDATION_JSON_READERS(nlohmann::json)
#undef SORVEL_FOUNDATION_JSON_READERS

}  // namespace sorvel::FoundationJson
