/*
 * Checks how a running app is tied to the files it may be using. identifiers collects bundle
 * identifiers from a bundle and the bundles around it, and conflictingIdentifiers takes such a
 * set, a home folder and a path and returns the identifiers that own the path. When a bundle is
 * passed too, its names add further locations, which bundleLocations returns by identifier. Tests
 * that read bundles build them in a ReviewTree.
 */
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "SorvelScanner/Junk/RunningAppOwnership.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using testing::ReviewTree;

// Gives the XML text of an Info.plist with any entries, for bundles that need more than an
// identifier.
std::string plistWith(PropertyListValue::Dictionary values) {
    return PropertyListValue(std::move(values)).serialized(PropertyListValue::Format::xml);
}

TEST(RunningAppOwnershipTest, IdentifiersOfNestedBundles) {
    ReviewTree tree;
    // Three bundles are nested in Big.app: one with a usable identifier, one whose identifier
    // contains a space, and one whose Info.plist cannot be parsed.
    tree.file("Big.app/Contents/Info.plist", testing::infoPlist("com.example.big"));
    tree.file("Big.app/Contents/Frameworks/Helper.app/Contents/Info.plist", testing::infoPlist("com.example.helper"));
    tree.file("Big.app/Contents/PlugIns/Ext.appex/Contents/Info.plist", testing::infoPlist("com.example big"));
    tree.file("Big.app/Contents/XPCServices/S.xpc/Contents/Info.plist", "garbage");

    using RunningAppOwnership::identifiers;
    // Without a bundle only the reported identifier counts, and an empty one is dropped.
    EXPECT_EQ(identifiers(std::nullopt, std::string("com.reported")), std::set<std::string>{"com.reported"});
    EXPECT_TRUE(identifiers(std::nullopt, std::string("")).empty());
    // The root and a relative path lead to no bundle, so the reported identifier is all that
    // remains.
    EXPECT_EQ(identifiers(FileURL("/", true), std::string("r")), std::set<std::string>{"r"});
    EXPECT_EQ(identifiers(FileURL("relative", true), std::string("r")), std::set<std::string>{"r"});
    // The search goes on upwards from the helper to Big.app, so both identifiers come back.
    EXPECT_EQ(identifiers(tree.url("Big.app/Contents/Frameworks/Helper.app", true), std::nullopt),
              (std::set<std::string>{"com.example.big", "com.example.helper"}));
    EXPECT_EQ(identifiers(tree.url("Big.app/Contents/PlugIns/Ext.appex", true), std::nullopt),
              std::set<std::string>{"com.example.big"});
    // An Info.plist that cannot be parsed does not stop the search: the outer bundle and the
    // reported identifier still count.
    EXPECT_EQ(identifiers(tree.url("Big.app/Contents/XPCServices/S.xpc", true), std::string("r")),
              (std::set<std::string>{"com.example.big", "r"}));

    // A FIFO in place of an Info.plist neither blocks nor counts.
    tree.folder("Pipe.app/Contents");
    // Opening a FIFO for reading normally waits for a writer, so a plain open would hang here.
    ASSERT_EQ(::mkfifo((tree / "Pipe.app/Contents/Info.plist").c_str(), 0600), 0);
    EXPECT_TRUE(identifiers(tree.url("Pipe.app", true), std::nullopt).empty());
}

TEST(RunningAppOwnershipTest, CanonicalPaths) {
    using RunningAppOwnership::canonicalPath;
    // On macOS /tmp and /var are links into /private, and both spellings have to compare as equal.
    EXPECT_EQ(canonicalPath(FileURL("/tmp/x")), "/private/tmp/x");
    EXPECT_EQ(canonicalPath(FileURL("/Users/u/a/../b/./c/")), "/Users/u/b/c");
    // Going up from the root stays at the root.
    EXPECT_EQ(canonicalPath(FileURL("/../..")), "/");
    // The prefix is recognized whatever its letter case, and the given case is kept.
    EXPECT_EQ(canonicalPath(FileURL("/VAR/x")), "/private/VAR/x");
    // Only a whole component counts: variable merely begins with var.
    EXPECT_EQ(canonicalPath(FileURL("/variable")), "/variable");
    EXPECT_TRUE(RunningAppOwnership::isSafeComponent("Slack"));
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "a\nb"})
        EXPECT_FALSE(RunningAppOwnership::isSafeComponent(name)) << name;
    // A name with a slash would add a level to the path, so it yields no locations at all.
    EXPECT_TRUE(RunningAppOwnership::conventionalLocations(FileURL("/Users/u", true), "a/b").empty());
}

TEST(RunningAppOwnershipTest, ConflictsWithTheSelection) {
    const FileURL home("/Users/u", true);
    const std::set<std::string> ids = {"com.x.app"};
    auto conflicts = [&](const std::string& path, const std::set<std::string>& running) {
        return RunningAppOwnership::conflictingIdentifiers(FileURL(path), home, running, std::nullopt);
    };
    // A path above an owned folder conflicts as well, since removing Caches would take the app's
    // folder with it.
    EXPECT_EQ(conflicts("/Users/u/Library/Caches", ids), ids);
    EXPECT_EQ(conflicts("/Users/u/Library/Caches/com.x.app/data", ids), ids);
    EXPECT_EQ(conflicts("/Users/u/Library/Preferences/com.x.app.plist", ids), ids);
    // Inside Containers the name of the container decides, however deep the path goes.
    EXPECT_EQ(conflicts("/Users/u/Library/Containers/com.x.app/Data/Library/Caches/f", ids), ids);
    EXPECT_TRUE(conflicts("/Users/u/Library/Containers/com.y.app/Data/Library/Caches/f", ids).empty());
    // Beginning with a running identifier is not enough: com.x.app2 is another app.
    EXPECT_TRUE(conflicts("/Users/u/Library/Caches/com.x.app2", ids).empty());
    // x/.. is resolved before the match, and the .log ending does not hide the identifier.
    EXPECT_EQ(conflicts("/Users/u/Library/Logs/x/../com.x.app.log", ids), ids);
    // This folder does not carry the identifier in its path, so the match has to come from a
    // location known for that identifier.
    EXPECT_EQ(conflicts("/Users/u/Library/Caches/Google/Chrome/Default", {"com.google.Chrome"}),
              std::set<std::string>{"com.google.Chrome"});
    EXPECT_EQ(conflicts("/Users/u/Library/Application Support/Google/Chrome", {"com.google.Chrome"}),
              std::set<std::string>{"com.google.Chrome"});
    EXPECT_EQ(conflicts("/Users/u/Library/Developer/Xcode/DerivedData/P", {"com.apple.dt.Xcode"}),
              std::set<std::string>{"com.apple.dt.Xcode"});
    EXPECT_TRUE(conflicts("/Users/u/Documents", ids).empty());
}

TEST(RunningAppOwnershipTest, ElectronAppByDisplayName) {
    ReviewTree tree;
    tree.folder("home");
    // The bundle is called Chat on disk and Chat Pro in its plist, so each match below shows which
    // of the two names it came from.
    tree.file("Chat.app/Contents/Info.plist",
              plistWith({{"CFBundleIdentifier", "com.chat.desktop"}, {"CFBundleDisplayName", "Chat Pro"}}));
    tree.folder("Chat.app/Contents/Frameworks/Electron Framework.framework");
    const FileURL home = tree.url("home", true);
    const std::set<std::string> running = {"com.chat.desktop"};
    const auto locations = RunningAppOwnership::bundleLocations(home, tree.url("Chat.app", true), running);
    ASSERT_TRUE(locations.contains("com.chat.desktop"));

    auto conflicts = [&](const std::string& relative) {
        return RunningAppOwnership::conflictingIdentifiers(tree.url(relative), home, running,
                                                           tree.url("Chat.app", true));
    };
    EXPECT_EQ(conflicts("home/Library/Application Support/Chat Pro/Code Cache"), running);
    EXPECT_EQ(conflicts("home/Library/Caches/Chat"), running);
    EXPECT_EQ(conflicts("home/Library/Logs/Chat Pro.log"), running);
    // The names do not own the whole support folder: Code Cache in it conflicts, Local Storage
    // beside it does not.
    EXPECT_TRUE(conflicts("home/Library/Application Support/Chat Pro/Local Storage").empty());
    // Not running under that identifier: the bundle's names own nothing.
    EXPECT_TRUE(RunningAppOwnership::bundleLocations(home, tree.url("Chat.app", true), {"com.other"}).empty());
    // Another user's home never consults the system-wide caches.
    for (const auto& url : locations.at("com.chat.desktop"))
        EXPECT_FALSE(url.path.starts_with("/Library/Caches")) << url.path;
}

}  // namespace
}  // namespace sorvel
