#include "LinkLauncher.h"

#include "platform/Subprocess.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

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
        // The app is the user's: it gets the environment the launcher was given, and outlives the launcher. It is
        // started through the file opened above, machine code and script alike, so no link or folder swapped in since
        // reaches another program: a script's interpreter is handed the descriptor's /proc path, which opens that
        // very file again, never a name on the drive that could lead elsewhere by then.
        return Subprocess::startDetachedFrom(programFile.get(), request.executable, request.arguments, environment);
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
