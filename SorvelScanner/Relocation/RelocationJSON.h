// Strict reads and the one canonical writer of the relocation records' JSON form (sorted keys, compact,
// escaped slashes). Reads work on nlohmann::json, whose sorted objects keep parsing of large inventories fast.
#pragma once

#include "platform/FileURL.h"
#include "platform/FoundationJson.h"
#include "platform/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::RelocationJSON {

using Json = nlohmann::json;
using TimePoint = FoundationJson::TimePoint;

// The text of `value`: keys in ascending byte order in every object, Foundation's number and string forms.
std::string encode(const Json& value);
// Parses JSON text; DecodingError (dataCorrupted) when it is not JSON.
Json parse(std::string_view text);

Json encodeURL(const FileURL& url);

// Reads in the manner of Foundation's decoder; every failure is a DecodingError naming the value's path.
using FoundationJson::decodeBool;
using FoundationJson::decodeDate;
using FoundationJson::decodeInt64;
using FoundationJson::decodeString;
using FoundationJson::decodeUInt64;
using FoundationJson::decodeUuid;
using FoundationJson::requireObject;
// A key that must be present and not null.
const Json& required(const Json& object, std::string_view key, const std::string& path);
// A key that may be missing; null reads as missing.
const Json* optional(const Json& object, std::string_view key);

std::uint16_t decodeUInt16(const Json& value, const std::string& path);
FileURL decodeURL(const Json& value, const std::string& path);

// A text that must be one of an enumeration's values.
template <class Parse>
auto decodeEnumeration(const Json& value, const std::string& path, Parse parse) {
    auto parsed = parse(decodeString(value, path));
    if (!parsed) throw DecodingError(DecodingError::Kind::dataCorrupted, path, "Cannot initialize from invalid value.");
    return *parsed;
}

std::string memberPath(const std::string& path, std::string_view key);

}  // namespace sorvel::RelocationJSON
