// One rule that recognises build output or installed dependencies inside a project folder.
#pragma once

#include "DeveloperEcosystem.h"
#include "DeveloperStorageKind.h"

#include <string>
#include <vector>

namespace sorvel {

struct DeveloperArtifactRule {
    std::string name;  // the folder name, or with `prefix` its required beginning
    bool prefix = false;  // the name must begin with `name` and be longer
    DeveloperEcosystem ecosystem = DeveloperEcosystem::node;
    DeveloperStorageKind kind = DeveloperStorageKind::buildOutput;
    std::string title;
    std::string consequence;
    std::string restore;
    std::vector<std::string> markers;  // a sibling with one of these names confirms the match
    std::vector<std::string> markerSuffixes;  // a sibling whose name ends with one of these (and is longer)
    bool acceptsCacheTag = false;  // a valid CACHEDIR.TAG inside confirms the match

    bool operator==(const DeveloperArtifactRule&) const = default;
};

}  // namespace sorvel
