// A home folder that exercises every junk rule and every road of discovery, for the tests and the benchmark.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Junk/JunkRules.h"
#include "SorvelScanner/JunkScan/JunkScan.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::testing {

// A file of `bytes` bytes at `path`, whose folder exists; replaced when it exists.
inline void writeFile(const std::string& path, size_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    const std::string data(bytes, 'j');
    const bool written = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ::close(fd);
    if (!written) throw std::runtime_error("cannot write " + path);
}

// An installed application as the inventory reports it, without version texts.
inline InstalledApplication installedApp(FileURL url, std::string name, std::optional<std::string> bundleID,
                                         FileIdentity identity = {}) {
    InstalledApplication app;
    app.url = std::move(url);
    app.name = std::move(name);
    app.bundleID = std::move(bundleID);
    app.identity = identity;
    return app;
}

// Built below `root` as "<root>/home", with installed apps under "<root>/Applications". Every folder that holds
// junk gets `filesPerFolder` small files (spread over subfolders of 64), so that scaling it scales the tree.
class FixtureHome {
public:
    static constexpr int filesPerSubfolder = 64;

    explicit FixtureHome(std::string root, int filesPerFolder = 3) : root_(std::move(root)), files_(filesPerFolder) {
        home_ = FileURL(root_ + "/home", true);
        folder("");
        for (const JunkRule& rule : JunkRules::all()) fill(rule.path);
        // Both names inside the uv cache: a shared file that stays blocked.
        file("Library/Caches/uv/archive-v0/wheel.whl", 5000);
        link("Library/Caches/uv/archive-v0/wheel.whl", "Library/Caches/uv/wheels-v1/wheel.whl");

        browserProfiles();
        applications();
        caches();
        logs();
        containers();
        derivedData();
    }

    const FileURL& home() const { return home_; }
    const std::string& root() const { return root_; }
    const std::vector<InstalledApplication>& installed() const { return applications_; }
    // Files written so far, and how many of them scale with filesPerFolder (that many per unit).
    int64_t filesWritten() const { return filesWritten_; }
    int scaledFolders() const { return scaledFolders_; }
    std::string path(std::string_view relative) const {
        return relative.empty() ? home_.path : home_.path + "/" + std::string(relative);
    }
    FileURL url(std::string_view relative, bool directory = false) const { return FileURL(path(relative), directory); }

    // A folder of junk: files_ files of a few hundred bytes to a few kilobytes, 64 to a subfolder.
    void fill(std::string_view relative) {
        ++scaledFolders_;
        folder(relative);
        for (int i = 0; i < files_; ++i)
            file(std::string(relative) + "/d" + std::to_string(i / filesPerSubfolder) + "/f" + std::to_string(i),
                 static_cast<size_t>(300 + (i * 797) % 6000));
    }
    void folder(std::string_view relative) const { std::filesystem::create_directories(path(relative)); }
    void file(std::string_view relative, size_t bytes = 100) {
        ++filesWritten_;
        const std::string full = path(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        writeFile(full, bytes);
    }
    void link(std::string_view existing, std::string_view relative) const {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        if (::link(path(existing).c_str(), path(relative).c_str()) != 0) throw std::runtime_error("link failed");
    }
    void symlink(std::string_view target, std::string_view relative) const {
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        if (::symlink(std::string(target).c_str(), path(relative).c_str()) != 0)
            throw std::runtime_error("symlink failed");
    }

private:
    void browserProfiles() {
        const std::string chrome = "Library/Application Support/Google/Chrome/";
        for (const char* cache : {"Cache", "Code Cache", "GPUCache", "ShaderCache", "GrShaderCache"})
            fill(chrome + "Default/" + cache);
        file(chrome + "Default/History", 4000);
        fill(chrome + "Profile 1/Cache");
        fill(chrome + "Profile 12/GPUCache");
        fill(chrome + "Guest Profile/Code Cache");
        fill(chrome + "System Profile/Cache");  // not a profile
        fill(chrome + "profile 2/Cache");  // not a profile: the name is case-sensitive
        fill("Library/Application Support/com.operasoftware.Opera/Cache");
        fill("Library/Application Support/com.operasoftware.Opera/Default/GPUCache");
    }

    void app(const std::string& bundle, std::string name, std::optional<std::string> bundleID, bool electron) {
        const std::string location = root_ + "/Applications/" + bundle;
        std::filesystem::create_directories(location + "/Contents/Frameworks");
        if (electron)
            std::filesystem::create_directories(location + "/Contents/Frameworks/Electron Framework.framework");
        applications_.push_back(installedApp(FileURL(location, true), std::move(name), std::move(bundleID),
                                             FileIdentity::read(FileURL(location, true))));
    }

    void applications() {
        // Electron: its storage found under its display name, bundle name and identifier.
        app("Chatter.app", "Chatter Desktop", "com.example.chatter", true);
        fill("Library/Application Support/Chatter Desktop/Cache");
        fill("Library/Application Support/Chatter/Code Cache");
        fill("Library/Application Support/com.example.chatter/GPUCache");
        fill("Library/Application Support/Chatter Desktop/Local Storage");  // not a cache folder
        // Not Electron: its cache-named folder is not taken.
        app("Notes Pro.app", "Notes Pro", "com.example.notes", false);
        fill("Library/Application Support/Notes Pro/Cache");
        // Electron without a bundle identifier: nothing.
        app("Nameless.app", "Nameless", std::nullopt, true);
        fill("Library/Application Support/Nameless/Cache");
        // Its framework folder is a link: not followed, and said so.
        app("Linked.app", "Linked", "com.example.linked", false);
        symlink(root_ + "/Applications/Chatter.app/Contents/Frameworks/Electron Framework.framework",
                "../Applications/Linked.app/Contents/Frameworks/Electron Framework.framework");
        app("Example Tool.app", "Example Tool", "com.example.tool", false);
        app("Sandboxed.app", "Sandboxed", "com.example.sandboxed", false);
        app("Google Chrome.app", "Google Chrome", "com.google.Chrome", false);
    }

    void caches() {
        fill("Library/Caches/com.example.tool");  // owned by an installed app
        fill("Library/Caches/org.unknown.thing");  // nobody's
        fill("Library/Caches/com.google.Chrome");  // a browser's, by its identifier
        fill("Library/Caches/Google/Updater");  // beside the browser rules inside the vendor's folder
        fill("Library/Caches/Homebrew/api");  // beside the Homebrew downloads rule
        file("Library/Caches/stray.db", 2000);  // a single file
        symlink("/tmp", "Library/Caches/linked");  // never followed
    }

    void logs() {
        file("Library/Logs/com.example.tool/session.log", 1500);
        file("Library/Logs/com.example.tool/old/2023-01.LOG", 1500);
        file("Library/Logs/com.example.tool/notes.txt", 100);  // kept: not a log
        file("Library/Logs/Chatter.log", 800);  // owned through the app's bundle name
        file("Library/Logs/app.log.1", 800);  // rotated: not recognised
        file("Library/Logs/DiagnosticReports/Chatter-2024.ips", 3000);
        file("Library/Logs/DiagnosticReports/readme.txt", 100);
        file("Library/Logs/DiagnosticReports/Retired/Old-2023.crash", 3000);
        file("Library/Logs/DiagnosticReports/Retired/nested/Deeper.crash", 3000);  // not looked at
        file("Library/Logs/DiagnosticReports/Bundle/inside.ips", 3000);  // not looked at
        ++scaledFolders_;
        for (int i = 0; i < files_; ++i) file("Library/Logs/Bulk/run-" + std::to_string(i) + ".log", 700);
    }

    void containers() {
        fill("Library/Containers/com.example.sandboxed/Data/Library/Caches/Images");
        file("Library/Containers/com.example.sandboxed/Data/Library/Caches/blob.bin", 9000);
        fill("Library/Containers/com.example.sandboxed/Data/Documents");  // not a cache
        fill("Library/Containers/com.apple.Safari/Data/Library/Caches/Other");  // beside Safari's rules
        fill("Library/Group Containers/group.com.example.shared/Library/Caches/Shared");
        fill("Library/Group Containers/group.com.example.shared/Library/Preferences");  // not a cache
    }

    void derivedData() {
        fill("Library/Developer/Xcode/DerivedData/MyApp-abcdefghij/Build");
        fill("Library/Developer/Xcode/DerivedData/ModuleCache.noindex");
    }

    std::string root_;
    int files_;
    FileURL home_;
    std::vector<InstalledApplication> applications_;
    int64_t filesWritten_ = 0;
    int scaledFolders_ = 0;
};

inline std::set<JunkCategory> allJunkCategories() {
    return {JunkCategories::allCases.begin(), JunkCategories::allCases.end()};
}

// The Home scan's request for the fixture: its apps installed, nothing running, a complete process list.
inline JunkScanRequest scanRequest(const FixtureHome& fixture,
                                   std::set<JunkCategory> categories = allJunkCategories()) {
    JunkScanRequest request;
    request.home = fixture.home();
    request.applications = fixture.installed();
    request.runningProcesses = RunningProcessSnapshot{{}, true};
    request.categories = std::move(categories);
    return request;
}

}  // namespace sorvel::testing
