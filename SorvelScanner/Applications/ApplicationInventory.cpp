#include "ApplicationInventory.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "SorvelScanner/Policy/BundleInfo.h"
#include "SorvelScanner/Policy/PathMatcher.h"

#include <algorithm>

namespace sorvel::ApplicationInventory {

namespace {

bool isBundle(const FileURL& url) { return url.pathExtension() == "app"; }

void add(const FileURL& url, const FileIdentity& identity, std::vector<InstalledApplication>& into) {
    InstalledApplication app;
    app.url = FileURL(url.path, true);
    app.identity = identity;
    std::string name = url.lastPathComponent();
    app.name = name.substr(0, name.size() - 4);
    try {
        const auto info = BundleInfo::read(app.url);
        if (const std::string* identifier = BundleInfo::identifier(info)) app.bundleID = *identifier;
    } catch (...) {
        // A bundle without a readable Info.plist is listed without an identifier.
    }
    into.push_back(std::move(app));
}

}  // namespace

std::vector<InstalledApplication> scan(const std::vector<FileURL>& roots, const std::vector<std::string>& exclusions) {
    const PathMatcher excluded(exclusions);
    std::vector<InstalledApplication> apps;
    for (const FileURL& root : roots) {
        if (excluded.contains(root.path)) continue;
        const FileIdentity identity = FileIdentity::read(root);
        if (!identity.isDirectory()) continue;
        if (isBundle(root)) {
            add(root, identity, apps);
            continue;
        }
        auto entries = FileIdentity::withParent(
            root, [&](int parent, const std::string& name) { return noFollowDirectoryURLs(parent, name, root); });
        std::sort(entries.begin(), entries.end(), [](const FileURL& a, const FileURL& b) { return a.path < b.path; });
        for (const FileURL& entry : entries) {
            if (!isBundle(entry) || excluded.contains(entry.path)) continue;
            try {
                const FileIdentity found = FileIdentity::read(entry);
                if (found.isDirectory()) add(entry, found, apps);
            } catch (...) {
                // Gone or unreadable since the listing: not an installed app.
            }
        }
    }
    return apps;
}

}  // namespace sorvel::ApplicationInventory
