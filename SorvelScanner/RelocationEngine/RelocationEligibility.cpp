/*
 * Decides whether an item may leave the Mac and says why not in text meant for the user. inspect
 * judges the chosen item by itself: first by identity and location, then by folder rules or, for
 * an app, by its Info.plist and telltale paths in its bundle. checkEntry applies the ownership,
 * cloud and lock rules to one entry of a tree and throws on refusal, while exfatNameProblem and
 * collidingNames take a whole inventory and return text for the first offending path. The folder
 * rules of inspect and checkEntry share toolOwnedNames and the package extensions, so an item
 * refused as a choice is also refused when nested in a chosen folder.
 */
#include "RelocationEligibility.h"

#include "ExfatUpcase.h"
#include "RelocationDrive.h"
#include "RelocationText.h"
#include "RelocationTreeCursor.h"
#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "model/FileIdentity.h"
#include "platform/LinkLauncherKeys.h"
#include "platform/PathComponents.h"
#include "platform/PropertyListValue.h"
#include "platform/UnicodeText.h"

#include <unistd.h>

#include <array>
#include <set>

namespace sorvel::RelocationEligibility {

namespace {

// Tested against the standardized path. Both /etc and /private/etc appear because macOS makes the
// first a link to the second, so either spelling is caught.
constexpr std::array<std::string_view, 14> protectedRoots = {
    "/System",         "/Library",        "/usr", "/bin",   "/sbin",    "/opt",         "/etc", "/private/etc",
    "/private/var/vm", "/private/var/db", "/dev", "/cores", "/Volumes", "/Users/Shared"};
constexpr std::array<std::string_view, 2> selfUpdateFrameworks = {"Sparkle.framework", "Squirrel.framework"};
constexpr std::string_view selfUpdateFeedKey = "SUFeedURL";
// 1 MiB, or 1,048,576 bytes, the cap passed to the read of an app's Info.plist, which is held in
// memory whole.
constexpr std::int64_t infoLimit = std::int64_t{1} << 20;
// The slash is absent because it separates the components of a path, so a name cut from one can't
// hold it. Trailing dots, trailing spaces and control characters are tested separately in
// exfatNameProblem.
constexpr std::string_view exfatForbidden = "\"*:<>?\\|";
constexpr std::string_view alreadyLinkText = "This is already a link to another location.";

// Lowercasing makes the later comparisons ignore case: "Editor.APP" gives "app", without the dot.
std::string lowerExtension(std::string_view name) {
    return UnicodeText::lowercased(FileURL(std::string(name)).pathExtension());
}

bool isPackageExtension(const std::string& extension) {
    for (auto known : FilePolicy::virtualMachineExtensions)
        if (extension == known) return true;
    for (auto known : FilePolicy::photoLibraryExtensions)
        if (extension == known) return true;
    return false;
}

// Reads through the parent folder without following a link at the file itself. A missing,
// malformed or non-dictionary file gives an empty result, which inspect later turns into a
// refusal.
PropertyListValue::Dictionary infoDictionary(const FileURL& app) {
    try {
        const FileURL info = app.appending("Contents").appending("Info.plist");
        const std::string bytes = FileIdentity::withParent(info, [&](int parent, const std::string& name) {
            return noFollowBoundedRead(parent, name, infoLimit, info);
        });
        auto parsed = PropertyListValue::parse(bytes);
        if (parsed && parsed->dictionaryValue()) return *parsed->dictionaryValue();
    } catch (const std::exception&) {
        // Unreadable details give an empty dictionary.
    }
    return {};
}

// Null covers both a missing key and a value that isn't a string, so callers need one test. The
// pointer is only good while the dictionary lives, so don't pass a temporary.
const std::string* text(const PropertyListValue::Dictionary& dictionary, std::string_view key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : found->second.stringValue();
}

// One sign is enough: an update key in the property list, a bundled update framework, or the
// app-update.yml file. The cheap dictionary lookups come before the disk checks.
bool selfUpdating(const FileURL& url, const PropertyListValue::Dictionary& info) {
    if (info.contains(selfUpdateFeedKey) || info.contains("KSProductID")) return true;
    for (auto framework : selfUpdateFrameworks)
        if (bundleHas("Contents/Frameworks/" + std::string(framework), url)) return true;
    return bundleHas("Contents/Resources/app-update.yml", url);
}

// Gives the first reason that applies, or nothing when the folder may move. The order decides
// which text the user sees: Library has its own advice, so it is tested before the general
// protection of personal folders.
std::optional<std::string> folderReason(const FileURL& url, const std::string& path, const FilePolicy& policy) {
    const std::string home = PathComponents::standardized(policy.home().path);
    if (FilePolicy::contains(home + "/Library", path))
        return "App data in Library stays on your Mac. Use the app's own storage setting instead.";
    if (auto reason = FilePolicy::personalProtectionReason(url, policy.home())) {
        // The policy's advice to choose individual items doesn't fit here, since inspect accepts
        // only folders and apps. The match is on the exact ending of the policy's sentence, so
        // rewording it there would let the original text through.
        if (reason->ends_with("Choose the individual items inside it instead."))
            return "Standard folders stay in place. Choose the folders inside it instead.";
        return reason;
    }
    if (FilePolicy::contains("/Applications", path))
        return "Folders in Applications usually hold app suites. Move the apps one at a time.";
    if (isPackageExtension(lowerExtension(url.lastPathComponent())))
        return "Move this with the app that owns it (Photos, Final Cut Pro or your virtual machine app).";
    if (toolOwnedNames().contains(url.lastPathComponent()))
        return "This belongs to a tool with its own storage setting.";
    return std::nullopt;
}

}  // namespace

const std::set<std::string, std::less<>>& toolOwnedNames() {
    // Built once, on first use, and shared by reference afterwards. std::less<> allows lookups by
    // string_view without building a string. Matching is exact, letter case included.
    static const std::set<std::string, std::less<>> names = {"Docker",           "com.docker.docker",
                                                             ".colima",          ".lima",
                                                             ".orbstack",        "OrbStack",
                                                             "rancher-desktop",  "Containers",
                                                             "Group Containers", "Mobile Documents",
                                                             "CloudStorage",     ".Trash",
                                                             ".Trashes",         ".DocumentRevisions-V100",
                                                             ".Spotlight-V100",  ".fseventsd",
                                                             "Docker.raw",       "Docker.qcow2"};
    return names;
}

// Asks for the identity of the target and treats an IdentityError as absence, so a path that can't
// be read counts as not there.
bool bundleHas(std::string_view relativePath, const FileURL& url) {
    FileURL target = url;
    const std::string relative(relativePath);
    for (auto piece : PathComponents::of(relative)) target = target.appending(piece);
    try {
        FileIdentity::read(target);
        return true;
    } catch (const IdentityError&) {
        return false;
    }
}

// The checks run from general to specific and the first refusal wins. Property list details are
// read only for apps that passed every location and ownership check.
RelocationCandidate inspect(const FileURL& url, const FilePolicy& policy,
                            const std::optional<std::string>& ownBundleID) {
    RelocationCandidate candidate;
    candidate.url = url;
    const std::string last = url.lastPathComponent();
    const bool app = lowerExtension(last) == "app";
    candidate.kind = app ? RelocationKind::app : RelocationKind::folder;
    // The four characters cut are ".app" in whatever case: "Editor.app" becomes "Editor". An app's
    // property list may replace this name further down.
    candidate.name = app ? last.substr(0, last.size() - 4) : last;
    // Warnings are dropped because they describe a move that won't happen. Whatever name, kind and
    // bundle identifier are already known stay in the returned candidate.
    auto refuse = [&](std::string reason) {
        candidate.blockedReason = std::move(reason);
        candidate.warnings.clear();
        return candidate;
    };

    FileIdentity identity;
    try {
        identity = FileIdentity::read(url);
    } catch (const IdentityError&) {
        return refuse("It can't be read, or it's already a link to another location.");
    }
    if (identity.isSymbolicLink()) return refuse(std::string(alreadyLinkText));
    if (!identity.isDirectory()) return refuse("Choose a folder or an app.");

    const std::string path = PathComponents::standardized(url.path);
    // These two are compared exactly, not as roots to search under, because a person's own folders
    // lie beneath them.
    bool system = path == "/" || path == "/Users";
    for (auto root : protectedRoots) system = system || FilePolicy::contains(root, path);
    if (system) return refuse("System and shared locations stay on your Mac.");
    if (Relocation::isSorvelMarker(url)) return refuse("This is a copy Sorvel keeps for undo.");
    for (const std::string& excluded : policy.exclusions())
        if (FilePolicy::contains(excluded, path)) return refuse("This location is excluded in Settings.");
    // Only a definite "not internal" refuses. When the answer is unknown, the item goes on to the
    // remaining checks.
    if (auto internal = isInternal(url); internal && !*internal) return refuse("It's already on an external drive.");
    // Compares with the user running the process, so an app installed by root is refused even if
    // its files are readable.
    if (identity.owner != ::getuid())
        return refuse(app ? "Installed for all users by an installer. Moving it needs administrator rights, which "
                            "Sorvel doesn't use."
                          : "It belongs to another user or the system.");
    if (identity.flags & (FileIdentity::immutableFlag | FileIdentity::appendOnlyFlag))
        return refuse("It's locked. Unlock it in Finder \u203A Get Info first.");
    const auto components = PathComponents::of(path);
    // Stops before the last component so that an app isn't refused for its own name:
    // /Applications/Editor.app passes, but /Applications/Editor.app/Contents is refused because of
    // the component above it.
    for (size_t i = 0; i + 1 < components.size(); ++i)
        if (UnicodeText::lowercased(components[i]).ends_with(".app")) return refuse("It's inside an app.");

    if (!app) {
        if (auto reason = folderReason(url, path, policy)) return refuse(*reason);
        return candidate;
    }

    const PropertyListValue::Dictionary info = infoDictionary(url);
    // The launcher an earlier move left in an app's place: moving it would move the stand-in, not the app.
    if (text(info, LinkLauncherKeys::targetKey)) return refuse(std::string(alreadyLinkText));
    if (const std::string* id = text(info, "CFBundleIdentifier")) candidate.bundleID = *id;
    // The display name is preferred over the plain bundle name. If the one picked is empty, the
    // name taken from the file stays.
    const std::string* display = text(info, "CFBundleDisplayName");
    const std::string* shown = display ? display : text(info, "CFBundleName");
    if (shown && !shown->empty()) candidate.name = UnicodeText::decodedForDisplay(*shown);
    // An empty dictionary means that Contents/Info.plist gave nothing usable. A Wrapper or
    // WrappedBundle entry identifies the iPhone and iPad layout, which gets its own explanation.
    if (info.empty())
        return refuse(bundleHas("Wrapper", url) || bundleHas("WrappedBundle", url)
                          ? "iPhone and iPad apps can't be moved."
                          : "This app's details couldn't be read.");
    if (ownBundleID && candidate.bundleID == ownBundleID) return refuse("Sorvel can't move itself.");
    if (bundleHas("Contents/_MASReceipt", url))
        return refuse("App Store apps can't be moved. macOS can keep large App Store apps on an external drive: App "
                      "Store \u203A Settings.");
    if (candidate.bundleID == "com.apple.dt.Xcode") return refuse("Xcode's command-line tools need it on your Mac.");
    if (candidate.bundleID && candidate.bundleID->starts_with("com.adobe."))
        return refuse("Adobe apps must be managed with Creative Cloud.");
    if (bundleHas("Contents/Library/SystemExtensions", url) || bundleHas("Contents/Library/Extensions", url))
        return refuse("It installs a system extension (driver, VPN or security tool), so it must stay on your Mac.");
    // From here on findings only warn; the move stays possible.
    if (selfUpdating(url, info)) candidate.warnings.emplace_back(selfUpdatingWarning);
    // The loop stops at the first folder found, so an app with both LoginItems and LaunchAgents
    // gets the warning once.
    for (auto helpers : {"Contents/Library/LoginItems", "Contents/Library/LaunchAgents",
                         "Contents/Library/LaunchDaemons", "Contents/Library/LaunchServices"})
        if (bundleHas(helpers, url)) {
            candidate.warnings.emplace_back(helpersWarning);
            break;
        }
    return candidate;
}

// `path` is relative to the moved item and empty for the item itself, in which case the message
// shows `name`. `owner` is the user id that each entry must have.
void checkEntry(const std::string& path, const std::string& name, const StatxRecord& status, std::uint32_t owner,
                bool app) {
    const std::string& shown = path.empty() ? name : path;
    const FileIdentity identity = FileIdentity::fromStatx(status);
    if (status.uid != owner)
        throw ReviewFailure(quotedText("", shown,
                                       " belongs to another user or the system, so it can't be moved without "
                                       "administrator rights."));
    // A dataless file has its metadata on disk but not its contents, so there is nothing local to
    // copy.
    if (identity.flags & FileIdentity::datalessFlag)
        throw ReviewFailure(
            quotedText("", shown, " is stored only in the cloud. Download it first, or keep it where it is."));
    if (identity.flags & (FileIdentity::immutableFlag | FileIdentity::appendOnlyFlag))
        throw ReviewFailure(quotedText("", shown, " is locked. Unlock it in Finder \u203A Get Info first."));
    // The rules below apply to folders only. An app's bundle moves as a unit, and nested helper
    // apps are an ordinary part of it.
    if (app) return;
    if (toolOwnedNames().contains(name))
        throw ReviewFailure(quotedText("", shown, " belongs to a tool with its own storage setting."));
    const std::string extension = lowerExtension(name);
    if (extension == "app" || isPackageExtension(extension))
        throw ReviewFailure(quotedText("", shown, " must be moved on its own or with the app that owns it."));
}

std::optional<std::string> exfatNameProblem(const RelocationInventory& inventory) {
    for (const auto& [path, entry] : inventory) {
        // The empty path stands for the moved item itself and has no last component to test.
        if (path.empty()) continue;
        const std::string_view name = relocationLastComponent(path);
        // For example, "notes." and "a:b" are both refused, the first by its ending and the second
        // by the character loop.
        bool bad = name.ends_with('.') || name.ends_with(' ') || UnicodeText::containsControlCharacters(name);
        for (char c : exfatForbidden) bad = bad || name.find(c) != std::string_view::npos;
        if (bad) return quotedText("", path, " has a name exFAT can't store. Rename it, or use an APFS drive.");
    }
    return std::nullopt;
}

// Compares whole relative paths, so equal names in different folders don't collide. insert reports
// false when the key is already present, which marks the second of the two spellings.
std::optional<std::string> collidingNames(const RelocationInventory& inventory, RelocationFormat format) {
    std::set<std::string> composed;
    // The drive compares the names as they are, unit by unit, so its key is taken before any composition.
    std::set<std::u32string> upcased;
    for (const auto& [path, entry] : inventory) {
        if (path.empty()) continue;
        // Checked for every format: "é" as one code point and as "e" plus a combining accent give
        // the same NFC key.
        if (!composed.insert(UnicodeText::nfc(path)).second)
            return quotedText("", path,
                              " and another item in its folder have the same name spelled in two ways (composed and "
                              "decomposed accents). Rename one of them, then try again.");
        // The format test comes first, so other formats skip the up-casing. On exFAT, "Notes" and
        // "notes" give the same key and the later one is reported.
        if (format == RelocationFormat::exfat && !upcased.insert(ExfatUpcase::upcased(path)).second)
            return quotedText("", path,
                              " and another item in its folder differ only in letter case, which exFAT drives can't "
                              "tell apart. Rename one of them, or use an APFS drive.");
    }
    return std::nullopt;
}

}  // namespace sorvel::RelocationEligibility
