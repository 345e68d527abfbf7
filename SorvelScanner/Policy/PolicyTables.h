// The fixed names, roots and fragments the review policy refuses, exactly as the rules list them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

namespace sorvel {

template <size_t N>
bool inTable(const std::array<std::string_view, N>& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

// Refused with everything inside them.
inline constexpr std::array<std::string_view, 11> protectedRoots = {
    "/System",         "/bin",     "/sbin", "/usr",         "/opt", "/etc", "/private/etc",
    "/private/var/vm", "/Library", "/dev",  "/Users/Shared"};

// The same for this platform's system folders. "/run" spares the removable drives under "/run/media";
// every top-level folder whose name begins with "lib" is refused as well.
inline constexpr std::array<std::string_view, 8> platformProtectedRoots = {"/boot", "/proc", "/sys", "/run",
                                                                           "/var",  "/root", "/srv", "/snap"};
inline constexpr std::string_view removableMediaRoot = "/run/media";

// Refused themselves only: the folders that hold every user's home or every mounted drive.
inline constexpr std::array<std::string_view, 7> mountParents = {"/Users", "/Applications", "/Volumes",  "/home",
                                                                 "/media", "/mnt",          "/run/media"};

inline constexpr std::array<std::string_view, 12> protectedNames = {
    "Group Containers",        "Containers",      "Mobile Documents", "CloudStorage", ".Trash",     ".Trashes",
    ".DocumentRevisions-V100", ".Spotlight-V100", ".fseventsd",       "pyvenv.cfg",   "Docker.raw", "Docker.qcow2"};
// Names looked up by view, each found by one hash rather than a walk of comparisons: the policy asks for every
// component of every path it checks.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// The protected names lower-cased, built once: a quick first test before the case-insensitive one.
const NameSet& lowercasedProtectedNames();
// A volume's own trash folder here is ".Trash-<uid>".
inline constexpr std::string_view volumeTrashPrefix = ".trash-";

inline constexpr std::array<std::string_view, 8> sharedStorageFragments = {
    "/library/application support/adobe",
    "/library/application support/quenlow",
    "/library/application support/sorvel",
    "/library/application support/mobilesync/backup",
    "/library/developer/coresimulator",
    "/library/android",
    "/.cache/huggingface",
    "/.local/share/containers"};

inline constexpr std::array<std::string_view, 21> managedRuntimeNames = {
    ".venv",   "venv",   ".pyenv",    ".nvm",      ".conda",   "miniconda3",        "anaconda3",
    ".ollama", ".codex", ".claude",   "worktrees", "Docker",   "com.docker.docker", "Parallels",
    ".colima", ".lima",  ".orbstack", ".lmstudio", ".android", "rancher-desktop",   "OrbStack"};
const NameSet& lowercasedManagedRuntimeNames();

// Compared with a lower-cased extension.
inline constexpr std::array<std::string_view, 11> virtualMachineExtensions = {
    "pvm", "vmwarevm", "utm", "vdi", "qcow2", "vmdk", "sparsebundle", "sparseimage", "hdd", "vhdx", "fcpbundle"};

// Lower-cased name infixes of originals a move to an external drive kept here (current, then former name).
inline constexpr std::array<std::string_view, 2> relocationBackupMarkers = {".sorvel-backup-", ".quenlow-backup-"};
// Every relocation backup marker holds this: a path without it holds none of them.
inline constexpr std::string_view backupMarkerCore = "-backup-";
static_assert(std::all_of(relocationBackupMarkers.begin(), relocationBackupMarkers.end(),
                          [](std::string_view marker) { return marker.find(backupMarkerCore) != marker.npos; }));

// Places whose presence at or inside a root forbids the per-entry shortcut, the home path besides.
inline constexpr std::array<std::string_view, 12> shortcutForbiddenPlaces = {
    "/System",         "/bin",     "/sbin", "/usr",     "/opt",         "/etc", "/private/etc",
    "/private/var/vm", "/Library", "/dev",  "/Volumes", "/Users/Shared"};
inline constexpr std::array<std::string_view, 15> platformShortcutForbiddenPlaces = {
    "/boot", "/proc",  "/sys",   "/run",    "/var",  "/root",  "/srv", "/snap",
    "/lib",  "/lib32", "/lib64", "/libx32", "/home", "/media", "/mnt"};

// The freedesktop home trash, below the home.
inline constexpr std::string_view homeTrashPath = ".local/share/Trash";

// The four Safari container caches, below the home.
inline constexpr std::array<std::string_view, 4> containerCachePaths = {
    "Library/Containers/com.apple.Safari/Data/Library/Caches/WebKit/NetworkCache",
    "Library/Containers/com.apple.Safari/Data/Library/Caches/com.apple.Safari/WebKitCache",
    "Library/Containers/com.apple.SafariTechnologyPreview/Data/Library/Caches/WebKit/NetworkCache",
    "Library/Containers/com.apple.SafariTechnologyPreview/Data/Library/Caches/com.apple.SafariTechnologyPreview/"
    "WebKitCache"};

// UF_IMMUTABLE | UF_APPEND | SF_IMMUTABLE | SF_APPEND | SF_RESTRICTED | SF_DATALESS, and with UF_COMPRESSED.
inline constexpr uint32_t prohibitedFlags = 0x400E0006;
inline constexpr uint32_t prohibitedFlagsOutsideTrust = 0x400E0026;

}  // namespace sorvel
