// The bounded walk of the user's code folders for projects and their build output, dependencies and Python
// environments. Synchronous, on the caller's thread; shares nothing.
#pragma once

// One depth-first walk per root over real folders only: no link is followed, no other device or mount is
// entered, and a root stops after `folderLimit` folders. What could not be read, changed while read or was cut
// short shows in the root's coverage entry; the walk fails only with CancellationError.

#include "DeveloperArtifactHit.h"
#include "DeveloperProject.h"
#include "DeveloperScanProgress.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"
#include "platform/FileURL.h"

#include <array>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class ProtectedDataGate;

namespace DeveloperProjectScanner {

// Folder names never entered (exact, case kept).
inline constexpr std::array<std::string_view, 8> skippedFolderNames = {
    "Library",      "Applications",    "Pictures", "Music", "Movies", "Photos Library.photoslibrary",
    "node_modules", "bower_components"};
// Folders that are Python virtual environments when they hold "pyvenv.cfg".
inline constexpr std::array<std::string_view, 4> environmentFolderNames = {"venv", ".venv", "env", "virtualenv"};
// Lower-case extensions of folders never entered.
inline constexpr std::array<std::string_view, 6> skippedFolderExtensions = {"xcodeproj",  "xcworkspace", "xcarchive",
                                                                            "playground", "xcassets",    "docc"};
inline constexpr int folderLimit = 80000;
inline constexpr int maximumDepth = 8;  // below a root, outside projects
inline constexpr int maximumProjectDepth = 5;  // below a project folder
inline constexpr int progressInterval = 200;

struct Environment {
    FileURL url;
    FileURL projectURL;  // the folder it was found in when that lies in no project

    bool operator==(const Environment&) const = default;
};

struct Result {
    std::vector<DeveloperProject> projects;  // those holding something found, by path
    std::vector<DeveloperArtifactHit> artifacts;  // in the order found
    std::vector<Environment> environments;  // in the order found
    std::vector<ScanCoverage> coverage;  // one entry per searched root, in root order
    int foldersSearched = 0;
};

// The roots the walk searches: duplicates and roots inside another root left out, order kept. Of two roots
// that differ only in Unicode composition the first stays; roots that differ in letter case are two roots.
std::vector<FileURL> normalizedRoots(const std::vector<FileURL>& roots);

// Folder reads go through `gate` (none: directly). `limit` is the folders per root; tests lower it.
Result scan(const std::vector<FileURL>& roots, const std::vector<std::string>& exclusions,
            const std::function<void(const DeveloperScanProgress&)>& progress, ProtectedDataGate* gate = nullptr,
            std::stop_token stop = {}, int limit = folderLimit);

}  // namespace DeveloperProjectScanner

}  // namespace sorvel
