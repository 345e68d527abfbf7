// What kind of storage a deep-scan finding is.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace sorvel {

enum class StorageAssetKind {
    cache,
    applicationData,
    virtualMachine,
    containerStorage,
    runtime,
    model,
    backup,
    generatedMedia,
    installer,
    unknown
};

std::string_view rawValue(StorageAssetKind kind);  // the case name
std::string_view title(StorageAssetKind kind);
std::optional<StorageAssetKind> storageAssetKind(std::string_view raw);

void to_json(nlohmann::json& json, StorageAssetKind kind);
void from_json(const nlohmann::json& json, StorageAssetKind& kind);

}  // namespace sorvel
