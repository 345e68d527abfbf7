// Decoding the deep scan's closed vocabularies from their raw value strings.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::StorageVocabulary {

// The case whose row in `rows` (one row per case, in case order) has `raw` in its `field`; nothing otherwise.
template <class Enum, class Row, size_t N>
std::optional<Enum> caseWithRaw(const std::array<Row, N>& rows, std::string_view Row::*field, std::string_view raw) {
    for (size_t i = 0; i < N; ++i)
        if (rows[i].*field == raw) return static_cast<Enum>(i);
    return std::nullopt;
}

// The case whose raw value the JSON string is; a decoding error for any other value or type.
template <class Enum>
Enum decode(const nlohmann::json& json, std::optional<Enum> (*fromRaw)(std::string_view), const char* what) {
    if (!json.is_string())
        throw nlohmann::json::type_error::create(302, std::string(what) + " must be a string", &json);
    const std::optional<Enum> value = fromRaw(json.get_ref<const std::string&>());
    if (!value) throw nlohmann::json::other_error::create(501, std::string("unknown ") + what, &json);
    return *value;
}

}  // namespace sorvel::StorageVocabulary
