#include "RelocationJSON.h"

#include "platform/DecodingError.h"
#include "platform/FileURLString.h"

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

const Json& required(const Json& object, std::string_view key, const std::string& path) {
    const Json& found = FoundationJson::member(object, key, path);
    if (found.is_null()) FoundationJson::mismatch(found, memberPath(path, key), "a value");
    return found;
}

const Json* optional(const Json& object, std::string_view key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::uint16_t decodeUInt16(const Json& value, const std::string& path) {
    const std::uint64_t v = decodeUInt64(value, path);
    if (v > std::numeric_limits<std::uint16_t>::max()) FoundationJson::doesNotFit(value, path, "UInt16");
    return static_cast<std::uint16_t>(v);
}

FileURL decodeURL(const Json& value, const std::string& path) {
    auto url = FileURLString::parse(decodeString(value, path));
    if (!url) throw DecodingError(DecodingError::Kind::dataCorrupted, path, "Invalid URL string.");
    return *url;
}

}  // namespace sorvel::RelocationJSON
