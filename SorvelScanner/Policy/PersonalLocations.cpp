#include "PersonalLocations.h"

#include "BrowserProfileRoot.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <span>

namespace sorvel {

namespace {

// Browser profiles under the freedesktop configuration folder (the root is the profile folder for Opera).
constexpr std::array<BrowserProfileRoot, 6> platformProfileTable = {{
    {".config/google-chrome", "Google Chrome", "com.google.Chrome"},
    {".config/chromium", "Chromium", "org.chromium.Chromium"},
    {".config/BraveSoftware/Brave-Browser", "Brave", "com.brave.Browser"},
    {".config/microsoft-edge", "Microsoft Edge", "com.microsoft.edgemac"},
    {".config/vivaldi", "Vivaldi", "com.vivaldi.Vivaldi"},
    {".config/opera", "Opera", "com.operasoftware.Opera"},
}};

constexpr std::array<std::string_view, 5> profileCacheNames = {"Cache", "Code Cache", "GPUCache", "ShaderCache",
                                                               "GrShaderCache"};

std::string_view pathOf(const FileURL& url) { return PathComponents::trimmed(url.path); }

std::string joinedPath(std::string_view home, std::string_view relative) {
    return FileURL(std::string(home), true).appending(relative, true).path;
}

bool hasPhotoLibraryExtension(std::string_view component) {
    const std::string_view extension = PathComponents::extension(component);
    if (extension.empty()) return false;
    const std::string lowered = UnicodeText::lowercased(extension);
    return std::find(photoLibraryExtensions.begin(), photoLibraryExtensions.end(), lowered) !=
           photoLibraryExtensions.end();
}

}  // namespace

PersonalLocations::PersonalLocations(const FileURL& homeURL) : home(pathOf(homeURL)) {
    const std::string_view homePath = pathOf(homeURL);
    for (auto name : personalFolders)
        folders.push_back({std::string(name), NormalizedPath(joinedPath(homePath, name))});
    for (auto root : personalDataRoots) data.emplace_back(joinedPath(homePath, root));
    auto profileOf = [&](const BrowserProfileRoot& row) {
        const std::string path = joinedPath(homePath, row.path);
        return Profile{NormalizedPath(path), PathComponents::of(path).size(), std::string(row.owner),
                       row.bundleID.starts_with("com.operasoftware.")};
    };
    for (const auto& row : browserProfileRootTable) profiles.push_back(profileOf(row));
    for (auto root : platformPersonalDataRoots) platformData.emplace_back(joinedPath(homePath, root));
    for (const auto& row : platformProfileTable) platformProfiles.push_back(profileOf(row));
}

const std::vector<std::string_view>& PersonalLocations::profileRootPaths() {
    static const std::vector<std::string_view> paths = [] {
        std::vector<std::string_view> all;
        for (const auto& row : browserProfileRootTable) all.push_back(row.path);
        for (const auto& row : platformProfileTable) all.push_back(row.path);
        return all;
    }();
    return paths;
}

bool PersonalLocations::isProfileFolderName(std::string_view name) {
    if (name == "Default" || name == "Guest Profile") return true;
    constexpr std::string_view prefix = "Profile ";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool PersonalLocations::isProfileCacheName(std::string_view name) {
    return std::find(profileCacheNames.begin(), profileCacheNames.end(), name) != profileCacheNames.end();
}

std::optional<std::string> PersonalLocations::protectionReason(const FileURL& url,
                                                               std::optional<std::string_view> normalizedPath) const {
    const std::string_view path = pathOf(url);
    std::string normalized;
    const std::string_view key =
        normalizedPath ? *normalizedPath : std::string_view(normalized = NormalizedPath::normalize(path));

    if (key == home.key()) return "Your home folder is protected.";
    for (const auto& folder : folders) {
        if (key != folder.path.key()) continue;
        const auto pieces = PathComponents::of(folder.name);
        return std::string(pieces.back()) +
               " is a standard folder and is protected. Choose the individual items inside it instead.";
    }
    for (const auto* roots : {&data, &platformData})
        for (const auto& root : *roots)
            if (root.covers(key)) return "Passwords, keys, mail, messages and browser data are protected.";

    // Only names with a dot can carry a library's extension: most paths need no list of their components.
    if (path.find('.') != std::string_view::npos) {
        for (size_t start = 0; start < path.size();) {
            const size_t end = std::min(path.find('/', start), path.size());
            if (hasPhotoLibraryExtension(path.substr(start, end - start)))
                return "Photo libraries are protected. Manage them in Photos.";
            start = end + 1;
        }
    }

    for (const auto* table : {&profiles, &platformProfiles})
        for (const auto& profile : *table)
            if (profile.root.covers(key)) return profileReason(profile, PathComponents::of(path));
    return std::nullopt;
}

std::optional<std::string> PersonalLocations::profileReason(const Profile& profile,
                                                            const std::vector<std::string_view>& components) {
    if (components.size() > profile.componentCount) {
        std::span<const std::string_view> remainder(components.begin() + static_cast<ptrdiff_t>(profile.componentCount),
                                                    components.end());
        const bool inProfileFolder = isProfileFolderName(remainder[0]);
        if (profile.opera || inProfileFolder) {
            const size_t index = inProfileFolder ? 1 : 0;
            if (index < remainder.size() && isProfileCacheName(remainder[index])) return std::nullopt;
        }
    }
    return profile.owner + " profile data (history, passwords, cookies and sessions) is protected.";
}

}  // namespace sorvel
