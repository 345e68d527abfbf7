// Decoding the deep scan's closed vocabularies from their raw value strings.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::StorageVocabulary {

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
