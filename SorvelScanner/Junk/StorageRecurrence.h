// Whether deep-scan storage is expected to come back after it is removed.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace sorvel {

enum class StorageRecurrence { expectedToRebuild, returnsIfReused, notExpectedWithoutReinstall, unknown };

std::string_view rawValue(StorageRecurrence recurrence);  // the case name
std::string_view explanation(StorageRecurrence recurrence);
std::optional<StorageRecurrence> storageRecurrence(std::string_view raw);

void to_json(nlohmann::json& json, StorageRecurrence recurrence);
void from_json(const nlohmann::json& json, StorageRecurrence& recurrence);

}  // namespace sorvel
