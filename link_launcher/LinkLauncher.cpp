#include "LinkLauncher.h"

#include "platform/Subprocess.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace sorvel::LinkLauncher {

namespace {

constexpr const char* damagedExecutable = "The app's executable is missing or damaged.";

bool usableTarget(const std::optional<std::string>& target) {
    return target && target->starts_with('/') && target->find('\0') == std::string::npos;
}

// A name inside Contents/MacOS, never a path out of it.
bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Machine code, which the kernel loads itself from the descriptor it is started through. Anything else (a script,
// a format another program runs) is opened again by its interpreter under the name it was started with, and that
// name is what the program finds its bundle by. A file that cannot be read could only be machine code.
bool loadedByTheKernel(int program) {
    const std::string self = "/proc/self/fd/" + std::to_string(program);
    UniqueFd file(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) return true;
    constexpr char elfMagic[] = {'\x7f', 'E', 'L', 'F'};
    char magic[sizeof elfMagic] = {};
    return ::pread(file.get(), magic, sizeof magic, 0) == sizeof magic &&
           std::memcmp(magic, elfMagic, sizeof magic) == 0;
}

bool sameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

std::optional<std::string> infoString(const PropertyListValue::Dictionary& info, std::string_view key) {
    const auto it = info.find(key);
    if (it == info.end() || !it->second.stringValue()) return std::nullopt;
    return *it->second.stringValue();
}

Decision decide(const LauncherLink& link, const LinkTarget& target, const std::vector<std::string>& documents) {
    if (!usableTarget(link.target) || !link.volumeIdentity || link.volumeIdentity->empty())
        return LauncherAlert::damagedLink(link.name);
    if (target.leavesBundle) return LauncherAlert::damagedLink(link.name);
    if (!target.present || target.volumeIdentity != link.volumeIdentity)
        return LauncherAlert::driveNotConnected(link.name, link.volumeName);
    if (!link.bundleIdentifier.empty() && target.bundleIdentifier != link.bundleIdentifier)
        return LauncherAlert::anotherApp(link.name, link.volumeName);
    if (!target.executable || !plainFileName(*target.executable))
        return LauncherAlert::openingFailed(link.name, damagedExecutable);
    return LaunchRequest{*link.target + "/Contents/MacOS/" + *target.executable, documents};
}

PropertyListValue::Dictionary bundleInfo(const std::string& executable) {
    const FileURL folder = FileURL(executable).deletingLastPathComponent();
    const FileURL contents = folder.deletingLastPathComponent();
    if (folder.lastPathComponent() != "MacOS" || contents.lastPathComponent() != "Contents") return {};
    auto info = PropertyListValue::readFile(contents.appending("Info.plist"), infoPlistLimit);
    auto* dictionary = info ? info->dictionaryValue() : nullptr;
    return dictionary ? std::move(*dictionary) : PropertyListValue::Dictionary{};
}

std::vector<std::string> absoluteDocuments(const std::vector<std::string>& documents) {
    std::string folder(PATH_MAX, '\0');
    // Without a working folder a relative name still starts with "./", never with a "-".
    folder = ::getcwd(folder.data(), folder.size()) ? folder.c_str() : ".";
    if (!folder.ends_with('/')) folder += '/';
    std::vector<std::string> absolute;
    for (const auto& document : documents) absolute.push_back(document.starts_with('/') ? document : folder + document);
    return absolute;
}

std::variant<pid_t, LauncherAlert> handle(const std::string& executable, const std::vector<std::string>& documents,
                                          char* const* environment) {
    const LauncherLink link = LauncherLink::from(bundleInfo(executable));
    UniqueFd programFile;
    const LinkTarget target = usableTarget(link.target) ? LinkTarget::inspect(*link.target, programFile) : LinkTarget{};
    auto decision = decide(link, target, absoluteDocuments(documents));
    if (auto* alert = std::get_if<LauncherAlert>(&decision)) return std::move(*alert);
    try {
        const auto& request = std::get<LaunchRequest>(decision);
        if (!programFile) throw SubprocessError(damagedExecutable);
        // The app is the user's: it gets the environment the launcher was given, and outlives the launcher. Machine
        // code is started through the file opened above, so no link swapped in since reaches another program.
        if (loadedByTheKernel(programFile.get()))
            return Subprocess::startDetachedFrom(programFile.get(), request.executable, request.arguments, environment);
        // A script is started by its path, which its interpreter opens again and hands it as its own name ($0):
        // the path is proven once more, link-free down to the very file checked, just before.
        UniqueFd again;
        if (LinkTarget::inspect(*link.target, again) != target || !again || !sameFile(again.get(), programFile.get()))
            throw SubprocessError(damagedExecutable);
        return Subprocess::startDetached(request.executable, request.arguments, environment);
    } catch (const SubprocessError& error) {
        return LauncherAlert::openingFailed(link.name, error.what());
    }
}

int exitStatus(const std::variant<pid_t, LauncherAlert>& outcome) {
    const auto* alert = std::get_if<LauncherAlert>(&outcome);
    return alert && !alert->reminder ? 1 : 0;
}

std::string ownExecutable() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
    path.resize(static_cast<size_t>(length));
    return path;
}

}  // namespace sorvel::LinkLauncher
