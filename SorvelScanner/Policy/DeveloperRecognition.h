// How the developer catalogue answers for one folder offered as developer storage.
#pragma once

#include "platform/FileURL.h"

#include <functional>
#include <optional>

namespace sorvel {

struct DeveloperRecognition {
    bool allowsLinks = false;  // generated output, where links may be removed as links
    bool operator==(const DeveloperRecognition&) const = default;
};

// The catalogue's recognition of `folder` below `home`; a policy without one recognises nothing.
using DeveloperRecognizer =
    std::function<std::optional<DeveloperRecognition>(const FileURL& folder, const FileURL& home)>;

struct RecognizedDeveloperRoot {
    FileURL url;
    bool allowsLinks = false;
    bool operator==(const RecognizedDeveloperRoot&) const = default;
};

}  // namespace sorvel
