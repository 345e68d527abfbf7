/*
 * Decides which of the vendor's own routes the user is sent to for removing an app, and confirms
 * that decision right before the target is opened. The search tries a single uninstaller signed by
 * the app's team, then Creative Cloud or the help page for Adobe apps, and last the app itself.
 * The resulting value carries the target's address, identity and team. Validation reads the disk
 * again and compares it with these, so a target swapped in between is refused.
 */
#include "AppUninstallHandoff.h"

#include "SorvelScanner/Applications/FileFlagBits.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/FileURLString.h"
#include "platform/UnicodeText.h"

#include <map>
#include <set>

namespace sorvel {

namespace {

const std::string changedAppText = "The selected app changed. Refresh the inventory before opening its uninstaller.";
const std::string unverifiedText =
    "The uninstaller changed or its publisher could not be verified. Refresh the inventory.";

// Only the identifier is lowercased, so the prefix must be given in lower case. An app without an
// identifier never matches.
bool startsWith(const std::optional<std::string>& identifier, std::string_view prefix) {
    return identifier && UnicodeText::lowercased(*identifier).rfind(prefix, 0) == 0;
}

// This system's own programs, the system's apps and anything marked as the system's own.
bool isProtectedApp(const InstalledApplication& app) {
    // The dot at the end keeps the match to whole name parts: "local.sorvel.tool" matches,
    // "local.sorvelx.tool" does not.
    return app.isSystemApplication() || startsWith(app.bundleID, "local.sorvel.");
}

// Missing and unreadable look the same to the caller. The search depends on this, since it must
// skip such places and not throw.
std::optional<FileIdentity> readIdentity(const FileURL& url) {
    try {
        return FileIdentity::read(url);
    } catch (...) {
        return std::nullopt;
    }
}

// A folder that is not a link, read now.
std::optional<FileIdentity> folderIdentity(const FileURL& url) {
    auto identity = readIdentity(url);
    if (!identity || !identity->isDirectory() || identity->isSymbolicLink()) return std::nullopt;
    return identity;
}

// Removes the extension together with its dot: "Foo.app" has 7 characters, less 3 and 1 leaves
// "Foo".
std::string stemOf(const FileURL& bundle) {
    std::string name = bundle.lastPathComponent();
    const std::string extension = bundle.pathExtension();
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return name;
}

// Every place a vendor puts an uninstaller for `app`, as the names and folders suggest.
std::vector<FileURL> candidateLocations(const InstalledApplication& app) {
    const FileURL parent = app.url.deletingLastPathComponent();
    const std::string stem = stemOf(app.url);
    // A set, because the bundle's file name and the app's name are often equal; the four names
    // then shrink to two.
    std::set<std::string> names = {"Uninstall " + stem, stem + " Uninstaller", "Uninstall " + app.name,
                                   app.name + " Uninstaller"};
    std::vector<FileURL> candidates;
    for (const auto& name : names) {
        // A separator in the app's name would make the path point into another folder, so such a
        // name is skipped.
        if (name.find_first_of("/\\") != std::string::npos) continue;
        candidates.push_back(parent.appending(name));
        candidates.push_back(parent.appending(name + ".app"));
    }
    std::vector<FileURL> folders = {app.url.appending("Contents").appending("Helpers", true),
                                    app.url.appending("Contents").appending("Resources", true)};
    const std::string parentName = parent.lastPathComponent();
    // The plain names "Uninstall.app" and "Uninstaller.app" do not say which app they belong to.
    // They are looked for beside the app only in a folder named after it: for
    // /Applications/Foo/Foo.app in /Applications/Foo, but for /Applications/Foo.app not in
    // /Applications.
    if (parentName == stem || parentName == app.name) folders.push_back(parent);
    for (const auto& folder : folders) {
        candidates.push_back(folder.appending("Uninstall.app"));
        candidates.push_back(folder.appending("Uninstaller.app"));
    }
    return candidates;
}

AppUninstallHandoff fileHandoff(AppUninstallHandoff::Kind kind, const FileURL& target, FileIdentity identity,
                                std::optional<std::string> team) {
    return {kind, FileURLString::absoluteString(target), identity, std::move(team)};
}

}  // namespace

const std::string& AppUninstallHandoff::adobeInstructionsURL() {
    static const std::string address = "https://helpx.adobe.com/creative-cloud/help/uninstall-remove-app.html";
    return address;
}

// Nothing comes back both when no code identity is read and when the identity has no team, so
// callers must not take two empty results for a match.
std::optional<std::string> AppUninstallHandoff::teamIdentifier(const FileURL& url,
                                                               const CodeIdentity::TrustedTeams& trusted) {
    const auto identity = CodeIdentity::read(url, trusted);
    return identity ? identity->teamIdentifier : std::nullopt;
}

std::optional<FileURL> AppUninstallHandoff::uninstallerBundle(const FileURL& candidate) {
    // No Finder aliases here: a candidate is used as it is, and a symbolic link is never one.
    const auto identity = readIdentity(candidate);
    // Whether the candidate is a folder is not tested here; the search does that through
    // folderIdentity before it accepts one.
    if (!identity || identity->isSymbolicLink()) return std::nullopt;
    if (UnicodeText::lowercased(candidate.pathExtension()) != "app") return std::nullopt;
    if (!CodeIdentity::executableURL(candidate)) return std::nullopt;
    return FileURL(candidate.path, false);
}

std::optional<AppUninstallHandoff> AppUninstallHandoff::find(const InstalledApplication& app,
                                                             const FileURL& applications,
                                                             const std::optional<FileURL>& creativeCloud,
                                                             const CodeIdentity::TrustedTeams& trusted,
                                                             std::uint32_t rootOwner) {
    if (isProtectedApp(app)) return std::nullopt;
    const auto current = readIdentity(app.url);
    // An app that differs from its inventory entry gets no hand-off, because everything below
    // would describe another bundle.
    if (!current || *current != app.identity) return std::nullopt;
    const bool adobe = startsWith(app.bundleID, "com.adobe.");

    std::set<std::string> found;
    for (const auto& candidate : candidateLocations(app))
        if (auto bundle = uninstallerBundle(candidate)) found.insert(bundle->path);

    std::optional<std::string> appTeam;
    std::map<std::string, FileIdentity> verified;
    // Signatures are read only when there is something to compare the app's team with. In other
    // cases the team stays empty, even if the app is signed.
    if (!found.empty() || (adobe && creativeCloud)) {
        appTeam = teamIdentifier(app.url, trusted);
        if (appTeam) {
            for (const auto& path : found) {
                const FileURL candidate(path);
                // The app can be its own candidate: Uninstall.app in a folder named Uninstall has
                // the folder's name as its stem. An unsigned candidate has no team and fails the
                // comparison, as the app's team is known to be present here.
                if (path == app.url.path || teamIdentifier(candidate, trusted) != appTeam) continue;
                if (auto identity = folderIdentity(candidate)) verified.emplace(path, *identity);
            }
        }
    }
    // Two or more matches are ambiguous. None is picked, and the search goes on as if there were
    // none.
    if (verified.size() == 1)
        return fileHandoff(Kind::uninstaller, FileURL(verified.begin()->first), verified.begin()->second, appTeam);

    if (adobe) {
        // Creative Cloud must carry the app's own team. When it does not, or is not a folder, an
        // Adobe app still gets the help page and never reaches the general rule below.
        if (creativeCloud && appTeam && teamIdentifier(*creativeCloud, trusted) == appTeam)
            if (auto identity = folderIdentity(*creativeCloud))
                return fileHandoff(Kind::creativeCloud, *creativeCloud, *identity, appTeam);
        return AppUninstallHandoff{Kind::adobeHelp, adobeInstructionsURL(), std::nullopt, std::nullopt};
    }

    const FileURL parent = app.url.deletingLastPathComponent();
    // True only strictly below the applications folder: /Applications/Vendor/Foo.app counts, while
    // for /Applications/Foo.app the parent is the applications folder itself and the second test
    // rules it out.
    const bool inVendorFolder =
        FilePolicy::contains(applications.path, parent.path) && !FilePolicy::contains(parent.path, applications.path);
    const bool systemExtensions =
        readIdentity(app.url.appending("Contents").appending("Library").appending("SystemExtensions")).has_value();
    // The team may be empty here, which is allowed because validate returns for this kind before
    // it compares teams.
    if ((app.identity.owner == rootOwner && inVendorFolder) || systemExtensions)
        return fileHandoff(Kind::appInstructions, app.url, app.identity, appTeam);
    return std::nullopt;
}

void AppUninstallHandoff::validate(const InstalledApplication& app, const CodeIdentity::TrustedTeams& trusted) const {
    // Reading the identity can itself throw, which passes on to the caller as a different error
    // from the changed-app text.
    if (isProtectedApp(app) || FileIdentity::read(app.url) != app.identity) throw ReviewFailure(changedAppText);
    // The help page has no file to read again, so the check is that the address is exactly the
    // fixed one.
    if (kind == Kind::adobeHelp) {
        if (url != adobeInstructionsURL()) throw ReviewFailure("Uninstall instructions are unavailable.");
        return;
    }
    const auto target = fileURL();
    if (!identity || !target) throw ReviewFailure(unverifiedText);
    // The comparison covers every kind that has a file target, including the app itself, and comes
    // before the early return below.
    if (FileIdentity::read(*target) != *identity || identity->isSymbolicLink() ||
        UnicodeText::lowercased(target->pathExtension()) != "app")
        throw ReviewFailure(unverifiedText);
    if (kind == Kind::appInstructions) return;
    // The first test is needed because two missing teams would compare as equal and let an
    // unsigned target pass.
    if (!team || teamIdentifier(*target, trusted) != team || teamIdentifier(app.url, trusted) != team)
        throw ReviewFailure(unverifiedText);
}

std::optional<FileURL> AppUninstallHandoff::fileURL() const { return FileURLString::parse(url); }

std::string AppUninstallHandoff::guidance(Kind kind, std::string_view appName) {
    const std::string name(appName);
    switch (kind) {
    case Kind::uninstaller:
        return "Continue in " + name +
               "'s verified vendor uninstaller. Choose which settings to keep there. Sorvel will check the result "
               "when you return.";
    case Kind::creativeCloud:
        return "In Creative Cloud, find " + name +
               ", open its menu and choose Uninstall. Choose which preferences to keep there.";
    case Kind::appInstructions:
        return "This app needs its own uninstall procedure. No separate verified uninstaller was found. Open the "
               "app and use its uninstall command or Help instructions.";
    // Leaves the switch for the text at the end, which also gives the function a result after the
    // last case.
    case Kind::adobeHelp: break;
    }
    return "No verified Adobe uninstaller or Creative Cloud app was found. Follow Adobe's instructions to remove this "
           "version.";
}

}  // namespace sorvel
