/*
 * Builds the small app bundle that stands at a moved app's original place, and reads such a bundle
 * back. build assembles everything under a staging folder: it gathers the property list in memory,
 * adds the icon, writes the files, copies in the executable and runs the signing step last. The
 * keys it stores about the move are what target later uses to find the destination and the
 * relocation's id. shippedExecutable locates the program that is to be copied in.
 */
#include "RelocationLauncher.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/FileIdentity.h"
#include "platform/AtomicFile.h"
#include "platform/FileCopy.h"
#include "platform/PropertyListValue.h"
#include "platform/Subprocess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

namespace sorvel::RelocationLauncher {

namespace {

constexpr std::int64_t launcherInfoLimit = std::int64_t{1} << 20;
// 32 MiB. Icon files are much larger than property lists, so they get their own cap.
constexpr std::int64_t iconLimit = std::int64_t{32} << 20;
// Only these keys pass from the original app to the launcher. Anything else, such as an update
// feed, stays behind, while the document types let the launcher be offered for the same files.
constexpr std::array<std::string_view, 8> copiedInfoKeys = {"CFBundleName",
                                                            "CFBundleDisplayName",
                                                            "CFBundleShortVersionString",
                                                            "CFBundleVersion",
                                                            "CFBundleDevelopmentRegion",
                                                            "CFBundleDocumentTypes",
                                                            "LSApplicationCategoryType",
                                                            "NSHumanReadableCopyright"};
// Ad-hoc signing has no meaning here: the step stays, run like any outside program, and changes nothing.
constexpr std::string_view signer = "/bin/true";

// Turns every failure into an empty result, since both the property list and the icon are optional
// for a launcher.
std::optional<std::string> readBounded(const FileURL& url, std::int64_t limit) {
    try {
        return FileIdentity::withParent(
            url, [&](int parent, const std::string& name) { return noFollowBoundedRead(parent, name, limit, url); });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An unreadable or malformed list gives an empty dictionary: build then copies no keys, and target
// finds no launcher.
PropertyListValue::Dictionary readInfo(const FileURL& bundle) {
    auto bytes = readBounded(bundle.appending("Contents").appending("Info.plist"), launcherInfoLimit);
    if (!bytes) return {};
    auto parsed = PropertyListValue::parse(*bytes);
    if (!parsed || !parsed->dictionaryValue()) return {};
    return *parsed->dictionaryValue();
}

}  // namespace

// Returns the bundle inside `staging`; putting it in place is left to the caller. A failure
// partway throws and leaves the partly built bundle there.
FileURL build(const FileURL& app, const RelocationJournal& journal, const FileURL& executable,
              const std::optional<std::string>& icon, const FileURL& staging) {
    const FileURL bundle = staging.appending(app.lastPathComponent(), true);
    const FileURL contents = bundle.appending("Contents", true);
    const FileURL resources = contents.appending("Resources", true);
    createDirectories(contents.appending("MacOS", true), 0755);
    createDirectories(resources, 0755);

    const PropertyListValue::Dictionary original = readInfo(app);
    PropertyListValue::Dictionary info;
    for (auto key : copiedInfoKeys)
        if (auto found = original.find(key); found != original.end()) info.emplace(std::string(key), found->second);
    // The suffix keeps the launcher's identifier apart from the app's own: "com.example.editor"
    // becomes "com.example.editor.sorvel-link", and an app without an identifier gives
    // "app.sorvel-link".
    info["CFBundleIdentifier"] = journal.bundleID.value_or("app") + ".sorvel-link";
    info["CFBundleExecutable"] = std::string(executableName);
    info["CFBundlePackageType"] = "APPL";
    info["CFBundleInfoDictionaryVersion"] = "6.0";
    // Keeps the launcher out of the Dock while it runs.
    info["LSUIElement"] = true;
    info["NSPrincipalClass"] = "NSApplication";
    info["LSMinimumSystemVersion"] = "14.0";
    info["NSHighResolutionCapable"] = true;
    // target needs this path and the relocation id below to recognise a launcher, so the keys must
    // match in both methods.
    info[std::string(targetKey)] = journal.destination.path;
    info[std::string(bundleKey)] = journal.bundleID.value_or("");
    info[std::string(volumeKey)] = journal.destinationVolumeName;
    info[std::string(volumeIdentityKey)] = journal.destinationVolume;
    info[std::string(relocationKey)] = journal.id.uuidString();

    // A supplied icon wins over the app's own. With neither, the launcher is built without an icon
    // key.
    if (icon) {
        writeFileAtomically(resources.appending("AppIcon.icns"), *icon, 0644);
        info["CFBundleIconFile"] = "AppIcon";
    } else if (auto found = original.find("CFBundleIconFile");
               found != original.end() && found->second.stringValue() && !found->second.stringValue()->empty()) {
        std::string name = *found->second.stringValue();
        // The key may omit the extension: "Editor" becomes "Editor.icns", while "Editor.icns" is
        // kept.
        if (FileURL(name).pathExtension().empty()) name += ".icns";
        // A name with folders in it would reach outside the Resources folder.
        if (name.find('/') == std::string::npos && name != ".." && name != ".")
            if (auto bytes = readBounded(app.appending("Contents").appending("Resources").appending(name), iconLimit)) {
                // The key is set only once the bytes were read and written, so the property list
                // doesn't name an icon that isn't there.
                writeFileAtomically(resources.appending(name), *bytes, 0644);
                info["CFBundleIconFile"] = name;
            }
    }
    // Must follow the icon step, which may still add a key to `info`.
    writeFileAtomically(contents.appending("Info.plist"),
                        PropertyListValue(info).serialized(PropertyListValue::Format::xml), 0644);
    writeFileAtomically(contents.appending("PkgInfo"), "APPL????", 0644);
    const FileURL program = contents.appending("MacOS").appending(executableName);
    FileCopy::copyItem(executable, program);
    // Sets the mode explicitly, so the program can be started whatever permissions the copy
    // carried.
    if (::chmod(program.path.c_str(), 0755) != 0) throw ReviewFailure("Couldn't prepare the launcher.");
    sign(bundle);
    return bundle;
}

// Both a failure to start the tool and an unsuccessful exit become a ReviewFailure; the second
// carries the tool's output, trimmed of surrounding whitespace.
void sign(const FileURL& bundle) {
    Subprocess::Request request;
    request.executable = std::string(signer);
    request.arguments = {bundle.path};
    request.environment = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
    request.timeout = Subprocess::Seconds(60);
    Subprocess::Result result;
    try {
        result = Subprocess::run(request);
    } catch (const SubprocessError& error) {
        throw ReviewFailure(std::string("Couldn't sign the launcher. ") + error.what());
    }
    if (!result.exited || result.status != 0) {
        std::string text = result.output;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(text.begin());
        throw ReviewFailure("Couldn't sign the launcher. " + text);
    }
}

// Both values must be present as strings. The pair holds the moved app's location and the
// relocation's id, and an ordinary app gives nothing.
std::optional<std::pair<FileURL, std::string>> target(const FileURL& bundle) {
    const PropertyListValue::Dictionary info = readInfo(bundle);
    auto path = info.find(targetKey);
    auto id = info.find(relocationKey);
    if (path == info.end() || id == info.end() || !path->second.stringValue() || !id->second.stringValue())
        return std::nullopt;
    return std::make_pair(FileURL(*path->second.stringValue(), true), *id->second.stringValue());
}

std::optional<FileURL> shippedExecutable(const FileURL& program) {
    const FileURL folder = program.deletingLastPathComponent();
    // The configured location relative to the program's folder is tried first, then that folder
    // itself. Normalising is purely textual: /a/bin/../lib becomes /a/lib without consulting the
    // disk.
    for (const FileURL& candidate :
         {FileURL((std::filesystem::path(folder.path) / SORVEL_LAUNCHER_FROM_APPLICATION / "SorvelLinkLauncher")
                      .lexically_normal()
                      .string()),
          folder.appending("SorvelLinkLauncher")}) {
        struct stat status {};
        // stat follows links, so a link to a regular file counts. The file must also be executable
        // by the current user.
        if (::stat(candidate.path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.path.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace sorvel::RelocationLauncher
