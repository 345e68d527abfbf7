// The tool that manages a deep-scan finding, with the link to that tool's own instructions.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace sorvel {

enum class StorageHandoff {
    adobe,
    photoshop,
    docker,
    parallels,
    vmware,
    utm,
    colima,
    orbstack,
    podman,
    rancher,
    xcode,
    android,
    huggingFace,
    ollama,
    lmStudio,
    finalCut,
    backups,
    homebrew,
    packageManager
};

std::string_view rawValue(StorageHandoff handoff);  // the case name
std::string_view title(StorageHandoff handoff);  // the link's label
std::string_view url(StorageHandoff handoff);  // the vendor's help page, https
std::optional<StorageHandoff> storageHandoff(std::string_view raw);

void to_json(nlohmann::json& json, StorageHandoff handoff);
void from_json(const nlohmann::json& json, StorageHandoff& handoff);

}  // namespace sorvel
