/*
 * Walks the root folders depth first and collects application bundles, along with coverage entries
 * for places it skipped or could not read. One Walk serves all roots of a scan, so the folders
 * already seen and the growing result are shared between them. A folder goes through visit, which
 * reads it as a bundle or lists it and hands the entries to visitChild, which calls visit again
 * one level down. The result is sorted and moved out once, after the last root.
 */
#include "ApplicationInventory.h"

#include "FileFlagBits.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "SorvelScanner/Policy/BundleInfo.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "model/FileIdentity.h"
#include "platform/CancellationError.h"
#include "platform/LocalizedStandardCompare.h"
#include "platform/Statx.h"

#include <fcntl.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace sorvel::ApplicationInventory {

namespace {

constexpr const char* measuredText = "Application bundles inventoried within this root.";
constexpr const char* excludedText = "Excluded application location.";
constexpr const char* notDirectoryText = "Linked, placeholder or non-directory application location.";
constexpr const char* nestedVolumeText = "Nested volume requires a separate selected root.";
constexpr const char* linkedEntryText = "Linked application entry omitted.";
constexpr const char* depthText = "Application discovery depth limit reached.";
constexpr const char* uninspectedText = "Application entry could not be inspected.";
constexpr const char* unavailableText =
    "Application metadata or directory unavailable; absence does not establish an orphan.";

// The no-follow status of `url`, with the mount facts an identity leaves out. Throws IdentityError.
StatxRecord statusOf(const FileURL& url) {
    // The root folder has no parent to open, so it is read directly; other paths go through their
    // parent folder. An empty record becomes an exception, which the walk turns into a coverage
    // entry.
    std::optional<StatxRecord> record;
    if (url.path == "/")
        record = Statx::at(AT_FDCWD, "/");
    else
        record =
            FileIdentity::withParent(url, [](int parent, const std::string& name) { return Statx::at(parent, name); });
    if (!record) throw IdentityError::unavailable();
    return *record;
}

// Another file system than the folder that listed it, also a bind mount of the same one.
// A white-space or line-break character (Unicode's White_Space) begins at `text[at]`.
bool isWhiteSpaceAt(std::string_view text, size_t at) {
    static constexpr std::string_view multiByte[] = {
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    const char c = text[at];
    if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
    // An encoded space can only match at its first byte, since UTF-8 continuation bytes never
    // start a character: a no-break space, C2 A0, matches at C2 and not at A0.
    for (std::string_view space : multiByte)
        if (text.substr(at).starts_with(space)) return true;
    return false;
}

// Not empty, no slash or backslash, no white space or line break.
bool isUsableIdentifier(std::string_view identifier) {
    if (identifier.empty()) return false;
    for (size_t i = 0; i < identifier.size(); ++i)
        if (identifier[i] == '/' || identifier[i] == '\\' || isWhiteSpaceAt(identifier, i)) return false;
    return true;
}

std::string withoutExtension(const std::string& name) {
    const std::string_view extension = PathComponents::extension(name);
    // The extra one removes the dot: "Notes.app" has 9 bytes and an extension of 3, so the first 5
    // are kept.
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

const std::string* stringFor(const PropertyListValue::Dictionary& info, std::string_view key) {
    auto it = info.find(key);
    return it == info.end() ? nullptr : it->second.stringValue();
}

class Walk {
public:
    Walk(const std::vector<std::string>& exclusions, std::stop_token stop) : excluded_(exclusions), stop_(stop) {}

    void root(const FileURL& url) {
        // A root earns its measured entry only if the visit added nothing: one excluded subfolder
        // raises the count from 0 to 1 and the root gets none. A root already seen also adds
        // nothing, so it is still recorded as measured.
        const size_t before = result_.coverage.size();
        visit(url, 0, nullptr);
        if (result_.coverage.size() == before) record(url, CoverageState::measured, measuredText);
    }

    ApplicationInventoryResult finish() && {
        // Stable, so apps whose names compare equal keep the order in which the walk found them.
        std::stable_sort(result_.applications.begin(), result_.applications.end(),
                         [](const InstalledApplication& a, const InstalledApplication& b) {
                             return localizedStandardCompare(a.name, b.name) < 0;
                         });
        return std::move(result_);
    }

private:
    void record(const FileURL& url, CoverageState state, const char* detail) {
        result_.coverage.emplace_back(url, state, detail);
    }

    void visit(const FileURL& url, int depth, const StatxRecord* parent) {
        checkCancellation(stop_);
        if (excluded_.contains(url.path)) return record(url, CoverageState::excluded, excludedText);
        try {
            const StatxRecord status = statusOf(url);
            const FileIdentity identity = FileIdentity::fromStatx(status);
            if (!identity.isDirectory() || (identity.flags & FileFlagBits::dataless) != 0)
                return record(url, CoverageState::unsupported, notDirectoryText);
            // A root comes without a parent, so it may itself be a mount point; below it, crossing
            // into another mount ends the descent.
            if (parent && status.isMountInside(*parent))
                return record(url, CoverageState::unsupported, nestedVolumeText);
            // Marked before reading, so a folder reached again, for instance through a root nested
            // in another, gets no second app or coverage entry.
            if (!seen_.emplace(identity.device, identity.inode).second) return;
            // The bundle test comes before the depth test: with the limit at 12, an app at level
            // 12 is still read, while a plain folder there is recorded as partial. Returning here
            // also keeps apps nested inside a bundle out of the inventory.
            if (UnicodeText::lowercased(url.pathExtension()) == "app") return readBundle(url, identity);
            if (depth >= depthLimit) return record(url, CoverageState::partial, depthText);
            const auto children = FileIdentity::withParent(url, [&](int folder, const std::string& name) {
                return noFollowDirectoryURLs(folder, name, url, stop_);
            });
            for (const FileURL& child : children) visitChild(child, depth, status);
        } catch (const CancellationError&) {
            // Kept ahead of the general handler so that a stop request ends the whole walk and is
            // not recorded as an unreadable folder.
            throw;
        } catch (const std::exception&) {
            record(url, CoverageState::unavailable, unavailableText);
        }
    }

    void visitChild(const FileURL& child, int depth, const StatxRecord& folder) {
        checkCancellation(stop_);
        std::optional<StatxRecord> status;
        try {
            status = statusOf(child);
        } catch (const IdentityError&) {
            return record(child, CoverageState::partial, uninspectedText);
        }
        // The status read above only picks the branch; visit reads it afresh for a folder.
        if (status->isDirectory()) return visit(FileURL(child.path, true), depth + 1, &folder);
        // Plain files leave no trace; links, sockets and other special entries are recorded, so
        // they keep a root from counting as measured.
        if (status->isRegular()) return;
        record(child, CoverageState::unsupported, linkedEntryText);
    }

    // Throws for an unreadable or malformed Info.plist and for a bundle that changed while it was read.
    void readBundle(const FileURL& bundle, const FileIdentity& identity) {
        const auto info = BundleInfo::read(bundle);
        // The identity from before the read must still hold afterwards; otherwise the plist may
        // belong to a replaced bundle, and visit records the place as unavailable without adding
        // an app.
        if (FileIdentity::read(bundle) != identity) throw IdentityError::unavailable();
        InstalledApplication app;
        app.url = FileURL(bundle.path, true);
        if (const std::string* identifier = stringFor(info, "CFBundleIdentifier");
            identifier && isUsableIdentifier(*identifier))
            app.bundleID = *identifier;
        // Texts from the bundle's Info.plist: bytes that are not UTF-8 are replaced before they reach a screen, an
        // evidence sentence or a report.
        if (const std::string* name = stringFor(info, "CFBundleDisplayName"))
            app.name = UnicodeText::decodedForDisplay(*name);
        else if (const std::string* bundleName = stringFor(info, "CFBundleName"))
            app.name = UnicodeText::decodedForDisplay(*bundleName);
        else
            app.name = withoutExtension(bundle.lastPathComponent());
        if (const std::string* version = stringFor(info, "CFBundleShortVersionString"))
            app.version = UnicodeText::decodedForDisplay(*version);
        if (const std::string* build = stringFor(info, "CFBundleVersion"))
            app.build = UnicodeText::decodedForDisplay(*build);
        app.identity = identity;
        result_.applications.push_back(std::move(app));
    }

    PathMatcher excluded_;
    std::stop_token stop_;
    std::set<std::pair<uint64_t, uint64_t>> seen_;  // device and inode of every folder and bundle reached
    ApplicationInventoryResult result_;
};

}  // namespace

std::vector<FileURL> defaultRoots(const FileURL& home) {
    return {FileURL("/Applications", true), FileURL("/System/Applications", true),
            home.appending("Applications", true)};
}

// A root that does not exist yields an unavailable entry and the next one is visited. When roots
// overlap, the first to reach a folder claims it.
ApplicationInventoryResult scan(const std::vector<FileURL>& roots, const std::vector<std::string>& exclusions,
                                std::stop_token stop) {
    Walk walk(exclusions, stop);
    for (const FileURL& root : roots) walk.root(root);
    return std::move(walk).finish();
}

std::set<std::string> bundleIDs(const std::vector<InstalledApplication>& applications) {
    std::set<std::string> identifiers;
    for (const auto& app : applications)
        if (app.bundleID) identifiers.insert(*app.bundleID);
    return identifiers;
}

}  // namespace sorvel::ApplicationInventory
