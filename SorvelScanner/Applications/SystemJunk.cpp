/*
 * Decides from path, name and file facts whether an item under a library folder is a removable
 * cache, log or leftover. kind() classifies by path alone, without touching the disk. refusal()
 * runs kind() again, compares the answer with the caller's claim, checks the identity it was
 * handed and, for launch items, reads the property list to see whether the program is gone.
 * Nothing from kind() means "not junk", while nothing from refusal() means no objection to
 * removal.
 */
#include "SystemJunk.h"

#include "AppLeftoverFinder.h"
#include "FileFlagBits.h"
#include "HelperPath.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "platform/PropertyListValue.h"
#include "platform/UnicodeText.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cctype>

namespace sorvel::SystemJunk {

namespace {

// Compared as whole names with a lowercased name, so entries must be lowercase.
constexpr std::array<std::string_view, 30> appleNames = {"colorsync",
                                                         "desktop pictures",
                                                         "crashreporter",
                                                         "diagnosticreports",
                                                         "diagnosticreportsfornewhardware",
                                                         "lkdc-setup.log",
                                                         "mcxtools.log",
                                                         "windowserver",
                                                         "xsan",
                                                         "hidfw-crashlogs",
                                                         "bluetooth",
                                                         "corecapture",
                                                         "systemprofiler",
                                                         "install.log",
                                                         "displaypolicy",
                                                         "powermanagement",
                                                         "dirhelper",
                                                         "softwareupdate",
                                                         "mobiledevice",
                                                         "corestorage",
                                                         "fsck_apfs.log",
                                                         "fsck_hfs.log",
                                                         "fsck_apfs_error.log",
                                                         "fsck_msdos.log",
                                                         "fsck_exfat.log",
                                                         "fontregistry",
                                                         "loginwindow",
                                                         "coreservices",
                                                         "spotlight",
                                                         "iconservices"};
// The closing dot ends the match at a whole component: "org.cups.printd" matches, "org.cupsider"
// does not.
constexpr std::array<std::string_view, 12> systemPrefixes = {
    "com.apple.",   "org.cups.",    "org.openldap.", "org.ntp.",        "org.postfix.", "org.isc.",
    "com.openssh.", "org.openssh.", "org.samba.",    "org.macosforge.", "org.xquartz.", "regid."};
constexpr std::array<std::string_view, 6> crashExtensions = {"ips", "crash", "diag", "spin", "hang", "panic"};
constexpr std::string_view notJunk = "This item is not system junk Sorvel can remove.";
constexpr std::uint32_t protectedFlags = FileFlagBits::userImmutable | FileFlagBits::userAppend |
                                         FileFlagBits::systemImmutable | FileFlagBits::systemAppend |
                                         FileFlagBits::restricted | FileFlagBits::dataless;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
// The size test must come first: for a shorter text the unsigned subtraction would wrap and substr
// would throw. An empty suffix matches any text, which kind() relies on for "Application Support".
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string parentPath(const FileURL& url) { return url.deletingLastPathComponent().path; }
// kind() compares these paths as exact strings, so trailing slashes are dropped: "/Library/" and
// "/Library" both give "/Library/Caches". A library of "/" gives "/Caches", not "//Caches".
std::string inLibrary(const FileURL& library, std::string_view relative) {
    std::string path = library.path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return (path == "/" ? "" : path) + "/" + std::string(relative);
}

// Gives nothing only when the item names one absolute program path and programExists reports it
// gone; every doubt becomes a refusal.
std::optional<std::string> launchItemRefusal(const FileURL& url, const ProgramExists& programExists) {
    const std::string unreadable = "This background item could not be read, so Sorvel leaves it alone.";
    std::optional<PropertyListValue> plist;
    try {
        const std::string bytes = FileIdentity::withParent(url, [&](int parent, const std::string& name) {
            return noFollowBoundedRead(parent, name, 1'048'576, url);
        });
        plist = PropertyListValue::parse(bytes);
    } catch (...) {
        // A failed read or parse becomes a refusal text here, because refusal() promises not to
        // throw.
        return unreadable;
    }
    const auto* dictionary = plist ? plist->dictionaryValue() : nullptr;
    if (!dictionary) return unreadable;
    if (dictionary->count("BundleProgram")) return "This background item belongs to an installed app.";
    std::optional<std::string> program;
    // Program takes precedence, as in launchd. If it is absent or not a string, the first entry of
    // ProgramArguments is used.
    if (auto it = dictionary->find("Program"); it != dictionary->end() && it->second.stringValue()) {
        program = *it->second.stringValue();
    } else if (auto args = dictionary->find("ProgramArguments"); args != dictionary->end()) {
        const auto* list = args->second.arrayValue();
        if (list && !list->empty()) {
            bool allStrings = true;
            // One element that is not a string discards the whole list, though only the first is
            // used: ["/opt/x/run", 5] leaves the program unknown.
            for (const auto& element : *list) allStrings = allStrings && element.stringValue();
            if (allStrings) program = *list->front().stringValue();
        }
    }
    // A bare name such as "run" depends on a search path, so its existence can't be tested here;
    // it falls through to the last refusal, as does "/opt/x/../run".
    if (program && startsWith(*program, "/") && program->find("/../") == std::string::npos)
        return programExists(*program)
                   ? std::optional<std::string>("The program this background item starts is still installed.")
                   : std::nullopt;
    return "Sorvel can't tell which program this background item starts, so it leaves it alone.";
}

}  // namespace

const FileURL& library() {
    static const FileURL url("/Library", true);
    return url;
}

// Ignores case. Hidden names, which start with a dot, count as the system's too.
bool isApple(std::string_view name) {
    const std::string lower = UnicodeText::lowercased(name);
    if (startsWith(lower, "com.apple") || startsWith(lower, "apple") || startsWith(lower, ".")) return true;
    for (auto known : appleNames)
        if (lower == known) return true;
    for (auto prefix : systemPrefixes)
        if (startsWith(lower, prefix)) return true;
    return false;
}

std::string identifier(const FileURL& url) {
    std::string name = url.lastPathComponent();
    // Removes the six characters of ".plist" once, and only in lowercase.
    if (endsWith(name, ".plist")) name.resize(name.size() - 6);
    return name;
}

// The parent must equal a searched folder exactly, so anything deeper gives nothing. Names are
// screened first, whatever the folder.
std::optional<Kind> kind(const FileURL& item, const FileURL& lib) {
    const std::string name = item.lastPathComponent();
    if (name.empty() || isApple(name)) return std::nullopt;
    const std::string lower = UnicodeText::lowercased(name);
    if (startsWith(lower, "local.sorvel") || startsWith(lower, "sorvel") || startsWith(lower, "local.quenlow"))
        return std::nullopt;
    const std::string parent = parentPath(item);
    if (parent == inLibrary(lib, "Caches")) return Kind::cache;
    // The DiagnosticReports folder itself never gets here as a log, since isApple() knows its
    // name; its contents are judged one by one below.
    if (parent == inLibrary(lib, "Logs")) return Kind::log;
    if (parent == inLibrary(lib, "Logs/DiagnosticReports") ||
        parent == inLibrary(lib, "Logs/DiagnosticReports/Retired")) {
        const std::string extension = UnicodeText::lowercased(item.pathExtension());
        for (auto known : crashExtensions)
            if (extension == known) return Kind::log;
        return std::nullopt;
    }
    // The suffix is cut before the identifier test: "com.vendor.tool.plist" in LaunchDaemons is
    // tested as "com.vendor.tool", while a support folder's name is tested whole.
    for (auto [folder, suffix] : {std::pair<std::string_view, std::string_view>{"Application Support", ""},
                                  {"LaunchDaemons", ".plist"},
                                  {"LaunchAgents", ".plist"}}) {
        if (parent != inLibrary(lib, folder)) continue;
        if (!endsWith(name, suffix)) return std::nullopt;
        return AppLeftoverFinder::isBundleIdentifier(name.substr(0, name.size() - suffix.size()))
                   ? std::optional<Kind>(Kind::leftover)
                   : std::nullopt;
    }
    return std::nullopt;
}

bool exists(const std::string& path) {
    // lstat does not follow links, so a dangling link exists. Errors other than ENOENT, such as
    // EACCES, also count as existing.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

// Type, flags and owner come from the identity passed in, not from a new look at the disk, so the
// caller must supply one that belongs to this item.
std::optional<std::string> refusal(const FileURL& item, const FileIdentity& identity, Kind claimed, const FileURL& lib,
                                   std::uint32_t rootOwner, const ProgramExists& programExists) {
    if (!HelperPath::isWellFormed(item.path)) return std::string(notJunk);
    // The claim is never taken at face value: "/Library/Logs/Tool" claimed as a cache is really a
    // log and is refused.
    const auto actual = kind(item, lib);
    if (!actual || *actual != claimed) return std::string(notJunk);
    if (identity.isSymbolicLink() || (!identity.isDirectory() && !identity.isRegular())) return std::string(notJunk);
    if ((identity.flags & protectedFlags) != 0) return "macOS protects this item.";
    if (identity.owner != rootOwner)
        return "Only items installed with administrator rights use the administrator helper.";
    const std::string parent = parentPath(item);
    switch (claimed) {
    case Kind::leftover:
        // Matches anywhere in the identifier and in any case, but only for leftovers; caches and
        // logs skip this test.
        if (UnicodeText::lowercased(identifier(item)).find("adobe") != std::string::npos)
            return "Use Creative Cloud to uninstall Adobe applications and choose which preferences to retain.";
        // Launch items must be regular files, because their content decides the answer.
        if (parent == inLibrary(lib, "LaunchDaemons") || parent == inLibrary(lib, "LaunchAgents")) {
            if (!identity.isRegular()) return std::string(notJunk);
            return launchItemRefusal(item, programExists);
        }
        // In Application Support a directory normally passes, but one whose name ends in ".plist"
        // does not.
        if (item.pathExtension() == "plist" && !identity.isRegular()) return std::string(notJunk);
        return std::nullopt;
    case Kind::log:
        // Crash reports must be files, whereas directly in Logs a directory is accepted.
        if ((parent == inLibrary(lib, "Logs/DiagnosticReports") ||
             parent == inLibrary(lib, "Logs/DiagnosticReports/Retired")) &&
            !identity.isRegular())
            return std::string(notJunk);
        return std::nullopt;
    case Kind::cache: return std::nullopt;
    }
    return std::string(notJunk);
}

}  // namespace sorvel::SystemJunk
