/*
 * Tests which items of a system Library folder count as junk, first through the rules for a single
 * item and then through the finder that walks a whole library. The rules go by place and name,
 * then by the item's identity, and for launch items by the property list and the program it names.
 * Library folder, required owner and the test for a program's existence are all arguments, so the
 * rules run on invented paths and on scratch trees alike. The last test compares the finder's list
 * with what the rules say about the items it left out.
 */
#include "ApplicationsFixture.h"

#include "SorvelScanner/Applications/SystemJunk.h"
#include "SorvelScanner/Applications/SystemJunkFinder.h"
#include "platform/CancellationError.h"

#include <linux/fs.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <tuple>

namespace sorvel {
namespace {

using testing::identityOf;
using testing::ReviewTree;
using Kind = SystemJunk::Kind;
using Format = PropertyListValue::Format;

// Expected refusals, compared word for word with what SystemJunk::refusal returns.
constexpr const char* notJunk = "This item is not system junk Sorvel can remove.";
constexpr const char* unreadable = "This background item could not be read, so Sorvel leaves it alone.";
constexpr const char* cannotTell =
    "Sorvel can't tell which program this background item starts, so it leaves it alone.";
constexpr const char* stillInstalled = "The program this background item starts is still installed.";
constexpr const char* bundled = "This background item belongs to an installed app.";
constexpr const char* creativeCloud =
    "Use Creative Cloud to uninstall Adobe applications and choose which preferences to retain.";

TEST(SystemJunkTest, AppleItemsAndKindsByPlace) {
    // Some names match as a whole and in any case: "diagnosticreports" is Apple's, while
    // "colorsyncx" with its extra letter is not. Names that start with a dot are treated the same
    // way.
    for (const char* name : {"com.apple.Safari", "AppleStuff", ".hidden", "ColorSync", "diagnosticreports",
                             "org.cups.printers", "regid.1986-01.com", "Install.log"})
        EXPECT_TRUE(SystemJunk::isApple(name)) << name;
    for (const char* name : {"com.vendor.app", "colorsyncx", "vendor.log"}) EXPECT_FALSE(SystemJunk::isApple(name));

    // Nothing is created below /L; the kind follows from the path alone.
    const FileURL library("/L", true);
    // An item must lie directly in its folder, except that DiagnosticReports and its Retired
    // subfolder are looked into, and there only for report extensions, in any case. Application
    // Support asks for a name shaped like a bundle identifier, so "Vendor" has no kind. Launch
    // items need ".plist" in lower case. Sorvel's own caches are left out in any case.
    const std::vector<std::pair<std::string, std::optional<Kind>>> table = {
        {"/L/Caches/com.vendor.cache", Kind::cache},
        {"/L/Caches/com.apple.cache", std::nullopt},
        {"/L/Caches/ColorSync", std::nullopt},
        {"/L/Caches/Sorvel", std::nullopt},
        {"/L/Caches/LOCAL.SORVEL.APP", std::nullopt},
        {"/L/Caches/local.quenlow.old", std::nullopt},
        {"/L/Caches/deeper/com.vendor.cache", std::nullopt},
        {"/L/Logs/vendor.log", Kind::log},
        {"/L/Logs/DiagnosticReports/Tool_2024.ips", Kind::log},
        {"/L/Logs/DiagnosticReports/Tool.IPS", Kind::log},
        {"/L/Logs/DiagnosticReports/notes.txt", std::nullopt},
        {"/L/Logs/DiagnosticReports/Retired/Old.panic", Kind::log},
        {"/L/Application Support/com.vendor.app", Kind::leftover},
        {"/L/Application Support/Vendor", std::nullopt},
        {"/L/LaunchDaemons/com.vendor.daemon.plist", Kind::leftover},
        {"/L/LaunchDaemons/com.vendor.daemon", std::nullopt},
        {"/L/LaunchAgents/com.vendor.agent.PLIST", std::nullopt},
        {"/L/Other/com.vendor.app", std::nullopt},
    };
    for (const auto& [path, kind] : table) EXPECT_EQ(SystemJunk::kind(FileURL(path), library), kind) << path;
}

TEST(SystemJunkTest, RefusalsBeforeAnythingIsRead) {
    const FileURL library("/L", true);
    // Claims that no program exists, so no row can be refused because its program is still
    // installed.
    const auto never = [](const std::string&) { return false; };
    // The kind is the caller's claim and must agree with the place: a log folder passed as a cache
    // is refused. Paths with "//", "." or ".." are refused even when they lead to a valid item.
    // Links and pipes are never junk, and the flags 0x2 and 0x80000 each mark an item as
    // protected. A name ending in ".plist" must be a file, while com.vendor.app may be a folder; a
    // folder is fine directly in Logs but not in DiagnosticReports.
    const std::vector<std::tuple<std::string, FileIdentity, Kind, std::optional<std::string>>> table = {
        {"/L/Caches//com.vendor.cache", identityOf(S_IFDIR), Kind::cache, notJunk},
        {"/L/Caches/./com.vendor.cache", identityOf(S_IFDIR), Kind::cache, notJunk},
        {"/L/Caches/../Caches/com.vendor.cache", identityOf(S_IFDIR), Kind::cache, notJunk},
        {"/L/Logs/vendor", identityOf(S_IFDIR), Kind::cache, notJunk},
        {"/L/Caches/com.vendor.cache", identityOf(S_IFLNK), Kind::cache, notJunk},
        {"/L/Caches/com.vendor.cache", identityOf(S_IFIFO), Kind::cache, notJunk},
        {"/L/Caches/com.vendor.cache", identityOf(S_IFDIR, 0, 0x2), Kind::cache, "macOS protects this item."},
        {"/L/Caches/com.vendor.cache", identityOf(S_IFDIR, 0, 0x80000), Kind::cache, "macOS protects this item."},
        {"/L/Caches/com.vendor.cache", identityOf(S_IFDIR, 501), Kind::cache,
         "Only items installed with administrator rights use the administrator helper."},
        {"/L/Application Support/com.adobe.thing", identityOf(S_IFDIR), Kind::leftover, creativeCloud},
        {"/L/Application Support/com.vendor.app.plist", identityOf(S_IFDIR), Kind::leftover, notJunk},
        {"/L/Application Support/com.vendor.app.plist", identityOf(S_IFREG), Kind::leftover, std::nullopt},
        {"/L/Application Support/com.vendor.app", identityOf(S_IFDIR), Kind::leftover, std::nullopt},
        {"/L/LaunchDaemons/com.vendor.daemon.plist", identityOf(S_IFDIR), Kind::leftover, notJunk},
        {"/L/Logs/DiagnosticReports/Folder.ips", identityOf(S_IFDIR), Kind::log, notJunk},
        {"/L/Logs/DiagnosticReports/Tool.ips", identityOf(S_IFREG), Kind::log, std::nullopt},
        {"/L/Logs/vendor", identityOf(S_IFDIR), Kind::log, std::nullopt},
        {"/L/Caches/com.vendor.cache", identityOf(S_IFDIR), Kind::cache, std::nullopt},
    };
    // The 0 is the required owner, so the row with owner 501 is the one refused for its owner.
    for (const auto& [path, identity, kind, text] : table)
        EXPECT_EQ(SystemJunk::refusal(FileURL(path), identity, kind, library, 0, never), text) << path;
}

TEST(SystemJunkTest, LaunchItemsAreRemovableOnlyWhenTheirProgramIsKnownAndGone) {
    ReviewTree tree;
    // A program that really exists, for the row that must be refused as still installed.
    const std::string present = tree.file("bin/tool", "#!/bin/sh\n");
    using Keys = testing::Keys;
    // An item is removable only if its program is named by an absolute path and that path is gone.
    // The program is taken from Program or from the first of ProgramArguments; the flag after it
    // plays no part. BundleProgram wins over Program, so com.bundled is refused although
    // /nonexistent/x is missing. A relative path, one with ".." or arguments that are numbers
    // leave the program unknown, and unknown means keep.
    const std::vector<std::tuple<std::string, Keys, std::optional<std::string>>> table = {
        {"com.gone.daemon.plist", {{"Program", "/nonexistent/sorvel-gone"}}, std::nullopt},
        {"com.args.daemon.plist",
         {{"ProgramArguments", PropertyListValue::Array{"/nonexistent/sorvel-gone", "--flag"}}},
         std::nullopt},
        {"com.present.daemon.plist", {{"Program", present}}, stillInstalled},
        {"com.bundled.daemon.plist", {{"BundleProgram", "Contents/MacOS/x"}, {"Program", "/nonexistent/x"}}, bundled},
        {"com.relative.daemon.plist", {{"Program", "bin/tool"}}, cannotTell},
        {"com.dotdot.daemon.plist", {{"Program", "/opt/../nonexistent"}}, cannotTell},
        {"com.numbers.daemon.plist", {{"ProgramArguments", PropertyListValue::Array{1, 2}}}, cannotTell},
        {"com.none.daemon.plist", {{"Label", "com.none.daemon"}}, cannotTell},
    };
    for (const auto& [name, keys, text] : table) {
        const std::string path = tree.file("Library/LaunchDaemons/" + name, testing::plistBytes(keys, Format::binary));
        const FileIdentity identity = FileIdentity::read(FileURL(path));
        // The file's actual owner is passed as the required one, so the test gives the same
        // answers under any user.
        EXPECT_EQ(SystemJunk::refusal(FileURL(path), identity, Kind::leftover, tree.url("Library", true),
                                      identity.owner, SystemJunk::exists),
                  text)
            << name;
    }
    // Three files that yield no keys: 1,048,577 spaces, one byte more than 1 MiB; text that is no
    // property list; and a valid list whose top level is an array, not a dictionary. In each case
    // the item is kept.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"com.huge.daemon.plist", std::string(1'048'577, ' ')},
             {"com.garbage.daemon.plist", "not a property list"},
             {"com.array.daemon.plist", PropertyListValue(PropertyListValue::Array{"x"}).serialized(Format::xml)}}) {
        const std::string path = tree.file("Library/LaunchAgents/" + name, bytes);
        const FileIdentity identity = FileIdentity::read(FileURL(path));
        EXPECT_EQ(SystemJunk::refusal(FileURL(path), identity, Kind::leftover, tree.url("Library", true),
                                      identity.owner, SystemJunk::exists),
                  unreadable)
            << name;
    }
}

TEST(SystemJunkTest, ProgramExistsUnlessDefinitelyMissing) {
    ReviewTree tree;
    tree.file("present");
    tree.link("dangling", tree / "nowhere");
    tree.file("Private/hidden");
    ::chmod((tree / "Private").c_str(), 0);
    EXPECT_TRUE(SystemJunk::exists(tree / "present"));
    // The link itself is there, which is enough to count as existing.
    EXPECT_TRUE(SystemJunk::exists(tree / "dangling"));
    EXPECT_FALSE(SystemJunk::exists(tree / "missing"));
    // Lies in a folder with mode 0, where an ordinary user cannot look anything up.
    const std::string hidden = tree / "Private/hidden";
    // Runs as an ordinary user because root is not held back by permission bits. Neither the real
    // file nor the invented "-other" can be looked up there, and both must count as existing: only
    // a clear "not found" may lead to removal.
    const std::string report = testing::Unprivileged::run([&](const auto&) {
        return std::string(SystemJunk::exists(hidden) ? "exists" : "missing") + " " +
               std::string(SystemJunk::exists(hidden + "-other") ? "exists" : "missing");
    });
    // No suitable user on this machine is a reason to skip; any other failure of the child shows
    // up in the comparison below.
    if (report.starts_with("CHILD FAILED: user")) GTEST_SKIP() << report;
    EXPECT_EQ(report, "exists exists");
}

// Runs as root with root-owned items as on a real system; otherwise the fixture's own user stands in for root.
TEST(SystemJunkFinderTest, ListsRootOwnedJunkUnderAFixtureLibrary) {
    ReviewTree tree;
    // Taken once and used both for ageing the files and for the search, so the time the test takes
    // cannot move an item across the age limit.
    const auto now = std::chrono::system_clock::now();
    const std::uint32_t rootOwner = ::geteuid();
    const auto library = [&](const std::string& relative) { return "Library/" + relative; };
    const auto launchItem = [&](const std::string& relative, const testing::Keys& keys) {
        tree.file(library(relative), testing::plistBytes(keys, Format::xml));
    };
    // Most of these are left out for one reason each: an Apple, hidden or own name, a folder
    // posing as a report, an installed or registered app, Adobe, a foreign owner or a protecting
    // flag. Only com.vendor.cache and com.removed.app are found under every user.
    for (const char* folder : {"Caches/com.vendor.cache", "Caches/com.apple.cache", "Caches/ColorSync",
                               "Caches/.hidden", "Caches/sorvel.cache", "Caches/local.quenlow.cache",
                               "Logs/DiagnosticReports/Folder.ips", "Application Support/com.removed.app",
                               "Application Support/com.recent.app", "Application Support/com.installed.helper",
                               "Application Support/com.registered.app", "Application Support/com.adobe.thing",
                               "Application Support/com.other.owner", "Application Support/com.flagged.app"})
        tree.folder(library(folder));
    for (const char* file :
         {"Logs/vendor.log", "Logs/DiagnosticReports/Tool_2024.ips", "Logs/DiagnosticReports/notes.txt",
          "Logs/DiagnosticReports/Retired/Old.crash", "LaunchDaemons/com.noplist.daemon"})
        tree.file(library(file));
    launchItem("LaunchDaemons/com.gone.daemon.plist", {{"Program", "/nonexistent/sorvel-daemon"}});
    launchItem("LaunchDaemons/com.present.daemon.plist", {{"Program", tree.file("bin/tool")}});
    launchItem("LaunchDaemons/com.bundled.daemon.plist", {{"BundleProgram", "x"}});
    launchItem("LaunchAgents/com.gone.agent.plist",
               {{"ProgramArguments", PropertyListValue::Array{"/nonexistent/sorvel-agent", "--x"}}});
    // Ageing waits until everything exists, because creating an entry updates the modification
    // time of its folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree / "Library"))
        testing::age(entry.path().string(), now, 15);
    // The limit lies between the two ages: at 15 an item is listed, at 13 it is still too recent.
    testing::age(tree / library("Application Support/com.recent.app"), now, 13);
    const bool root = testing::runningAsRoot();
    if (root) {
        testing::chownTree(tree / library("Application Support/com.other.owner"), testing::otherUser());
        // Comes after the ageing, since an immutable inode no longer accepts new times. Setting
        // this flag takes root's rights.
        ASSERT_TRUE(ReviewTree::setInodeFlags(tree / library("Application Support/com.flagged.app"), FS_IMMUTABLE_FL));
    }

    // Only com.installed.app is listed, yet com.installed.helper must be left out too: sharing the
    // leading part of the identifier with an installed app is enough.
    const std::set<std::string> installed = {"com.installed.app"};
    // A second way for an identifier to be in use, asked by callback; com.registered.app is not in
    // the installed set.
    const auto registered = [](const std::string& identifier) { return identifier == "com.registered.app"; };
    const auto items =
        SystemJunkFinder::find(tree.url("Library", true), installed, registered, rootOwner, now, SystemJunk::exists);

    // Order counts: the folders come in a fixed sequence with Application Support ahead of the
    // launch items. The third value is the name derived for the owner: com.vendor.cache gives
    // com.vendor, a log or launch item loses its extension, and a folder in Application Support
    // keeps its whole name.
    std::vector<std::tuple<std::string, Kind, std::string>> expected = {
        {"Caches/com.vendor.cache", Kind::cache, "com.vendor"},
        {"Logs/vendor.log", Kind::log, "vendor"},
        {"Logs/DiagnosticReports/Tool_2024.ips", Kind::log, "Tool_2024"},
        {"Logs/DiagnosticReports/Retired/Old.crash", Kind::log, "Old"},
        {"Application Support/com.removed.app", Kind::leftover, "com.removed.app"},
        {"LaunchDaemons/com.gone.daemon.plist", Kind::leftover, "com.gone.daemon"},
        {"LaunchAgents/com.gone.agent.plist", Kind::leftover, "com.gone.agent"},
    };
    if (!root) {
        // Without root the "other owner" and the flagged folder are this user's own, hence junk as well.
        expected.insert(expected.begin() + 4,
                        std::make_tuple("Application Support/com.flagged.app", Kind::leftover, "com.flagged.app"));
        // Positions 4 and 5 put the two extra folders ahead of com.removed.app, which moves to 6
        // and keeps Application Support in name order: flagged, other, removed.
        expected.insert(expected.begin() + 5,
                        std::make_tuple("Application Support/com.other.owner", Kind::leftover, "com.other.owner"));
    }
    std::vector<std::tuple<std::string, Kind, std::string>> actual;
    for (const auto& item : items) {
        // Cuts the scratch folder and "Library/" off the front, leaving the relative paths used in
        // the expected list.
        actual.emplace_back(item.url.path.substr((tree / "Library/").size()), item.kind, item.owner);
        // The identity handed out must still match the file on disk, so the search itself may not
        // change an item.
        EXPECT_EQ(item.identity, FileIdentity::read(item.url)) << item.url.path;
    }
    EXPECT_EQ(actual, expected);

    // What the rules say about the candidates left out, as the review sheet and the helper would say it.
    const FileURL lib = tree.url("Library", true);
    const auto refusalOf = [&](const std::string& relative, Kind kind) {
        const FileURL url = tree.url(library(relative));
        // Reads the identity afresh and uses the same required owner as the search, so the answers
        // apply to the same items.
        return SystemJunk::refusal(url, FileIdentity::read(url), kind, lib, rootOwner, SystemJunk::exists);
    };
    EXPECT_EQ(refusalOf("LaunchDaemons/com.present.daemon.plist", Kind::leftover), stillInstalled);
    EXPECT_EQ(refusalOf("LaunchDaemons/com.bundled.daemon.plist", Kind::leftover), bundled);
    EXPECT_EQ(refusalOf("Logs/DiagnosticReports/Folder.ips", Kind::log), notJunk);
    EXPECT_EQ(refusalOf("Application Support/com.adobe.thing", Kind::leftover), creativeCloud);
    if (root) {
        // Only root could change the owner and set the flag above, so these two refusals exist
        // only in that case.
        EXPECT_EQ(refusalOf("Application Support/com.other.owner", Kind::leftover),
                  "Only items installed with administrator rights use the administrator helper.");
        EXPECT_EQ(refusalOf("Application Support/com.flagged.app", Kind::leftover), "macOS protects this item.");
    }

    std::stop_source stop;
    // Stop is requested before the search begins; it must then throw and not return a short list
    // that looks complete.
    stop.request_stop();
    EXPECT_THROW(
        SystemJunkFinder::find(lib, installed, registered, rootOwner, now, SystemJunk::exists, stop.get_token()),
        CancellationError);
}

}  // namespace
}  // namespace sorvel
