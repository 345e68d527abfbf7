#include "RelocationJSON.h"

#include "platform/DecodingError.h"
#include "platform/FileURLString.h"

#include <cmath>
#include <limits>

namespace sorvel::RelocationJSON {

namespace {

// nlohmann::json keeps object keys sorted by bytes; the ordered form keeps that order for the writer.
FoundationJson::Json ordered(const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        FoundationJson::Json result = FoundationJson::Json::object();
        auto& members = result.get_ref<FoundationJson::Json::object_t&>();
        members.reserve(value.size());
        // Appended directly: the keys are unique and sorted already, so nothing needs a look-up.
        for (const auto& [key, element] : value.items()) members.emplace_back(key, ordered(element));
        return result;
    }
    case Json::value_t::array: {
        FoundationJson::Json result = FoundationJson::Json::array();
        for (const Json& element : value) result.push_back(ordered(element));
        return result;
    }
    case Json::value_t::null: return nullptr;
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: return value.get<std::uint64_t>();
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: return value.get_ref<const std::string&>();
    case Json::value_t::binary:
    case Json::value_t::discarded: break;
    }
    throw EncodingError("Binary data has no JSON form here.");
}

std::string typeName(const Json& value) {
    if (value.is_number()) return "a number";
    if (value.is_string()) return "a string";
    if (value.is_array()) return "an array";
    if (value.is_object()) return "a dictionary";
    if (value.is_boolean()) return "a boolean";
    return "null";
}

[[noreturn]] void mismatch(const Json& value, const std::string& path, std::string_view expected) {
    if (value.is_null())
        throw DecodingError(DecodingError::Kind::valueNotFound, path,
                            "Expected " + std::string(expected) + " value but found null instead.");
    throw DecodingError(DecodingError::Kind::typeMismatch, path,
                        "Expected to decode " + std::string(expected) + " but found " + typeName(value) + " instead.");
}

[[noreturn]] void doesNotFit(const Json& value, const std::string& path, std::string_view type) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, path,
                        "Parsed JSON number <" + value.dump() + "> does not fit in " + std::string(type) + ".");
}

}  // namespace

std::string encode(const Json& value) { return FoundationJson::encode(ordered(value)); }

Json parse(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            std::string("The given data was not valid JSON. ") + error.what());
    }
}

Json encodeURL(const FileURL& url) { return FileURLString::absoluteString(url); }

std::string memberPath(const std::string& path, std::string_view key) { return FoundationJson::memberPath(path, key); }

const Json& requireObject(const Json& value, const std::string& path) {
    if (!value.is_object()) mismatch(value, path, "a dictionary");
    return value;
}

const Json& required(const Json& object, std::string_view key, const std::string& path) {
    requireObject(object, path);
    auto found = object.find(key);
    if (found == object.end())
        throw DecodingError(DecodingError::Kind::keyNotFound, memberPath(path, key),
                            "No value associated with key \"" + std::string(key) + "\".");
    if (found->is_null()) mismatch(*found, memberPath(path, key), "a value");
    return *found;
}

const Json* optional(const Json& object, std::string_view key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string decodeString(const Json& value, const std::string& path) {
    if (!value.is_string()) mismatch(value, path, "a string");
    return value.get<std::string>();
}

bool decodeBool(const Json& value, const std::string& path) {
    if (!value.is_boolean()) mismatch(value, path, "a boolean");
    return value.get<bool>();
}

std::int64_t decodeInt64(const Json& value, const std::string& path) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) doesNotFit(value, path, "Int64");
        return static_cast<std::int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::trunc(d) != d || !(d >= -0x1.0p63 && d < 0x1.0p63)) doesNotFit(value, path, "Int64");
        return static_cast<std::int64_t>(d);
    }
    mismatch(value, path, "an Int64");
}

std::uint64_t decodeUInt64(const Json& value, const std::string& path) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < 0) doesNotFit(value, path, "UInt64");
        return static_cast<std::uint64_t>(v);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::trunc(d) != d || !(d >= 0 && d < 0x1.0p64)) doesNotFit(value, path, "UInt64");
        return static_cast<std::uint64_t>(d);
    }
    mismatch(value, path, "a UInt64");
}

std::uint16_t decodeUInt16(const Json& value, const std::string& path) {
    const std::uint64_t v = decodeUInt64(value, path);
    if (v > std::numeric_limits<std::uint16_t>::max()) doesNotFit(value, path, "UInt16");
    return static_cast<std::uint16_t>(v);
}

TimePoint decodeDate(const Json& value, const std::string& path) {
    if (!value.is_number()) mismatch(value, path, "a Double");
    const double seconds = value.get<double>();
    const double unixSeconds = seconds + static_cast<double>(FoundationJson::referenceDateOffset);
    if (!(unixSeconds > -9'223'372'035.0 && unixSeconds < 9'223'372'035.0))
        throw DecodingError(DecodingError::Kind::dataCorrupted, path, "Date out of the supported range.");
    return FoundationJson::fromReferenceDate(seconds);
}

Uuid decodeUuid(const Json& value, const std::string& path) {
    auto uuid = Uuid::parse(decodeString(value, path));
    if (!uuid)
        throw DecodingError(DecodingError::Kind::dataCorrupted, path, "Attempted to decode UUID from invalid UUID string.");
    return *uuid;
}

FileURL decodeURL(const Json& value, const std::string& path) {
    auto url = FileURLString::parse(decodeString(value, path));
    if (!url) throw DecodingError(DecodingError::Kind::dataCorrupted, path, "Invalid URL string.");
    return *url;
}

}  // namespace sorvel::RelocationJSON
