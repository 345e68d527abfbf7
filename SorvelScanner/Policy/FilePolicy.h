// The review policy's path rules: which places a path lies in, and which places are protected.
#pragma once

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Policy/PersonalLocations.h"
#include "platform/FileURL.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct FilePolicy {
    using NormalizedPath = sorvel::NormalizedPath;
    using PathMatcher = sorvel::PathMatcher;
    using PersonalLocations = sorvel::PersonalLocations;

    static constexpr const auto& personalFolders = sorvel::personalFolders;
    static constexpr const auto& personalDataRoots = sorvel::personalDataRoots;
    static constexpr const auto& photoLibraryExtensions = sorvel::photoLibraryExtensions;

    // The candidate `path` equals `root` or lies beneath it, both normalised (the container comes first).
    static bool contains(std::string_view root, std::string_view path);
    // Why `url` must not be offered for removal from `home`'s point of view, or nothing. Callers asking for
    // many URLs build one PersonalLocations and ask it instead.
    static std::optional<std::string> personalProtectionReason(const FileURL& url, const FileURL& home);
};

}  // namespace sorvel
