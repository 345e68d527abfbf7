#include "JunkRules.h"

#include <algorithm>

namespace sorvel::JunkRules {

namespace {

using C = JunkCategory;

const std::string browserEffect =
    "Downloaded cache files may be fetched again; first launch or page loading may be slower.";

struct Editor {
    std::string folder, owner, bundleID;
};
const std::vector<Editor> editors = {
    {"Code", "Visual Studio Code", "com.microsoft.VSCode"},
    {"Code - Insiders", "VS Code Insiders", "com.microsoft.VSCodeInsiders"},
    {"Cursor", "Cursor", "com.todesktop.230313mzl4w4u92"},
};
const std::vector<std::string> editorCacheFolders = {"Cache", "Code Cache", "GPUCache", "CachedData"};

const std::vector<Editor> apps = {
    {"Slack", "Slack", "com.tinyspeck.slackmacgap"},
    {"discord", "Discord", "com.hnc.Discord"},
    {"Notion", "Notion", "notion.id"},
    {"Figma", "Figma", "com.figma.Desktop"},
    {"Claude", "Claude", "com.anthropic.claudefordesktop"},
    {"obsidian", "Obsidian", "md.obsidian"},
    {"Postman", "Postman", "com.postmanlabs.mac"},
    {"Signal", "Signal", "org.whispersystems.signal-desktop"},
};
const std::vector<std::string> appCacheFolders = {"Cache", "Code Cache", "GPUCache"};

JunkRule rule(std::string path, C category, std::string owner, std::optional<std::string> bundleID,
              std::set<std::string> processes, std::string effect, std::optional<std::string> guidance = std::nullopt) {
    JunkRule r;
    r.path = std::move(path);
    r.category = category;
    r.owner = std::move(owner);
    r.bundleID = std::move(bundleID);
    r.processes = std::move(processes);
    r.effect = std::move(effect);
    r.guidance = std::move(guidance);
    return r;
}

std::vector<JunkRule> build() {
    std::vector<JunkRule> rules;
    const std::pair<const char*, const char*> browsers[] = {
        {"Library/Caches/Google/Chrome", "Google Chrome"},
        {"Library/Caches/Google/Chrome Canary", "Chrome Canary"},
        {"Library/Caches/Google/Chrome Beta", "Chrome Beta"},
        {"Library/Caches/Google/Chrome Dev", "Chrome Dev"},
        {"Library/Caches/Microsoft Edge", "Microsoft Edge"},
        {"Library/Caches/Microsoft Edge Beta", "Microsoft Edge Beta"},
        {"Library/Caches/Microsoft Edge Dev", "Microsoft Edge Dev"},
        {"Library/Caches/BraveSoftware/Brave-Browser", "Brave"},
        {"Library/Caches/Chromium", "Chromium"},
        {"Library/Caches/Vivaldi", "Vivaldi"},
        {"Library/Caches/Firefox", "Firefox"},
        {"Library/Caches/Citro Labs/ego lite", "ego lite"},
        {"Library/Caches/Arc", "Arc"},
        {"Library/Caches/company.thebrowser.Browser", "Arc"},
        {"Library/Caches/com.operasoftware.Opera", "Opera"},
        {"Library/Caches/com.operasoftware.OperaGX", "Opera GX"},
        {"Library/Caches/com.apple.Safari", "Safari"},
        {"Library/Containers/com.apple.Safari/Data/Library/Caches/WebKit/NetworkCache", "Safari"},
        {"Library/Containers/com.apple.Safari/Data/Library/Caches/com.apple.Safari/WebKitCache", "Safari"},
        {"Library/Containers/com.apple.SafariTechnologyPreview/Data/Library/Caches/WebKit/NetworkCache",
         "Safari Technology Preview"},
        {"Library/Containers/com.apple.SafariTechnologyPreview/Data/Library/Caches/com.apple.SafariTechnologyPreview/"
         "WebKitCache",
         "Safari Technology Preview"},
    };
    const char* browserIDs[] = {"com.google.Chrome",
                                "com.google.Chrome.canary",
                                "com.google.Chrome.beta",
                                "com.google.Chrome.dev",
                                "com.microsoft.edgemac",
                                "com.microsoft.edgemac.Beta",
                                "com.microsoft.edgemac.Dev",
                                "com.brave.Browser",
                                "org.chromium.Chromium",
                                "com.vivaldi.Vivaldi",
                                "org.mozilla.firefox",
                                "com.citrolabs.ego.lite",
                                "company.thebrowser.Browser",
                                "company.thebrowser.Browser",
                                "com.operasoftware.Opera",
                                "com.operasoftware.OperaGX",
                                "com.apple.Safari",
                                "com.apple.Safari",
                                "com.apple.Safari",
                                "com.apple.SafariTechnologyPreview",
                                "com.apple.SafariTechnologyPreview"};
    for (size_t i = 0; i < std::size(browsers); ++i)
        rules.push_back(rule(browsers[i].first, C::browser, browsers[i].second, browserIDs[i], {}, browserEffect));

    rules.push_back(
        rule("Library/Caches/Zed", C::editor, "Zed", "dev.zed.Zed", {}, "Editor caches may need to be rebuilt."));
    rules.push_back(rule("Library/Caches/JetBrains", C::editor, "JetBrains IDE storage", std::nullopt, {},
                         "IDE system storage can contain Local History as well as indexes.",
                         "Use the IDE's File → Invalidate Caches or Help → Delete Leftover IDE Directories. Local "
                         "History and unsaved work are not junk."));

    const std::set<std::string> xcodeTools = {"xcodebuild", "swift", "swift-frontend", "SourceKitService"};
    rules.push_back(rule("Library/Developer/Xcode/iOS DeviceSupport", C::developer, "Xcode device symbols",
                         "com.apple.dt.Xcode", xcodeTools,
                         "Device symbols may need to be downloaded again before debugging."));
    rules.push_back(rule("Library/Caches/com.apple.dt.Xcode", C::developer, "Xcode cache", "com.apple.dt.Xcode",
                         xcodeTools, "Xcode will rebuild caches. Close builds and device debugging first."));
    rules.push_back(rule("Library/Developer/Xcode/Archives", C::developer, "Xcode archives", "com.apple.dt.Xcode", {},
                         "Archives contain release builds and crash-symbolication files.",
                         "Review in Xcode Organizer. Preserve distributed builds and their dSYMs; archives are not "
                         "regenerable junk."));
    rules.push_back(rule(".npm/_cacache", C::developer, "npm download cache", std::nullopt,
                         {"node", "npm", "npx", "pnpm", "yarn"},
                         "Packages must be downloaded again. Offline installation may stop working until then."));
    rules.push_back(rule("Library/Caches/pip", C::developer, "pip download and wheel cache", std::nullopt,
                         {"python", "python3", "pip", "pip3", "uv"},
                         "Packages may need downloading or rebuilding. Installed environments are not selected."));
    rules.push_back(rule("Library/Caches/uv", C::developer, "uv cache", std::nullopt, {"uv", "python", "python3"},
                         "Packages may need downloading or rebuilding. Shared hard-linked files stay blocked."));
    rules.push_back(rule("Library/Caches/Homebrew/downloads", C::developer, "Homebrew downloads", std::nullopt,
                         {"brew", "ruby", "curl"},
                         "Downloaded bottles and source archives may need to be fetched again. Installed packages "
                         "stay in place."));
    rules.push_back(rule("Library/Caches/CocoaPods", C::developer, "CocoaPods cache", std::nullopt,
                         {"pod", "ruby", "bundle", "xcodebuild"},
                         "Pod archives may need to be downloaded again. Project Pods and lockfiles are not selected."));
    rules.push_back(rule("Library/Caches/Yarn", C::developer, "Yarn cache", std::nullopt,
                         {"node", "yarn", "npm", "pnpm"},
                         "Packages may need to be downloaded again; project dependencies are not selected."));
    rules.push_back(rule("Library/Caches/org.swift.swiftpm", C::developer, "Swift package cache", std::nullopt,
                         {"swift", "swift-frontend", "xcodebuild", "SourceKitService"},
                         "Package repositories and artifacts may need to be fetched again."));
    rules.push_back(rule(".gradle/caches", C::developer, "Gradle dependency and build caches", std::nullopt,
                         {"gradle", "java"},
                         "Gradle dependencies and generated build caches may need downloading or rebuilding. Project "
                         "files and Gradle configuration are excluded."));
    rules.push_back(rule("Library/Caches/go-build", C::developer, "Go build and test cache", std::nullopt,
                         {"go", "gopls", "compile", "link", "cgo"},
                         "Go will rebuild compiled packages and test results. Project source and installed commands "
                         "are excluded."));
    rules.push_back(rule("go/pkg/mod", C::developer, "Go module downloads", std::nullopt, {"go", "gopls"},
                         "Downloaded modules may be required for offline builds.",
                         "Review Go's module cache with go env GOMODCACHE. Use Go's own cache management after "
                         "stopping builds; project source and installed commands are valuable storage."));
    rules.push_back(rule(".cargo/registry/cache", C::developer, "Cargo crate download cache", std::nullopt,
                         {"cargo", "rustc", "rustdoc", "rust-analyzer"},
                         "Crate archives may need downloading again. Offline builds can stop working. Extracted "
                         "source, installed commands and project outputs are excluded."));
    rules.push_back(rule("Library/Application Support/MobileSync/Backup", C::user, "iPhone and iPad backups",
                         std::nullopt, {}, "Backups may be the only copy of device data.",
                         "Use Finder's Manage Backups or macOS Storage settings. Confirm another usable backup before "
                         "removing one."));

    std::set<std::string> quick, uninstall;
    for (size_t i = 0; i < 11; ++i) {
        quick.insert(rules[i].path);
        uninstall.insert(rules[i].path);
    }
    quick.insert("Library/Caches/Zed");
    uninstall.insert("Library/Caches/Zed");
    quick.insert({".npm/_cacache", "Library/Caches/pip", "Library/Caches/Homebrew/downloads"});
    uninstall.insert({"Library/Developer/Xcode/iOS DeviceSupport", "Library/Caches/com.apple.dt.Xcode"});

    for (const auto& editor : editors) {
        for (const auto& cache : editorCacheFolders) {
            const std::string path = "Library/Application Support/" + editor.folder + "/" + cache;
            rules.push_back(rule(path, C::editor, editor.owner, editor.bundleID, {},
                                 "Compiled editor cache may need to be rebuilt. Settings, extensions, Backups, Local "
                                 "History and workspace storage are excluded."));
            quick.insert(path);
            uninstall.insert(path);
        }
        rules.push_back(rule("Library/Logs/" + editor.folder, C::user, editor.owner + " logs", editor.bundleID, {},
                             "Old diagnostic logs will no longer be available for troubleshooting."));
        rules.push_back(rule("Library/Application Support/" + editor.folder + "/logs", C::user, editor.owner + " logs",
                             editor.bundleID, {},
                             "Diagnostic session logs will no longer be available for troubleshooting. Settings, "
                             "chat history and saved work are excluded."));
        uninstall.insert("Library/Logs/" + editor.folder);
        uninstall.insert("Library/Application Support/" + editor.folder + "/logs");
    }
    for (const auto& app : apps) {
        for (const auto& cache : appCacheFolders)
            rules.push_back(rule("Library/Application Support/" + app.folder + "/" + cache, C::applications, app.owner,
                                 app.bundleID, {},
                                 "Downloaded or compiled application cache will be rebuilt. Saved messages, "
                                 "documents, local storage and login data are excluded."));
        rules.push_back(rule("Library/Logs/" + app.folder, C::user, app.owner + " logs", app.bundleID, {},
                             "Diagnostic logs will no longer be available for troubleshooting."));
    }

    for (auto& r : rules) {
        r.quickCleanupAllowed = quick.contains(r.path);
        r.uninstallAssociationAllowed = uninstall.contains(r.path);
    }
    return rules;
}

}  // namespace

const std::vector<JunkRule>& all() {
    static const std::vector<JunkRule> rules = build();
    return rules;
}

std::optional<JunkRule> exact(std::string_view path) {
    const auto& rules = all();
    auto it = std::find_if(rules.begin(), rules.end(), [&](const JunkRule& r) { return r.path == path; });
    if (it == rules.end()) return std::nullopt;
    return *it;
}

const std::array<BrowserProfileRoot, 11>& browserProfileRoots() { return browserProfileRootTable; }

std::vector<FileURL> additionalStorageRoots(const FileURL& home, std::string_view identifier) {
    std::vector<FileURL> roots;
    for (const auto& root : browserProfileRootTable)
        if (root.bundleID == identifier) roots.push_back(home.appending(root.path, true));
    return roots;
}

const std::set<std::string, std::less<>>& reportFolderNames() {
    static const std::set<std::string, std::less<>> names = {"DiagnosticReports", "CrashReporter"};
    return names;
}

}  // namespace sorvel::JunkRules
