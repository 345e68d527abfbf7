// One build-output or dependency folder the project walk found, with the rule that matched it.
#pragma once

#include "SorvelScanner/DeveloperCatalog/DeveloperArtifactRule.h"
#include "platform/FileURL.h"

namespace sorvel {

struct DeveloperArtifactHit {
    FileURL url;
    DeveloperArtifactRule rule;  // the first rule that matched
    FileURL projectURL;  // the folder it was found in when that lies in no project

    bool operator==(const DeveloperArtifactHit&) const = default;
};

}  // namespace sorvel
