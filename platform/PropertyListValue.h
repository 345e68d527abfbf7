// One property-list value (the Foundation plist types) and its XML and binary forms.
#pragma once

#include "FileURL.h"

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvel {

// A point in time as property lists store it: seconds since 2001-01-01 00:00:00 UTC.
struct PropertyListDate {
    double secondsSinceReferenceDate = 0;

    bool operator==(const PropertyListDate&) const = default;
    auto operator<=>(const PropertyListDate&) const = default;
};

class PropertyListValue {
public:
    enum class Type { boolean, integer, real, string, date, data, array, dictionary };
    enum class Format { xml, binary };

    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PropertyListValue>;
    using Dictionary = std::map<std::string, PropertyListValue, std::less<>>;
    using Storage = std::variant<bool, std::int64_t, double, std::string, PropertyListDate, Data, Array, Dictionary>;

    // An empty dictionary, the usual root of a property list.
    PropertyListValue();
    PropertyListValue(bool value);
    // Every integer type is stored as signed 64-bit; unsigned values above its range wrap.
    template <std::integral T>
    requires(!std::same_as<T, bool>) PropertyListValue(T value) : storage_(static_cast<std::int64_t>(value)) {}
    PropertyListValue(double value);
    PropertyListValue(std::string value);
    PropertyListValue(std::string_view value);
    PropertyListValue(const char* value);
    PropertyListValue(PropertyListDate value);
    PropertyListValue(Data value);
    PropertyListValue(Array value);
    PropertyListValue(Dictionary value);

    Type type() const;
    const Storage& storage() const { return storage_; }

    // The value when it has that exact type, else nothing (no conversions).
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> integerValue() const;
    std::optional<double> realValue() const;
    std::optional<PropertyListDate> dateValue() const;
    const std::string* stringValue() const;
    const Data* dataValue() const;
    const Array* arrayValue() const;
    Array* arrayValue();
    const Dictionary* dictionaryValue() const;
    Dictionary* dictionaryValue();

    // XML or binary, told apart by the content; nothing when the bytes are not a property list or go beyond
    // the bounds of PropertyListPreflight (nesting, expansion, keys holding NUL).
    static std::optional<PropertyListValue> parse(std::string_view bytes);
    std::string serialized(Format format) const;

    // Reads a regular file without following links, at most maxBytes; nothing when it is missing,
    // not a regular file, too large or not a property list.
    static std::optional<PropertyListValue> readFile(const FileURL& file, std::size_t maxBytes = 16u << 20);

    bool operator==(const PropertyListValue&) const;

private:
    Storage storage_;
};

}  // namespace sorvel
