#include "FilePolicy.h"

#include "BundleInfo.h"
#include "DescendantShortcut.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"
#include "PolicyTables.h"
#include "ProtectedApplicationFailure.h"
#include "ReviewFailure.h"
#include "SorvelScanner/Policy/CacheLocationPolicy.h"

#include <sys/stat.h>

#include <array>
#include <algorithm>
#include <set>

namespace sorvel {

namespace {

using UnicodeText::lowercased;

const char* const protectedText = "Protected system, shared, or home location.";
const char* const unsupportedText = "Protected filesystem flags or an unsupported file type prevent removal.";
const char* const managedText =
    "Managed runtimes, worktrees, models and virtual machines are inspection-only; use the owning tool.";

// The fixed roots, normalised once.
template <size_t N>
std::vector<NormalizedPath> normalizedRoots(const std::array<std::string_view, N>& table) {
    return std::vector<NormalizedPath>(table.begin(), table.end());
}

bool isVolumeTrashName(std::string_view lowerName) {
    if (!lowerName.starts_with(volumeTrashPrefix) || lowerName.size() == volumeTrashPrefix.size()) return false;
    return std::all_of(lowerName.begin() + static_cast<ptrdiff_t>(volumeTrashPrefix.size()), lowerName.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the first place a shared-storage fragment appears in the lower-cased path ends a component. Each fragment
// begins with "/", so the path's slashes, in order, are the only places its first appearance can begin.
static_assert(std::all_of(sharedStorageFragments.begin(), sharedStorageFragments.end(),
                          [](std::string_view fragment) { return fragment.starts_with('/'); }));
bool holdsSharedStorage(std::string_view lowerPath) {
    std::array<bool, sharedStorageFragments.size()> met{};
    for (size_t at = lowerPath.find('/'); at != std::string_view::npos; at = lowerPath.find('/', at + 1)) {
        const std::string_view rest = lowerPath.substr(at);
        for (size_t f = 0; f < sharedStorageFragments.size(); ++f) {
            if (met[f] || !rest.starts_with(sharedStorageFragments[f])) continue;
            met[f] = true;
            const size_t end = at + sharedStorageFragments[f].size();
            if (end == lowerPath.size() || lowerPath[end] == '/') return true;
        }
    }
    return false;
}

// The components lower-cased once for every component rule, back to back in one buffer that the views share.
class LowercasedComponents {
public:
    explicit LowercasedComponents(const std::vector<std::string_view>& components) {
        std::vector<size_t> ends;
        ends.reserve(components.size());
        for (auto component : components) {
            if (UnicodeText::isASCII(component)) {
                for (char c : component) buffer_.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            } else {
                buffer_ += lowercased(component);
            }
            ends.push_back(buffer_.size());
        }
        views_.reserve(ends.size());
        size_t start = 0;
        for (size_t end : ends) {
            views_.emplace_back(buffer_.data() + start, end - start);
            start = end;
        }
    }
    LowercasedComponents(const LowercasedComponents&) = delete;
    LowercasedComponents& operator=(const LowercasedComponents&) = delete;
    const std::vector<std::string_view>& views() const { return views_; }

private:
    std::string buffer_;
    std::vector<std::string_view> views_;
};

// At or below a top-level folder whose name begins with "lib": lib, lib32, lib64, libexec and the like.
bool isUnderLibraryRoot(std::string_view key) { return key.starts_with("/lib"); }

bool isSafeType(const FileIdentity& identity) {
    return identity.isDirectory() || identity.isRegular() || identity.isSymbolicLink();
}

// Adobe applications are refused wherever the path runs through an Adobe bundle.
bool liesInAdobeApplication(const FileURL& url) {
    std::string path(PathComponents::trimmed(url.path));
    while (path != "/" && !path.empty()) {
        const FileURL level(path, true);
        if (lowercased(PathComponents::extension(level.lastPathComponent())) == "app") {
            try {
                const auto info = BundleInfo::read(level);
                if (const std::string* id = BundleInfo::identifier(info); id && id->starts_with("com.adobe."))
                    return true;
            } catch (const std::exception&) {
                // An unreadable or malformed Info.plist says nothing about the bundle.
            }
        }
        path = level.deletingLastPathComponent().path;
    }
    return false;
}

}  // namespace

FilePolicy::FilePolicy(std::vector<std::string> exclusions, Keepers keepers, FileURL home, uint32_t user)
    : user(user),
      exclusions_(std::move(exclusions)),
      keepers_(std::move(keepers)),
      home_(std::move(home)),
      excludedPaths_(exclusions_),
      keeperPaths_(keeperPaths(keepers_)),
      locations_(home_) {}

void FilePolicy::setExclusions(std::vector<std::string> exclusions) {
    exclusions_ = std::move(exclusions);
    excludedPaths_ = PathMatcher(exclusions_);
}

void FilePolicy::setKeepers(Keepers keepers) {
    keepers_ = std::move(keepers);
    keeperPaths_ = keeperPaths(keepers_);
}

void FilePolicy::setAuthorizedBackups(std::set<std::string> backups) {
    authorizedBackups_ = std::move(backups);
    backupPaths_ = PathMatcher(std::vector<std::string>(authorizedBackups_.begin(), authorizedBackups_.end()));
}

void FilePolicy::setCleanupCacheRoots(std::vector<std::string> roots) {
    cleanupCacheRoots_ = std::move(roots);
    cachePaths_ = PathMatcher(cleanupCacheRoots_);
}

void FilePolicy::setDeveloperRoots(std::vector<std::string> roots) {
    developerRoots_ = std::move(roots);
    resolveDeveloperRoots();
}

void FilePolicy::setHome(FileURL home) {
    home_ = std::move(home);
    locations_ = HomeLocations(home_);
}

void FilePolicy::setDeveloperRecognizer(DeveloperRecognizer recognizer) {
    developerRecognizer_ = std::move(recognizer);
    resolveDeveloperRoots();
}

std::vector<std::string> FilePolicy::keeperPaths(const Keepers& keepers) {
    std::vector<std::string> paths;
    paths.reserve(keepers.size());
    for (const auto& [path, identity] : keepers) paths.push_back(NormalizedPath::normalize(path));
    return paths;
}

void FilePolicy::resolveDeveloperRoots() {
    std::vector<RecognizedDeveloperRoot> recognized;
    if (!developerRecognizer_) {
        recognizedDeveloperRoots_.clear();
        return;
    }
    const std::string homeKey = NormalizedPath::normalize(PathComponents::trimmed(home_.path));
    for (const auto& root : developerRoots_) {
        const FileURL url(root, true);
        // Never "/", never the home itself, only folders that are there: whatever the catalogue says.
        const std::string key = NormalizedPath::normalize(PathComponents::trimmed(root));
        if (key.empty() || key.front() != '/' || key == "/" || key == homeKey) continue;
        std::optional<DeveloperRecognition> recognition;
        try {
            if (FileIdentity::read(url).isDirectory()) recognition = developerRecognizer_(url, home_);
        } catch (const std::exception&) {
            // A root that cannot be looked at gets no special treatment.
        }
        if (recognition) recognized.push_back({url, recognition->allowsLinks});
    }
    recognizedDeveloperRoots_ = std::move(recognized);
}

void FilePolicy::validateApplicationBundle() const {
    if (!applicationBundleRoot) return;
    const FileURL& bundle = *applicationBundleRoot;
    const FileIdentity identity = FileIdentity::read(bundle);
    const auto info = BundleInfo::read(bundle);

    const std::string* identifier = BundleInfo::identifier(info);
    if (lowercased(PathComponents::extension(bundle.lastPathComponent())) != "app" || !identity.isDirectory() ||
        !identifier)
        throw ReviewFailure("This bundle is not eligible for app uninstalling.");
    if (lowercased(*identifier).starts_with("local.sorvel.")) throw ReviewFailure("Sorvel can't uninstall itself.");
    if (identifier->starts_with("com.adobe."))
        throw ReviewFailure(
            "Use Creative Cloud to uninstall Adobe applications and choose which preferences to retain.");
    if (identity.owner != user) {
        if (identity.owner != 0)
            throw ReviewFailure("This app belongs to another user account. Sorvel can't remove it.");
        if (!protectedBundleAccess) throw ProtectedApplicationFailure();
    }
}

bool FilePolicy::mayContain(std::string_view haystack, std::string_view needle) {
    if (!UnicodeText::isASCII(haystack)) return true;
    return haystack.find(needle) != std::string_view::npos;
}

std::optional<RecognizedDeveloperRoot> FilePolicy::developerRoot(const FileURL& url) const {
    if (recognizedDeveloperRoots_.empty()) return std::nullopt;
    const std::string key = NormalizedPath::normalize(PathComponents::trimmed(url.path));
    for (const auto& root : recognizedDeveloperRoots_)
        if (NormalizedPath(PathComponents::trimmed(root.url.path)).covers(key)) return root;
    return std::nullopt;
}

std::vector<std::string> FilePolicy::inspectionRoots(const FileURL& url) const {
    if (inspectionOnlyRoots.empty()) return inspectionOnlyRoots;
    const auto root = developerRoot(url);
    if (!root) return inspectionOnlyRoots;
    const std::string rootPath(PathComponents::trimmed(root->url.path));
    const std::string rootKey = NormalizedPath::normalize(rootPath);
    std::vector<std::string> kept;
    for (const auto& inspected : inspectionOnlyRoots)
        if (NormalizedPath::normalize(inspected) != rootKey && !contains(inspected, rootPath))
            kept.push_back(inspected);
    return kept;
}

bool FilePolicy::isInSafariContainerCache(const FileURL& url) const {
    const std::string key = NormalizedPath::normalize(PathComponents::trimmed(url.path));
    return std::any_of(locations_.containerCaches.begin(), locations_.containerCaches.end(),
                       [&](const NormalizedPath& root) { return root.covers(key); });
}

bool FilePolicy::isProtectedComponent(std::string_view name, size_t position, bool exemptContainers) const {
    return isProtectedLowerComponent(lowercased(name), position, exemptContainers);
}

bool FilePolicy::isProtectedLowerComponent(std::string_view lower, size_t position, bool exemptContainers) const {
    if (isVolumeTrashName(lower)) return true;
    if (!lowercasedProtectedNames().contains(lower)) return false;  // non-ASCII names too: compared lower-cased
    if (lower == "containers" && exemptContainers && position == PathComponents::of(home_.path).size() + 1)
        return false;
    return true;
}

void FilePolicy::validate(const FileURL& url, const FileIdentity& identity) const { validate(place(url), identity); }

FilePolicy::Place FilePolicy::place(const FileURL& url) const {
    Place place;
    auto refused = [&](std::string text) {
        place.refusal = std::move(text);
        return place;
    };
    const std::string path(PathComponents::trimmed(url.path));
    const std::string key = NormalizedPath::normalize(path);
    const std::string lowerPath = lowercased(path);
    // What mayContain asks of a haystack, answered once for each of the two this check searches.
    const bool lowerPathASCII = UnicodeText::isASCII(lowerPath);
    // The checks run in a fixed order: the first that refuses gives the reason the user reads.

    // An authorised relocation backup answers for itself.
    if (backupPaths_.coversNormalized(key)) {
        place.backup = true;
        return place;
    }

    // Where the item lies.
    const bool insideApplication =
        applicationBundleRoot &&
        lowercased(PathComponents::extension(applicationBundleRoot->lastPathComponent())) == "app" &&
        contains(PathComponents::trimmed(applicationBundleRoot->path), path);
    const bool insideSystemJunk = systemJunkAccess && systemJunkRoot &&
                                  contains(PathComponents::trimmed(systemJunkRoot->path), path) &&
                                  systemJunkClassifier && systemJunkClassifier(*systemJunkRoot, systemLibrary);
    const auto cacheRoot = CacheLocationPolicy::cacheRoot(url, locations_.cacheDomains);
    const bool inCleanupCache = cacheRoot && cachePaths_.coversNormalized(key);
    const auto devRoot = developerRoot(url);
    const bool developerLinks = !inCleanupCache && devRoot && devRoot->allowsLinks;
    place.insideApplication = insideApplication;
    place.insideSystemJunk = insideSystemJunk;
    place.systemJunkRoot = insideSystemJunk && path == PathComponents::trimmed(systemJunkRoot->path);
    place.inCleanupCache = inCleanupCache;
    place.developerLinks = developerLinks;

    FileURL scope(path);
    if (developerLinks)
        scope = devRoot->url;
    else if (insideApplication)
        scope = *applicationBundleRoot;
    else if (insideSystemJunk)
        scope = *systemJunkRoot;
    const bool ownScope = !developerLinks && !insideApplication && !insideSystemJunk;
    std::string otherScopePath;
    if (!ownScope) otherScopePath = lowercased(PathComponents::trimmed(scope.path));
    const std::string& scopePath = ownScope ? lowerPath : otherScopePath;

    std::vector<std::string_view> examined;
    if (insideSystemJunk) {
        const auto all = PathComponents::of(path);
        const size_t junkCount = PathComponents::of(PathComponents::trimmed(systemJunkRoot->path)).size();
        const size_t first = std::min(all.size(), junkCount == 0 ? 0 : junkCount - 1);
        examined.assign(all.begin() + static_cast<ptrdiff_t>(first), all.end());
    } else {
        examined = PathComponents::of(PathComponents::trimmed(scope.path));
    }

    // Saved data kept inside caches.
    if (inCleanupCache && CacheLocationPolicy::preservesSavedData(FileURL(path), *cacheRoot))
        return refused(
            "Saved sessions, offline website data and recovery history are retained inside cache locations.");

    // Adobe applications.
    if ((!lowerPathASCII || lowerPath.find(".app") != std::string::npos) && path != "/" &&
        liesInAdobeApplication(FileURL(path)))
        return refused("Use Creative Cloud to uninstall Adobe applications and choose which preferences to retain.");

    // Inspection-only storage.
    for (const auto& root : inspectionRoots(url))
        if (NormalizedPath(root).covers(key))
            return refused(
                "This is managed or custom storage identified for inspection only. Use its owning application.");

    // Relocation backups.
    for (auto marker : relocationBackupMarkers) {
        if (lowerPathASCII &&
            (lowerPath.find(backupMarkerCore) == std::string::npos || lowerPath.find(marker) == std::string::npos))
            continue;
        for (auto component : PathComponents::of(path)) {
            const std::string lower = lowercased(component);
            for (auto any : relocationBackupMarkers)
                if (lower.find(any) != std::string::npos)
                    return refused("Relocation backups can only be retired after explicit testing in Move to SSD.");
        }
        break;
    }

    // Protected places.
    const std::string& homeKey = locations_.personal.home.key();  // the home's path, normalised
    constexpr std::string_view homeLibrary = "/Library";
    if (key == "/" || key == homeKey ||
        (key.size() == homeKey.size() + homeLibrary.size() && key.starts_with(homeKey) && key.ends_with(homeLibrary)))
        return refused(protectedText);
    for (auto parent : mountParents)
        if (key == parent) return refused(protectedText);
    static const auto roots = normalizedRoots(protectedRoots);
    static const auto platformRoots = normalizedRoots(platformProtectedRoots);
    for (const auto& root : roots) {
        if (!root.covers(key)) continue;
        if (root.key() == "/Library" && (inCleanupCache || insideSystemJunk)) continue;
        return refused(protectedText);
    }
    // Inside the user's own home the rules below decide, wherever the home lies: image-based systems keep homes
    // under /var. The folders above the home stay refused as themselves.
    const bool insideHome = homeKey != "/" && !homeKey.empty() && key.starts_with(locations_.personal.home.prefix());
    for (const auto& root : platformRoots) {
        if (!root.covers(key) || insideHome) continue;
        if (root.key() == "/run" && key.starts_with(std::string(removableMediaRoot) + "/")) continue;
        return refused(protectedText);
    }
    if (isUnderLibraryRoot(key) && !insideHome) return refused(protectedText);

    // Personal places.
    if (auto reason = locations_.personal.protectionReason(url, key)) return refused(std::move(*reason));

    // Protected components, and the home trash.
    const char* const componentText = "Shared, cloud-managed, container, or protected content is inspection-only.";
    if (locations_.trash.covers(key)) return refused(componentText);
    place.inSafariContainerCache = std::any_of(locations_.containerCaches.begin(), locations_.containerCaches.end(),
                                               [&](const NormalizedPath& root) { return root.covers(key); });
    const bool exemptContainers = inCleanupCache || place.inSafariContainerCache;
    const LowercasedComponents lowered(examined);
    const std::vector<std::string_view>& lowerExamined = lowered.views();
    for (size_t i = 0; i < lowerExamined.size(); ++i)
        if (isProtectedLowerComponent(lowerExamined[i], i, exemptContainers)) return refused(componentText);

    if (!inCleanupCache) {
        // Shared application storage.
        if (holdsSharedStorage(scopePath))
            return refused("Shared application storage, recovery records or managed components are inspection-only.");
        // Managed runtimes.
        for (auto lower : lowerExamined)
            if (lowercasedManagedRuntimeNames().contains(lower)) return refused(managedText);
    }

    // Virtual machines and disk images.
    for (auto component : examined) {
        const std::string_view extension = PathComponents::extension(component);
        if (!extension.empty() && inTable(virtualMachineExtensions, lowercased(extension))) return refused(managedText);
    }

    // Exclusions.
    if (excludedPaths_.coversNormalized(key)) return refused("This location is excluded in Settings.");

    // Keepers, refused only after the identity rules.
    if (!keeperPaths_.empty()) {
        const std::string prefix = NormalizedPath::prefixForm(key);
        place.holdsKeeper = std::any_of(keeperPaths_.begin(), keeperPaths_.end(), [&](const std::string& keeper) {
            return keeper == key || keeper.starts_with(prefix);
        });
    }
    return place;
}

void FilePolicy::validate(const Place& place, const FileIdentity& identity) const {
    if (place.backup) {
        if (identity.owner == user && isSafeType(identity) && (identity.flags & prohibitedFlags) == 0) return;
        throw ReviewFailure("Ownership, file type, or filesystem flags prevent removing this copy.");
    }
    if (place.refusal) throw ReviewFailure(*place.refusal);
    const bool trusted =
        place.insideApplication || place.insideSystemJunk || place.developerLinks || place.inCleanupCache;

    // Owner.
    if (identity.owner != user) {
        auto allowed = [&](const std::optional<ProtectedBundleAccess>& access) {
            return access && (identity.owner == 0 || identity.owner == access->user);
        };
        const bool passes = (place.insideApplication && allowed(protectedBundleAccess)) ||
                            (place.insideSystemJunk && allowed(systemJunkAccess));
        if (!passes)
            throw ReviewFailure(
                "This item belongs to another user or a system installer. Sorvel cannot remove it with your current "
                "permissions.");
    }

    // File type.
    if (identity.isSymbolicLink()) {
        const bool linkAllowed =
            place.insideApplication || place.developerLinks || (place.insideSystemJunk && !place.systemJunkRoot);
        if (!linkAllowed) throw ReviewFailure(unsupportedText);
    } else if (!identity.isDirectory() && !identity.isRegular()) {
        throw ReviewFailure(unsupportedText);
    }

    // Flags.
    if ((identity.flags & (trusted ? prohibitedFlags : prohibitedFlagsOutsideTrust)) != 0)
        throw ReviewFailure(unsupportedText);

    // Hard links.
    if (!identity.isDirectory() && !trusted && identity.links != 1 &&
        !(allowSafariCacheHardLinks && place.inSafariContainerCache))
        throw ReviewFailure("Hard-linked files are inspection-only; their space is shared.");

    // Keepers.
    if (place.holdsKeeper) throw ReviewFailure("This selection contains a required duplicate keeper.");
}

std::optional<DescendantShortcut> FilePolicy::descendantShortcut(const FileURL& root) const {
    return DescendantShortcut::make(*this, root);
}

bool FilePolicy::contains(std::string_view root, std::string_view path) {
    return NormalizedPath(root).covers(NormalizedPath::normalize(path));
}

std::optional<std::string> FilePolicy::personalProtectionReason(const FileURL& url, const FileURL& home) {
    return PersonalLocations(home).protectionReason(url);
}

std::vector<NormalizedPath> FilePolicy::containerCacheRoots(const FileURL& home) {
    std::vector<NormalizedPath> roots;
    for (auto path : containerCachePaths) roots.emplace_back(home.appending(path, true).path);
    return roots;
}

bool FilePolicy::isSupportedContainerCache(const FileURL& url, const FileURL& home) {
    const std::string key = NormalizedPath::normalize(PathComponents::trimmed(url.path));
    for (const auto& root : containerCacheRoots(home))
        if (root.covers(key)) return true;
    return false;
}

}  // namespace sorvel
