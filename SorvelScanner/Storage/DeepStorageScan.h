// The Home screen's full scan: the junk scan's pass over every category, then the storage folders beyond it
// (app data, containers, device backups, tool-managed storage, shared and chosen folders), each object counted
// once, merged into one result in deep mode. It only reads.
#pragma once

#include "SorvelScanner/Applications/ApplicationInventoryResult.h"
#include "SorvelScanner/Junk/DeepScanOptions.h"
#include "SorvelScanner/Junk/JunkScanCallbacks.h"
#include "SorvelScanner/Junk/JunkScanContext.h"
#include "SorvelScanner/Junk/JunkScanResult.h"
#include "platform/FileURL.h"

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::DeepStorageScan {

// Below the home folder, in the order they are considered.
inline constexpr std::array<std::string_view, 35> storageRootFolders = {"Library/Application Support",
                                                                        "Library/Caches",
                                                                        "Library/Containers",
                                                                        "Library/Group Containers",
                                                                        "Library/Developer",
                                                                        "Library/Android",
                                                                        "Library/Parallels",
                                                                        "Parallels",
                                                                        "Documents/Parallels",
                                                                        "Virtual Machines.localized",
                                                                        "Documents/Virtual Machines.localized",
                                                                        ".docker",
                                                                        ".colima",
                                                                        ".lima",
                                                                        ".orbstack",
                                                                        ".local/share/containers",
                                                                        ".config/containers",
                                                                        ".rd",
                                                                        ".ollama",
                                                                        ".lmstudio",
                                                                        ".cache/huggingface",
                                                                        ".android/avd",
                                                                        ".pyenv",
                                                                        ".nvm",
                                                                        ".local/share/uv",
                                                                        ".npm",
                                                                        ".pnpm-store",
                                                                        ".yarn",
                                                                        ".gradle",
                                                                        ".m2/repository",
                                                                        "miniconda3",
                                                                        "anaconda3",
                                                                        ".conda",
                                                                        ".cache/ms-playwright",
                                                                        ".cache/puppeteer"};

inline constexpr std::array<std::string_view, 3> sharedStorageRoots = {"/Library/Application Support",
                                                                       "/Library/Developer", "/Users/Shared"};

// Runs under the context's protected-data gate, or a 5-second gate of its own for exactly this call, whose
// records the result takes in. Roots are measured one after another; none of them can fail the scan: a root
// that cannot be measured is a coverage entry and an issue, never zero bytes. Timing: `stage` discovery and
// measuringJunk with the junk pass's events, `stage` measuringStorage, `measuring` (0, N, 0), one `measuring`
// per accepted root, then one `finishing`. Throws the junk pass's errors and CancellationError, and then returns
// nothing.
JunkScanResult scan(const FileURL& home, const ApplicationInventoryResult& inventory,
                    const std::set<std::string>& runningBundleIDs, const std::vector<std::string>& exclusions,
                    const DeepScanOptions& options, const JunkScanCallbacks& callbacks,
                    const JunkScanContext& context = {});

}  // namespace sorvel::DeepStorageScan
