/*
 * Works out which running identifiers own places on disk and which of those places overlap a
 * selection. conflictingIdentifiers joins two sources: places built from the identifier alone, and
 * places named after the app bundles around a bundle URL, which are read from disk. Both bundle
 * readers climb with walkUp, so a helper nested in an app also leads to the app around it. A level
 * that cannot be read is passed over and the climb goes on. Overlap is judged on canonicalPath
 * text for both sides.
 */
#include "RunningAppOwnership.h"

#include "SorvelScanner/Junk/JunkRules.h"
#include "SorvelScanner/Policy/BundleInfo.h"
#include "SorvelScanner/Policy/CacheLocationPolicy.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"
#include "model/FileIdentity.h"
#include "platform/UserDirectories.h"

#include <algorithm>

namespace sorvel::RunningAppOwnership {

namespace {

// Unicode White_Space, decoded from UTF-8.
bool containsWhitespace(std::string_view text) {
    // The lead byte gives the sequence length and the first bits, and each following byte adds six
    // more. E2 80 89 starts as 2, becomes 0x80 and then 0x2009, which falls in the range 0x2000 to
    // 0x200A.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        uint32_t scalar = lead;
        size_t length = 1;
        if (lead >= 0xF0)
            length = 4, scalar = lead & 0x07;
        else if (lead >= 0xE0)
            length = 3, scalar = lead & 0x0F;
        else if (lead >= 0xC0)
            length = 2, scalar = lead & 0x1F;
        // The bound on i + k stops a sequence cut off at the end of the text from being read past
        // it.
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            scalar = (scalar << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x20 || scalar == 0x85 || scalar == 0xA0 ||
            scalar == 0x1680 || (scalar >= 0x2000 && scalar <= 0x200A) || scalar == 0x2028 || scalar == 0x2029 ||
            scalar == 0x202F || scalar == 0x205F || scalar == 0x3000)
            return true;
    }
    return false;
}

// Refuses names that, appended to a folder, would not stand directly in it: an empty name, the dot
// names and anything with a separator.
bool isUnsafeLocationName(std::string_view name) {
    return name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
           name.find('\\') != std::string_view::npos;
}

std::string extensionOf(const FileURL& url) {
    // Lowercasing lets a bundle named Foo.APP pass the comparisons with "app".
    return UnicodeText::lowercased(PathComponents::extension(url.lastPathComponent()));
}

// Visits `start` and each parent up to, not including, "/".
template <class Visit>
void walkUp(const FileURL& start, Visit visit) {
    // From /Applications/A.app/Contents/XPCServices/B.xpc the visits go to B.xpc, XPCServices,
    // Contents, A.app and Applications.
    FileURL level = start;
    for (;;) {
        visit(level);
        const FileURL parent = level.deletingLastPathComponent();
        // A level that is its own parent would repeat for ever, so the climb ends there as well as
        // below "/".
        if (parent.path == PathComponents::trimmed(level.path) || parent.path == "/") return;
        level = parent;
    }
}

const std::string* stringValue(const PropertyListValue::Dictionary& info, const char* key) {
    auto it = info.find(key);
    return it == info.end() ? nullptr : it->second.stringValue();
}

}  // namespace

std::set<std::string> identifiers(const std::optional<FileURL>& bundleURL,
                                  const std::optional<std::string>& reportedID) {
    std::set<std::string> result;
    // The reported identifier is taken as it stands; the whitespace test below applies only to
    // identifiers read from bundles.
    if (reportedID && !reportedID->empty()) result.insert(*reportedID);
    if (!bundleURL || bundleURL->path.empty() || bundleURL->path.front() != '/') return result;
    std::string startPath = PathComponents::standardized(bundleURL->path);
    if (startPath == "/") return result;
    // The climb does not stop at the first bundle, so an extension inside an app yields both its
    // own identifier and the app's.
    walkUp(FileURL(std::move(startPath), true), [&](const FileURL& level) {
        const std::string extension = extensionOf(level);
        if (extension != "app" && extension != "appex" && extension != "xpc") return;
        try {
            const auto info = BundleInfo::read(level);
            if (const std::string* id = BundleInfo::identifier(info); id && !containsWhitespace(*id))
                result.insert(*id);
        } catch (const std::exception&) {
            // An unreadable bundle level adds nothing.
        }
    });
    return result;
}

std::string canonicalPath(const FileURL& url) {
    std::string path = PathComponents::standardized(url.path);
    // Lowercase normal form serves the comparison only; the returned path keeps its own spelling.
    const std::string lower = UnicodeText::lowercased(NormalizedPath::normalize(path));
    // The added slash keeps the match to whole components: /var/log becomes /private/var/log,
    // while /variable stays as it is. A path already under /private matches none of the three.
    for (std::string_view top : {"/var", "/tmp", "/etc"})
        if (lower == top || lower.starts_with(std::string(top) + "/")) return "/private" + path;
    return path;
}

bool isSafeComponent(std::string_view name) {
    if (isUnsafeLocationName(name)) return false;
    // Control bytes are refused, but bytes from 0x80 up pass, so names with UTF-8 letters outside
    // ASCII are accepted.
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::vector<FileURL> conventionalLocations(const FileURL& home, std::string_view identifier) {
    // The identifier is pasted into paths below, so one such as "../x" would lead out of the
    // intended folders; it gets no places.
    if (isUnsafeLocationName(identifier)) return {};
    const std::string id(identifier);
    std::vector<FileURL> locations = {
        home.appending("Library/Caches/" + id, true),
        home.appending("Library/Logs/" + id, true),
        home.appending("Library/Logs/" + id + ".log"),
        home.appending("Library/Application Support/" + id, true),
        home.appending("Library/Preferences/" + id + ".plist"),
        home.appending("Library/Containers/" + id + "/Data/Library/Caches", true),
        home.appending("Library/Containers/" + id + "/Data/Library/Logs", true),
    };
    // One identifier can have several rules, and each adds its path.
    for (const auto& rule : JunkRules::all())
        if (rule.bundleID == id) locations.push_back(home.appending(rule.path, true));
    if (id == "com.apple.dt.Xcode") locations.push_back(home.appending("Library/Developer/Xcode/DerivedData", true));
    for (auto& root : JunkRules::browserProfileRoots(home, id)) locations.push_back(std::move(root));
    return locations;
}

std::map<std::string, std::vector<FileURL>> bundleLocations(const FileURL& home,
                                                            const std::optional<FileURL>& bundleURL,
                                                            const std::set<std::string>& runningIdentifiers) {
    std::map<std::string, std::vector<FileURL>> result;
    if (!bundleURL || bundleURL->path.empty() || bundleURL->path.front() != '/' || bundleURL->path == "/")
        return result;

    std::vector<FileURL> cacheRoots = {home.appending("Library/Caches", true)};
    // The two roots outside the home join only when it is the current user's own. For another home
    // every place returned lies below that home.
    if (PathComponents::standardized(home.path) == PathComponents::standardized(homeDirectory().path)) {
        cacheRoots.emplace_back("/Library/Caches", true);
        if (auto own = CacheLocationPolicy::currentUserCacheDirectory()) cacheRoots.push_back(*own);
    }

    walkUp(*bundleURL, [&](const FileURL& level) {
        if (extensionOf(level) != "app") return;
        try {
            // This identity is compared again once the bundle has been read, so that facts from
            // two different bundles are not mixed.
            const FileIdentity before = FileIdentity::read(level);
            if (!before.isDirectory()) return;
            const auto info = BundleInfo::read(level);
            const std::string* id = stringValue(info, "CFBundleIdentifier");
            // A bundle whose identifier is not among the running ones adds nothing, even if it
            // encloses the given URL.
            if (!id || !runningIdentifiers.contains(*id) || !isSafeComponent(*id)) return;

            // A set, because the display name, the bundle name and the file stem often agree and
            // would repeat the same places.
            std::set<std::string> names;
            for (const char* key : {"CFBundleDisplayName", "CFBundleName"})
                if (const std::string* value = stringValue(info, key); value && isSafeComponent(*value))
                    names.insert(*value);
            const std::string file = level.lastPathComponent();
            // The extra 1 is the dot: Foo.app has 7 characters, less 3 and 1 leaves Foo. The
            // extension was checked above, so the subtraction cannot go below zero.
            const std::string stem = file.substr(0, file.size() - PathComponents::extension(file).size() - 1);
            if (isSafeComponent(stem)) names.insert(stem);
            names.insert(*id);

            bool electron = false;
            // This has its own handler because the framework is absent from most apps; the outer
            // one would drop the whole level.
            try {
                electron = FileIdentity::read(level.appending("Contents/Frameworks/Electron Framework.framework", true))
                               .isDirectory();
            } catch (const std::exception&) {}
            if (FileIdentity::read(level) != before) return;  // replaced while it was read

            // The entry is created only after all checks have passed, and enclosing bundles with
            // the same identifier add to one list.
            auto& locations = result[*id];
            for (const auto& name : names) {
                // A name Foo gives Foo below every cache root, then Library/Logs/Foo and
                // Library/Logs/Foo.log.
                for (const auto& root : cacheRoots) locations.push_back(root.appending(name, true));
                locations.push_back(home.appending("Library/Logs/" + name, true));
                locations.push_back(home.appending("Library/Logs/" + name + ".log"));
                if (electron)
                    for (const char* cache : {"Cache", "Code Cache", "GPUCache"})
                        locations.push_back(home.appending("Library/Application Support/" + name + "/" + cache, true));
            }
        } catch (const std::exception&) {
            // An unreadable level contributes nothing.
        }
    });
    return result;
}

std::set<std::string> conflictingIdentifiers(const FileURL& selection, const FileURL& home,
                                             const std::set<std::string>& runningIdentifiers,
                                             const std::optional<FileURL>& bundleURL) {
    const std::string selected = canonicalPath(selection);
    const auto fromBundles = bundleLocations(home, bundleURL, runningIdentifiers);
    // Both directions count: selecting all of Library/Caches takes in an app's cache, and
    // selecting a folder inside that cache touches it too.
    auto overlaps = [&](const FileURL& location) {
        const std::string path = canonicalPath(location);
        return FilePolicy::contains(path, selected) || FilePolicy::contains(selected, path);
    };
    std::set<std::string> conflicting;
    for (const auto& identifier : runningIdentifiers) {
        const auto conventional = conventionalLocations(home, identifier);
        bool owns = std::any_of(conventional.begin(), conventional.end(), overlaps);
        // The bundle places are consulted only if no conventional place overlaps, since one
        // overlap is enough.
        if (!owns)
            if (auto it = fromBundles.find(identifier); it != fromBundles.end())
                owns = std::any_of(it->second.begin(), it->second.end(), overlaps);
        if (owns) conflicting.insert(identifier);
    }
    return conflicting;
}

}  // namespace sorvel::RunningAppOwnership
