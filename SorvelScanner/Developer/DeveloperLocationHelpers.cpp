// What the scan knows of single tools' own folder layouts: Claude Code's versions, the display names of the
// catalogue's child folders, and the project a build-data folder belongs to.
#include "DeveloperScan.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Scanning/DirectoryReader.h"
#include "model/FileIdentity.h"
#include "platform/PropertyListValue.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

namespace sorvel::DeveloperScan {

namespace {

constexpr std::string_view keptInUseText = "The claude command runs this version, so it always stays.";
constexpr std::string_view keptAllText =
    "The claude command doesn't point into this folder, so Sorvel can't tell which version you use and keeps them "
    "all.";
constexpr std::int64_t infoPlistLimit = 1'048'576;
constexpr std::size_t workspacePathLimit = 1023;
// Xcode names a build-data folder after its project, a "-" and a hash of this many characters.
constexpr std::size_t derivedDataHashLength = 28;

constexpr std::array<std::pair<std::string_view, std::string_view>, 18> jetBrainsProducts = {{
    {"IntelliJIdea", "IntelliJ IDEA"},
    {"IdeaIC", "IntelliJ IDEA Community"},
    {"PyCharmCE", "PyCharm Community"},
    {"PyCharm", "PyCharm"},
    {"WebStorm", "WebStorm"},
    {"GoLand", "GoLand"},
    {"CLion", "CLion"},
    {"Rider", "Rider"},
    {"PhpStorm", "PhpStorm"},
    {"RubyMine", "RubyMine"},
    {"DataGrip", "DataGrip"},
    {"RustRover", "RustRover"},
    {"AppCode", "AppCode"},
    {"DataSpell", "DataSpell"},
    {"AndroidStudio", "Android Studio"},
    {"Aqua", "Aqua"},
    {"Writerside", "Writerside"},
    {"Fleet", "Fleet"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> browserTitles = {{
    {"chromium", "Chromium"},
    {"chromium_headless_shell", "Chromium headless shell"},
    {"chrome", "Chrome"},
    {"chrome_headless_shell", "Chrome headless shell"},
    {"firefox", "Firefox"},
    {"webkit", "WebKit"},
    {"ffmpeg", "FFmpeg"},
}};

constexpr std::array<std::string_view, 2> gradleDistributionSuffixes = {"-bin", "-all"};

std::string replaced(std::string_view text, char from, char to) {
    std::string out(text);
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

std::string derivedDataName(std::string_view name) {
    if (name == "ModuleCache.noindex") return "Shared module cache";
    const size_t dash = name.rfind('-');
    if (dash != std::string_view::npos && UnicodeText::scalars(name.substr(dash + 1)).size() == derivedDataHashLength)
        return std::string(name.substr(0, dash));
    return std::string(name);
}

std::string gradleName(std::string_view name) {
    if (name.starts_with("gradle-")) name.remove_prefix(7);
    for (std::string_view suffix : gradleDistributionSuffixes)
        if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
    return "Gradle " + std::string(name);
}

std::string jetBrainsName(std::string_view name) {
    for (const auto& [prefix, title] : jetBrainsProducts) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        if (rest.empty()) return std::string(title);
        if (UnicodeText::isNumeric(UnicodeText::scalars(rest).front()))
            return std::string(title) + " " + std::string(rest);
    }
    return std::string(name);
}

std::string playwrightName(std::string_view name) {
    const size_t start = name.find_first_not_of('-');
    // Nothing but hyphens: the name as it is.
    if (start == std::string_view::npos) return std::string(name);
    const std::string_view rest = name.substr(start);
    const size_t dash = rest.find('-');
    const std::string title = browserTitle(rest.substr(0, dash));
    if (dash == std::string_view::npos || dash + 1 == rest.size()) return title;
    return title + " \u00B7 build " + std::string(rest.substr(dash + 1));
}

bool isWellFormedWorkspacePath(std::string_view path) {
    if (!path.starts_with('/') || path.size() > workspacePathLimit || !UnicodeText::isValidUTF8(path)) return false;
    const std::u32string scalars = UnicodeText::scalars(path);
    return std::none_of(scalars.begin(), scalars.end(), UnicodeText::isControlOrFormat);
}

}  // namespace

std::vector<Located> claudeVersionPlaces(const FileURL& home, const PathMatcher::PathSet& exclusions) {
    const FileURL folder = home.appending(DeveloperGuards::claudeVersionsPath, true);
    if (!exclusions.empty() && PathMatcher::coversNormalized(NormalizedPath::normalize(folder.path), exclusions))
        return {};
    const std::optional<StatInfo> status = DirectoryReader::lstatInfo(folder.path);
    if (!status || !status->isDirectory() || status->isSymlink()) return {};
    const DeveloperGuards::ClaudeLauncher launcher = DeveloperGuards::claudeLauncher(home);
    // Whatever entries came back are used, also from a listing cut short.
    const std::optional<DirectoryListing> listing =
        DirectoryReader::readDirectoryEntries(folder.path, status->identity);
    std::vector<Located> places;
    if (!listing) return places;
    for (const ScannedEntry& entry : listing->entries)
        if (auto place = claudeVersionPlace(listing->name(entry), entry.stat, folder, launcher))
            places.push_back(std::move(*place));
    return places;
}

std::optional<Located> claudeVersionPlace(std::string_view name, const StatInfo& status, const FileURL& folder,
                                          const DeveloperGuards::ClaudeLauncher& launcher) {
    if (status.isDirectory() || status.isSymlink() || name.starts_with('.')) return std::nullopt;
    Located place{.url = folder.appending(name),
                  .kind = DeveloperStorageKind::oldVersions,
                  .name = "Claude Code " + std::string(name),
                  .lastChanged = status.identity.modifiedTime()};
    using Kind = DeveloperGuards::ClaudeLauncher::Kind;
    const bool inUse =
        launcher.kind == Kind::active && UnicodeText::canonicallyEqual(launcher.version.lastPathComponent(), name);
    if (inUse || launcher.kind == Kind::unknown) {
        place.keepReason = std::string(inUse ? keptInUseText : keptAllText);
        place.kind = DeveloperStorageKind::managed;
    }
    return place;
}

std::string childName(std::string_view ruleID, std::string_view folderName) {
    if (ruleID == "xcode.derived-data") return derivedDataName(folderName);
    if (ruleID == "gradle.wrapper") return gradleName(folderName);
    if (ruleID == "jetbrains.caches" || ruleID == "jetbrains.logs" || ruleID == "android.studio-caches")
        return jetBrainsName(folderName);
    if (ruleID == "playwright.browsers") return playwrightName(folderName);
    if (ruleID == "puppeteer.browsers") return browserTitle(replaced(folderName, '-', '_'));
    if (ruleID == "cypress.binaries") return "Cypress " + std::string(folderName);
    return std::string(folderName);
}

std::string browserTitle(std::string_view name) {
    const std::string lower = UnicodeText::lowercased(name);
    for (const auto& [known, title] : browserTitles)
        if (lower == known) return std::string(title);
    return UnicodeText::uppercasedFirst(replaced(name, '_', ' '));
}

std::optional<std::string> childNote(std::string_view ruleID, const FileURL& folder) {
    if (ruleID != "xcode.derived-data") return std::nullopt;
    const FileURL info = folder.appending("info.plist");
    std::optional<PropertyListValue> plist;
    try {
        plist = PropertyListValue::parse(FileIdentity::withParent(info, [&info](int parent, const std::string& name) {
            return noFollowBoundedRead(parent, name, infoPlistLimit, info);
        }));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const PropertyListValue::Dictionary* dictionary = plist ? plist->dictionaryValue() : nullptr;
    if (!dictionary) return std::nullopt;
    const auto workspace = dictionary->find("WorkspacePath");
    const std::string* path = workspace == dictionary->end() ? nullptr : workspace->second.stringValue();
    if (!path || !isWellFormedWorkspacePath(*path)) return std::nullopt;
    const std::string component = FileURL(*path).lastPathComponent();
    if (!DirectoryReader::lstatInfo(*path)) return component + " is no longer at its saved location.";
    return "For " + component + ".";
}

std::vector<FileURL> suggestedProjectRoots(const FileURL& home) {
    std::vector<FileURL> roots;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (std::string_view name : suggestedProjectFolderNames) {
        const FileURL folder = home.appending(name, true);
        try {
            const FileIdentity identity = FileIdentity::read(folder);
            if (identity.isDirectory() && seen.emplace(identity.device, identity.inode).second) roots.push_back(folder);
        } catch (const std::exception&) {}
    }
    return roots;
}

}  // namespace sorvel::DeveloperScan
