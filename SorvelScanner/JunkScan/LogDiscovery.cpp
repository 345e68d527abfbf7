/*
 * Finds log files below a folder and hands the recognised ones to the known-location walk, which
 * records them as targets. The tree walk goes down folder by folder, carrying along the owners
 * found in folder names and the identity checks each listing has already made. A regular file with
 * an unlisted extension becomes an unsupported coverage entry, and a folder that lies too deep a
 * partial one.
 */
#include "LogDiscovery.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

#include <array>
#include <string_view>

namespace sorvel {

namespace {

constexpr int logDepthLimit = 15;
constexpr std::array<std::string_view, 8> logExtensions = {"log",   "_log", "its",  "ips",
                                                           "crash", "spin", "diag", "dpsub"};
constexpr const char* unrecognizedText = "Unrecognized file in a log directory was preserved.";
constexpr const char* logDepthText = "Log discovery reached its directory-depth limit.";

bool isRecognizedLog(const FileURL& url) {
    // The usual name: its extension read where it lies and lowered byte by byte, as ASCII lowers.
    std::string_view name = url.path;
    while (name.size() > 1 && name.ends_with('/')) name.remove_suffix(1);
    name = name.substr(name.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    // Names such as .log, README or one ending in a dot go on to the general reading below, as do
    // non-ASCII names and those over 64 bytes. The length bound also keeps the extension within
    // the buffer.
    if (dot != std::string_view::npos && dot != 0 && dot + 1 < name.size() && name.size() <= 64 &&
        UnicodeText::isASCII(name)) {
        char lowered[64];
        const std::string_view extension = name.substr(dot + 1);
        for (size_t i = 0; i < extension.size(); ++i)
            lowered[i] =
                extension[i] >= 'A' && extension[i] <= 'Z' ? static_cast<char>(extension[i] - 'A' + 'a') : extension[i];
        const std::string_view folded(lowered, extension.size());
        for (std::string_view known : logExtensions)
            if (folded == known) return true;
        return false;
    }
    const std::string extension = UnicodeText::lowercased(url.pathExtension());
    for (std::string_view known : logExtensions)
        if (extension == known) return true;
    return false;
}

}  // namespace

void discoverLogTree(KnownLocationWalk& walk, const FileURL& url, const std::set<std::string>& owners, int depth,
                     const FileIdentity* checked, const JunkDiscoveryRun::ReadAhead* again) {
    JunkDiscoveryRun& run = walk.run();
    std::string key = JunkDiscoveryPaths::key(url);
    if (run.holdsTargetAt(key)) return;
    const std::optional<FileIdentity> identity = checked ? std::optional(*checked) : run.discoveryIdentity(url, false);
    if (!identity) return;
    std::set<std::string> inherited = owners;
    // Owners add up on the way down: com.example.tool/a/b/deep.LOG still gets the identifier found
    // in the name of its top folder.
    const std::set<std::string> byName = run.ownersByName(url.lastPathComponent());
    inherited.insert(byName.begin(), byName.end());

    if (identity->isRegular()) {
        // The first check may date from the parent's listing, so the file is observed once more
        // before it is recorded; `again` carries that read if it was made ahead. A file that has
        // gone or is no longer regular is dropped without a target.
        const std::optional<FileIdentity> reread = run.discoveryIdentity(url, false, nullptr, again);
        if (!reread || !reread->isRegular()) return;
        if (isRecognizedLog(url))
            walk.discoverAroundKnownLocations(std::move(key), url, JunkCategory::user, inherited, std::nullopt, false,
                                              0, &*reread);
        else
            run.coverage().emplace_back(url, CoverageState::unsupported, unrecognizedText);
        return;
    }
    // The limit holds for folders only: a file directly inside a folder at depth 15 is still
    // handled.
    if (depth > logDepthLimit) {
        run.coverage().emplace_back(url, CoverageState::partial, logDepthText);
        return;
    }
    std::vector<FileIdentity> identities;
    std::vector<JunkDiscoveryRun::ReadAhead> rereads;
    const std::vector<FileURL> entries = run.discoveryChildren(url, false, &identities, &rereads);
    // The three vectors run in parallel: index i is the same location in each, so the child need
    // not repeat the listing's check.
    for (size_t i = 0; i < entries.size(); ++i)
        discoverLogTree(walk, entries[i], inherited, depth + 1, &identities[i], &rereads[i]);
}

void discoverLogFile(KnownLocationWalk& walk, const FileURL& url, JunkCategory category,
                     const std::set<std::string>& owners) {
    JunkDiscoveryRun& run = walk.run();
    const std::optional<FileIdentity> identity = run.discoveryIdentity(url, false);
    if (!identity || !identity->isRegular()) return;
    if (isRecognizedLog(url))
        walk.discoverAroundKnownLocations(url, category, owners, std::nullopt, false, 0, &*identity);
    else
        run.coverage().emplace_back(url, CoverageState::unsupported, unrecognizedText);
}

}  // namespace sorvel
