/*
 * Turns property-list bytes into a PropertyListValue tree and back, with libplist doing the actual
 * reading and writing. Parsing checks the size, runs PropertyListPreflight, lets libplist build
 * its nodes and then copies them into values, so nothing returned refers to libplist memory.
 * Serializing goes the other way: a node tree is built from the value, written to a libplist
 * buffer and copied into a string. Both directions recurse over the tree, and a single node that
 * cannot be converted while parsing fails the whole parse.
 */
#include "PropertyListValue.h"

#include "FileContents.h"
#include "FileError.h"
#include "PropertyListPreflight.h"

#include <plist/plist.h>

#include <cmath>
#include <limits>
#include <memory>

namespace sorvel {

namespace {

// plist_t is a void pointer, hence the unique_ptr of void. Freeing a root frees its children too,
// so only roots may be held this way.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// The caller owns the returned node. Appending to an array or setting a dictionary entry hands the
// child over to its parent, so the recursion frees nothing itself and serialized() holds just the
// root.
plist_t toPlist(const PropertyListValue& value) {
    return std::visit(
        [](const auto& v) -> plist_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return plist_new_bool(v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return plist_new_uint(static_cast<std::uint64_t>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                return plist_new_real(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return plist_new_string(v.c_str());
            } else if constexpr (std::is_same_v<T, PropertyListDate>) {
                // libplist keeps whole seconds in 32 bits and microseconds beside them.
                double s = v.secondsSinceReferenceDate;
                // NaN would slip past both range checks below and reach the integer casts, which
                // are undefined for it. Infinities also become 0, the reference date, rather than
                // an end of the range.
                if (!std::isfinite(s)) s = 0;
                // Rounding down keeps the microseconds from being negative: -1.25 becomes second
                // -2 plus 750000 microseconds.
                double whole = std::floor(s);
                double lo = std::numeric_limits<std::int32_t>::min();
                double hi = std::numeric_limits<std::int32_t>::max();
                // Clamped before the casts, since converting a double outside the 32-bit range is
                // undefined.
                if (whole < lo) return plist_new_date(std::numeric_limits<std::int32_t>::min(), 0);
                if (whole > hi) return plist_new_date(std::numeric_limits<std::int32_t>::max(), 0);
                auto usec = static_cast<std::int32_t>(std::llround((s - whole) * 1e6));
                auto sec = static_cast<std::int32_t>(whole);
                // Rounding can fill up a whole second: 4.9999997 gives 4 and 1000000, which is
                // carried over to 5 and 0. At the largest second there is no room to carry, so the
                // fraction stops at 999999.
                if (usec >= 1000000 && sec < std::numeric_limits<std::int32_t>::max()) {
                    usec -= 1000000;
                    ++sec;
                } else if (usec >= 1000000) {
                    usec = 999999;
                }
                return plist_new_date(sec, usec);
            } else if constexpr (std::is_same_v<T, PropertyListValue::Data>) {
                return plist_new_data(reinterpret_cast<const char*>(v.data()), v.size());
            } else if constexpr (std::is_same_v<T, PropertyListValue::Array>) {
                plist_t array = plist_new_array();
                for (const auto& item : v) plist_array_append_item(array, toPlist(item));
                return array;
            } else {
                plist_t dict = plist_new_dict();
                for (const auto& [key, item] : v) plist_dict_set_item(dict, key.c_str(), toPlist(item));
                return dict;
            }
        },
        value.storage());
}

// Copies a node and everything below it; the nodes stay with their tree. A null node gives
// nothing, which is also how a failed libplist parse surfaces. The root counts as depth 0, so a
// node at depth 512 is still read and one at 513 fails the whole result.
std::optional<PropertyListValue> fromPlist(plist_t node, int depth) {
    if (!node || depth > PropertyListPreflight::maxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PropertyListValue(b != 0);
    }
    case PLIST_UINT: {
        std::uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return PropertyListValue(static_cast<std::int64_t>(u));
    }
    // Storage has no alternative for a UID, so it becomes a plain integer and would be written
    // back as one.
    case PLIST_UID: {
        std::uint64_t u = 0;
        plist_get_uid_val(node, &u);
        return PropertyListValue(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PropertyListValue(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // Built from the reported length rather than up to the first NUL.
        return PropertyListValue(text ? std::string(text, length) : std::string());
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist truncates toward zero and hands back the fraction's magnitude.
        double fraction = static_cast<double>(usec) / 1e6;
        return PropertyListValue(PropertyListDate{static_cast<double>(sec) + (sec < 0 ? -fraction : fraction)});
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* first = reinterpret_cast<const std::uint8_t*>(bytes);
        // The null check keeps pointer arithmetic off a null pointer; a node without bytes gives
        // empty data.
        return PropertyListValue(bytes ? PropertyListValue::Data(first, first + length) : PropertyListValue::Data());
    }
    case PLIST_ARRAY: {
        PropertyListValue::Array array;
        std::uint32_t n = plist_array_get_size(node);
        array.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            auto item = fromPlist(plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            array.push_back(std::move(*item));
        }
        return PropertyListValue(std::move(array));
    }
    case PLIST_DICT: {
        PropertyListValue::Dictionary dict;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        if (!it) return PropertyListValue(std::move(dict));
        // The iterator is a plain allocation that the caller frees; the owner here also covers the
        // early return when an entry fails.
        std::unique_ptr<void, decltype(&std::free)> iter(it, &std::free);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // A null item marks the end of the dictionary.
            if (!item) {
                std::free(key);
                break;
            }
            std::string keyText = key ? key : "";
            // Each step hands back its own copy of the key, freed before the recursion so that a
            // failing entry does not leak it.
            std::free(key);
            auto value = fromPlist(item, depth + 1);
            if (!value) return std::nullopt;
            // If a key comes twice, the later entry wins.
            dict.insert_or_assign(std::move(keyText), std::move(*value));
        }
        return PropertyListValue(std::move(dict));
    }
    default: return std::nullopt;
    }
}

}  // namespace

PropertyListValue::PropertyListValue() : storage_(Dictionary{}) {}
PropertyListValue::PropertyListValue(bool value) : storage_(value) {}
PropertyListValue::PropertyListValue(double value) : storage_(value) {}
PropertyListValue::PropertyListValue(std::string value) : storage_(std::move(value)) {}
PropertyListValue::PropertyListValue(std::string_view value) : storage_(std::string(value)) {}
// Without this overload a string literal would convert to bool, which ranks ahead of the string
// classes. Null becomes an empty string.
PropertyListValue::PropertyListValue(const char* value) : storage_(std::string(value ? value : "")) {}
PropertyListValue::PropertyListValue(PropertyListDate value) : storage_(value) {}
PropertyListValue::PropertyListValue(Data value) : storage_(std::move(value)) {}
PropertyListValue::PropertyListValue(Array value) : storage_(std::move(value)) {}
PropertyListValue::PropertyListValue(Dictionary value) : storage_(std::move(value)) {}

// Relies on Type listing its names in the same order as the alternatives of Storage; change both
// together.
PropertyListValue::Type PropertyListValue::type() const { return static_cast<Type>(storage_.index()); }

std::optional<bool> PropertyListValue::boolValue() const {
    if (auto p = std::get_if<bool>(&storage_)) return *p;
    return std::nullopt;
}
std::optional<std::int64_t> PropertyListValue::integerValue() const {
    if (auto p = std::get_if<std::int64_t>(&storage_)) return *p;
    return std::nullopt;
}
std::optional<double> PropertyListValue::realValue() const {
    if (auto p = std::get_if<double>(&storage_)) return *p;
    return std::nullopt;
}
std::optional<PropertyListDate> PropertyListValue::dateValue() const {
    if (auto p = std::get_if<PropertyListDate>(&storage_)) return *p;
    return std::nullopt;
}
// The pointers from here on refer into this value, so assigning another value to it can leave them
// dangling.
const std::string* PropertyListValue::stringValue() const { return std::get_if<std::string>(&storage_); }
const PropertyListValue::Data* PropertyListValue::dataValue() const { return std::get_if<Data>(&storage_); }
const PropertyListValue::Array* PropertyListValue::arrayValue() const { return std::get_if<Array>(&storage_); }
PropertyListValue::Array* PropertyListValue::arrayValue() { return std::get_if<Array>(&storage_); }
const PropertyListValue::Dictionary* PropertyListValue::dictionaryValue() const {
    return std::get_if<Dictionary>(&storage_);
}
PropertyListValue::Dictionary* PropertyListValue::dictionaryValue() { return std::get_if<Dictionary>(&storage_); }

// Alternatives must match as well as contents: integer 1 and real 1.0 differ.
bool PropertyListValue::operator==(const PropertyListValue& other) const { return storage_ == other.storage_; }

std::optional<PropertyListValue> PropertyListValue::parse(std::string_view bytes) {
    // libplist takes the length as 32 bits, so a larger input would be cut by the cast below.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    if (!PropertyListPreflight::acceptable(bytes)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // Frees the nodes once fromPlist has copied them.
    PlistPtr owner(root);
    return fromPlist(root, 0);
}

// Gives an empty string when libplist produces no buffer. The buffer is copied by length, as
// binary output contains NUL bytes, and released with the function matching its writer.
std::string PropertyListValue::serialized(Format format) const {
    PlistPtr root(toPlist(*this));
    char* out = nullptr;
    std::uint32_t length = 0;
    std::string result;
    if (format == Format::xml) {
        plist_to_xml(root.get(), &out, &length);
        if (out) result.assign(out, length);
        plist_to_xml_free(out);
    } else {
        plist_to_bin(root.get(), &out, &length);
        if (out) result.assign(out, length);
        plist_to_bin_free(out);
    }
    return result;
}

std::optional<PropertyListValue> PropertyListValue::readFile(const FileURL& file, std::size_t maxBytes) {
    try {
        auto bytes = FileContents::readIfPresent(file, maxBytes);
        if (!bytes) return std::nullopt;
        return parse(*bytes);
    } catch (const FileError&) {
        // A file error looks the same to the caller as a missing file or a malformed list; other
        // exceptions pass through.
        return std::nullopt;
    }
}

}  // namespace sorvel
