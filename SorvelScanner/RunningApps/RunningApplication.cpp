#include "RunningApplication.h"

#include "SorvelScanner/Policy/BundleInfo.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/DirectoryStream.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>

namespace sorvel {

namespace RunningApplications {

std::optional<std::string> enclosingBundle(std::string_view executable) {
    std::size_t start = 0;
    while (start < executable.size()) {
        std::size_t slash = executable.find('/', start + 1);
        if (slash == std::string_view::npos) break;  // the executable's own name is no bundle
        std::string_view component = executable.substr(start + 1, slash - start - 1);
        if (component.size() > 4 && component.substr(component.size() - 4) == ".app")
            return std::string(executable.substr(0, slash));
        start = slash;
    }
    return std::nullopt;
}

namespace {

// A bundle's script runs as its interpreter, so /proc/<pid>/exe names the interpreter; the script is one of the
// interpreter's first arguments ("bash /x/A.app/Contents/MacOS/a", or after one option of its #! line).
std::optional<std::string> scriptBundle(const std::string& base) {
    std::FILE* file = std::fopen((base + "/cmdline").c_str(), "re");
    if (file == nullptr) return std::nullopt;
    char buffer[8192];
    const std::size_t length = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    std::string_view rest(buffer, length);
    for (int argument = 0; argument < 3 && !rest.empty(); ++argument) {
        const std::size_t end = rest.find('\0');
        const std::string_view word = rest.substr(0, end);
        if (argument > 0 && word.starts_with('/')) {
            if (auto bundle = enclosingBundle(word);
                bundle && word.substr(bundle->size()).starts_with("/Contents/MacOS/"))
                return bundle;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// Whether the executable alone may not tell the program: an interpreter runs a bundle's script as itself, so the
// script is read from the command line, which waits while a busy process holds its memory map. The kernel names a
// process after the file it executed (a script's own name, cut to 15 bytes), so a name other than the executable's
// shows a script run through its #! line; a known interpreter may also have been handed the script by name.
bool mayRunScript(const std::string& base, std::string_view executable) {
    if (executable.ends_with(" (deleted)")) executable.remove_suffix(10);
    const std::string_view name = executable.substr(executable.rfind('/') + 1);
    const std::string family = RunningProcessSnapshot::familyKey(name);
    if (family != name) return true;  // python, node, ruby and their kin
    static const std::set<std::string, std::less<>> interpreters = {"sh",    "bash", "dash",      "zsh",  "ksh", "mksh",
                                                                    "csh",   "tcsh", "fish",      "perl", "php", "lua",
                                                                    "tclsh", "wish", "osascript", "java"};
    std::string_view bare = name;
    while (!bare.empty() && ((bare.back() >= '0' && bare.back() <= '9') || bare.back() == '.')) bare.remove_suffix(1);
    if (interpreters.contains(bare)) return true;
    std::FILE* file = std::fopen((base + "/comm").c_str(), "re");
    if (file == nullptr) return true;
    char command[64];
    const std::size_t length = std::fread(command, 1, sizeof command, file);
    std::fclose(file);
    std::string_view comm(command, length);
    if (comm.ends_with('\n')) comm.remove_suffix(1);
    return comm != name.substr(0, 15);
}

// The apps of the processes `names` under /proc (every one listed when none), and the errno that cut the listing
// short or 0.
int collect(std::vector<RunningApplication>& apps, const std::vector<std::int32_t>* among) {
    std::vector<std::string> names;
    int error = 0;
    if (among) {
        for (const std::int32_t pid : *among) names.push_back(std::to_string(pid));
    } else {
        DirectoryNames listing = listDirectory(std::string("/proc"));
        names = std::move(listing.names);
        error = listing.error;
    }
    const uid_t user = getuid();
    std::set<std::string> seen;
    for (const std::string& identifier : names) {
        char* end = nullptr;
        const long pid = std::strtol(identifier.c_str(), &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        const std::string base = "/proc/" + identifier;
        struct stat status {};
        if (stat(base.c_str(), &status) != 0 || status.st_uid != user) continue;
        char target[4096];
        const ssize_t length = readlink((base + "/exe").c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        const std::string_view executable(target, static_cast<std::size_t>(length));
        auto bundle = enclosingBundle(executable);
        if (!bundle && mayRunScript(base, executable)) bundle = scriptBundle(base);
        if (!bundle || !seen.insert(*bundle).second) continue;
        const auto started = RunningProcesses::startTime(static_cast<std::int32_t>(pid));
        if (!started) continue;  // ended meanwhile

        RunningApplication app;
        app.processID = static_cast<std::int32_t>(pid);
        app.startTime = *started;
        app.bundleURL = FileURL(*bundle, true);
        try {
            const auto info = BundleInfo::read(*app.bundleURL);
            if (const std::string* identifier = BundleInfo::identifier(info)) app.bundleIdentifier = *identifier;
        } catch (...) {
            // An unreadable Info.plist leaves the app without an identifier.
        }
        std::string name = app.bundleURL->lastPathComponent();
        app.localizedName = name.substr(0, name.size() - 4);
        apps.push_back(std::move(app));
    }
    return error;
}

}  // namespace

std::vector<RunningApplication> list() {
    std::vector<RunningApplication> apps;
    collect(apps, nullptr);
    return apps;
}

std::vector<RunningApplication> listWhole() {
    std::vector<RunningApplication> apps;
    if (const int error = collect(apps, nullptr); error != 0) {
        throw RunningApplicationsUnreadable(
            "The running apps could not be listed: " + std::string(std::strerror(error)) + ".");
    }
    return apps;
}

std::vector<RunningApplication> listAmong(const std::vector<std::int32_t>& processIDs) {
    std::vector<RunningApplication> apps;
    collect(apps, &processIDs);
    return apps;
}

}  // namespace RunningApplications

}  // namespace sorvel
