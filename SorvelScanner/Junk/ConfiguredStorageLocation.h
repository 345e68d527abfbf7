// A storage folder a tool was pointed at through an environment variable, and the tool that owns it.
#pragma once

#include "StorageHandoff.h"
#include "platform/FileURL.h"

#include <map>
#include <string>
#include <vector>

namespace sorvel {

struct ConfiguredStorageLocation {
    FileURL url;
    std::string owner;  // "Hugging Face", "Ollama" or "Android tools"
    std::string source;  // the variable that declared it, such as HF_HOME
    StorageHandoff handoff = StorageHandoff::huggingFace;

    // The variable's name followed by the folder's path, with no separator.
    std::string id() const { return source + url.path; }

    bool operator==(const ConfiguredStorageLocation&) const = default;
};

namespace StorageConfiguration {

// The storage folders the tools' variables in `environment` declare, in a fixed order; refused values are
// skipped silently. Reads nothing from the disk.
std::vector<ConfiguredStorageLocation> discover(const FileURL& home,
                                                const std::map<std::string, std::string>& environment);

}  // namespace StorageConfiguration

}  // namespace sorvel
