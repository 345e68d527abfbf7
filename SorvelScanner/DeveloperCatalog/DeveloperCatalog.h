// The constant catalogue of developer storage: tool locations in the home folder, project artifact rules,
// the process groups they share, and the lookups run against them. Built once, read-only, thread-safe.
#pragma once

#include "DeveloperArtifactRule.h"
#include "DeveloperLocationRule.h"
#include "SorvelScanner/Policy/DeveloperRecognition.h"
#include "platform/FileURL.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::DeveloperCatalog {

// Process groups shared by several location rules (and by the tool commands: goProcesses).
inline constexpr std::array<std::string_view, 4> xcodeProcesses = {"xcodebuild", "swift", "swift-frontend",
                                                                   "SourceKitService"};
inline constexpr std::array<std::string_view, 1> xcodeBundleIDs = {"com.apple.dt.Xcode"};
inline constexpr std::array<std::string_view, 2> simulatorProcesses = {"launchd_sim", "simctl"};
inline constexpr std::array<std::string_view, 6> nodeProcesses = {"node", "npm", "npx", "pnpm", "yarn", "corepack"};
inline constexpr std::array<std::string_view, 5> pythonProcesses = {"python", "python3", "pip", "pip3", "uv"};
inline constexpr std::array<std::string_view, 4> rubyProcesses = {"ruby", "gem", "bundle", "pod"};
inline constexpr std::array<std::string_view, 2> gradleProcesses = {"gradle", "java"};
inline constexpr std::array<std::string_view, 4> rustProcesses = {"cargo", "rustc", "rustdoc", "rust-analyzer"};
inline constexpr std::array<std::string_view, 5> goProcesses = {"go", "gopls", "compile", "link", "cgo"};
inline constexpr std::array<std::string_view, 3> flutterProcesses = {"dart", "flutter", "dartaotruntime"};
inline constexpr std::array<std::string_view, 14> jetbrainsProcesses = {
    "idea",     "pycharm",  "webstorm",  "goland",    "clion",   "rider",  "phpstorm",
    "rubymine", "datagrip", "rustrover", "dataspell", "appcode", "studio", "fleet"};

// The Cache Directory Tagging signature: the first 43 bytes of a valid CACHEDIR.TAG.
inline constexpr std::string_view cacheDirectorySignature = "Signature: 8a477f597d28d172789f06886806bc55";

// The 113 location rules: the 83 fixed ones, then the 30 generated editor rules. Lookups take the first match.
const std::vector<DeveloperLocationRule>& locations();
// The 34 project artifact rules, in matching order.
const std::vector<DeveloperArtifactRule>& artifacts();

// The first non-managed rule whose location `folder` is (or, for an expanding rule, a direct child of).
// Paths compare in their NFC form with case kept; the disk is not touched.
std::optional<DeveloperLocationRule> locationRule(const FileURL& folder, const FileURL& home);

// The executable names that must not run while `selection` is cleaned: the processes of every rule whose
// folder is the selection, holds it or lies inside it.
std::set<std::string> requiredProcesses(const FileURL& selection, const FileURL& home);

// The artifact rules that `folder` matches, in table order. `siblingNames` are the names in the folder's
// parent when the caller already listed it; without them the disk is asked, never following a link.
std::vector<DeveloperArtifactRule>
artifactRules(const FileURL& folder, const std::optional<std::set<std::string>>& siblingNames = std::nullopt);

// `folder` holds a regular CACHEDIR.TAG file (not a link) that begins with the signature.
bool hasCacheDirectoryTag(const FileURL& folder);

// Recognised developer output; `allowsLinks` says that a tool generates it by itself. The review policy's own
// record, so that `recognition` plugs into FilePolicy::setDeveloperRecognizer as it is.
using Recognition = DeveloperRecognition;

// Whether `url` is a folder (not a link) that is a non-managed catalogue location or a project artifact.
// "/" and the home folder are never recognised. Never throws: disk errors mean "not recognised".
std::optional<Recognition> recognition(const FileURL& url, const FileURL& home);
bool isRecognizedGeneratedOutput(const FileURL& url, const FileURL& home);

}  // namespace sorvel::DeveloperCatalog
