/*
 * Checks the rules of the administrator helper: which bundles it refuses and with which sentence,
 * when a running program counts as inside an item, how the process list is read, and who is an
 * administrator. The Applications folder, the required owner and the process folder are passed in
 * as arguments, so most cases run against a scratch tree. A few checks read the machine's own
 * accounts and processes and are skipped where the current user cannot support them.
 */
#include "ApplicationsFixture.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <tuple>

namespace sorvel {
namespace {

using testing::bundle;
using testing::identityOf;
using testing::ReviewTree;

// These sentences are compared in full, so a change of wording in the rules has to be repeated
// here.
constexpr const char* notEligible = "This bundle is not eligible for app uninstalling.";
constexpr const char* directOnly =
    "Only apps directly in the Applications folder can be removed with administrator rights.";
constexpr const char* suite = "This app is part of an application suite. Use the vendor's uninstaller so the rest of "
                              "the suite is removed with it.";
constexpr const char* extension =
    "This app installs a system extension. Use the app's own uninstaller so macOS turns the extension off first.";
constexpr const char* adobeText =
    "Use Creative Cloud to uninstall Adobe applications and choose which preferences to retain.";

TEST(ProtectedUninstallRulesTest, WhichBundlesTheHelperMayRemove) {
    ReviewTree tree;
    bundle(tree, "Applications/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    // Different case and an extra suffix: the item must still be recognized as Sorvel's own.
    bundle(tree, "Applications/Own.app", {{"CFBundleIdentifier", "LOCAL.SORVEL.APP.Helper"}});
    bundle(tree, "Applications/Adobe.app", {{"CFBundleIdentifier", "com.adobe.Photoshop"}});
    // The twin of the row above in capitals. The Adobe rule compares case, so this one is allowed,
    // unlike Sorvel's own identifier.
    bundle(tree, "Applications/AdobeCaps.app", {{"CFBundleIdentifier", "COM.ADOBE.Photoshop"}});
    // Outside the Applications folder as well, which shows that the Adobe answer comes before the
    // one about the place.
    bundle(tree, "Elsewhere/Adobe.app", {{"CFBundleIdentifier", "com.adobe.Illustrator"}});
    bundle(tree, "Applications/Utilities/Suite.app", {{"CFBundleIdentifier", "com.example.suite"}});
    bundle(tree, "Users/someone/Applications/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    bundle(tree, "Applications/Ext.app", {{"CFBundleIdentifier", "com.example.ext"}});
    tree.folder("Applications/Ext.app/Contents/Library/SystemExtensions");
    bundle(tree, "Applications/ExtFile.app", {{"CFBundleIdentifier", "com.example.extfile"}});
    tree.file("Applications/ExtFile.app/Contents/Library/SystemExtensions");
    bundle(tree, "Applications/ExtLink.app", {{"CFBundleIdentifier", "com.example.extlink"}});
    // The target is never created. The link alone must count as an extension, so the check may not
    // follow it; a plain file in that place counts too.
    tree.link("Applications/ExtLink.app/Contents/Library/SystemExtensions", tree / "nowhere");
    // A bundle folder without an Info.plist.
    tree.folder("Applications/Empty.app/Contents");
    tree.folder("Applications/LinkedPlist.app/Contents");
    // A valid property list reached through a link out of the bundle. It must not count as the
    // bundle's own, so LinkedPlist.app is refused like one without any.
    tree.file("elsewhere.plist",
              testing::plistBytes({{"CFBundleIdentifier", "com.example.linked"}}, PropertyListValue::Format::xml));
    tree.link("Applications/LinkedPlist.app/Contents/Info.plist", tree / "elsewhere.plist");

    const FileURL applications = tree.url("Applications", true);
    const std::string apps = applications.path;
    using Row = std::tuple<std::string, FileIdentity, std::optional<std::string>, std::optional<std::string>>;
    // Each row holds the path, the identity, the reviewed bundle identifier and the expected
    // refusal, where nullopt means allowed. The identity is the caller's claim, not read from
    // disk, so Tool.app is refused when it is given as a file or link. Without a reviewed
    // identifier the comparison with the bundle's own is skipped. Paths with "/./" or "//" are
    // refused, not tidied up, and case counts both in ".app" and in the name of the parent folder.
    const std::vector<Row> table = {
        {apps + "/Tool.app", identityOf(S_IFDIR), "com.example.tool", std::nullopt},
        {apps + "/Tool.app", identityOf(S_IFDIR), std::nullopt, std::nullopt},
        {apps + "/Tool.app", identityOf(S_IFDIR), "com.example.other",
         "The app changed after you reviewed it. Refresh the inventory."},
        {apps + "/Tool.app", identityOf(S_IFREG), "com.example.tool", notEligible},
        {apps + "/Tool.app", identityOf(S_IFLNK), "com.example.tool", notEligible},
        {apps + "/Tool.app", identityOf(S_IFDIR, 0, 0x80000), "com.example.tool",
         "System application — inspection only."},
        {apps + "/Tool.app", identityOf(S_IFDIR, 501), "com.example.tool",
         "Only apps installed with administrator rights use the administrator helper."},
        {apps + "/Tool.APP", identityOf(S_IFDIR), std::nullopt, notEligible},
        {apps + "/./Tool.app", identityOf(S_IFDIR), std::nullopt, notEligible},
        {apps + "//Tool.app", identityOf(S_IFDIR), std::nullopt, notEligible},
        {"Applications/Tool.app", identityOf(S_IFDIR), std::nullopt, notEligible},
        {apps + "/Own.app", identityOf(S_IFDIR), std::nullopt, "Sorvel can't uninstall itself."},
        {apps + "/Adobe.app", identityOf(S_IFDIR), std::nullopt, adobeText},
        {apps + "/AdobeCaps.app", identityOf(S_IFDIR), std::nullopt, std::nullopt},
        {tree / "Elsewhere/Adobe.app", identityOf(S_IFDIR), std::nullopt, adobeText},
        {apps + "/Utilities/Suite.app", identityOf(S_IFDIR), std::nullopt, suite},
        {tree / "Users/someone/Applications/Tool.app", identityOf(S_IFDIR), std::nullopt, directOnly},
        {tree / "applications/Tool.app", identityOf(S_IFDIR), std::nullopt, directOnly},
        {apps + "/Empty.app", identityOf(S_IFDIR), std::nullopt, notEligible},
        {apps + "/LinkedPlist.app", identityOf(S_IFDIR), std::nullopt, notEligible},
        {apps + "/Ext.app", identityOf(S_IFDIR), std::nullopt, extension},
        {apps + "/ExtFile.app", identityOf(S_IFDIR), std::nullopt, extension},
        {apps + "/ExtLink.app", identityOf(S_IFDIR), std::nullopt, extension},
    };
    // The final 0 is the owner an app must have, which is why the row with owner 501 is refused.
    for (const auto& [path, identity, bundleID, text] : table)
        EXPECT_EQ(ProtectedUninstall::refusal(FileURL(path, true), identity, bundleID, applications, 0), text)
            << path << " " << bundleID.value_or("-");
}

TEST(ProtectedUninstallRulesTest, AProgramRunsInsideAnItemByItsPath) {
    // A match has to end at a path separator, or Tool.app.old would count as Tool.app. The
    // /System/Volumes/Data prefix is disregarded, and composed and decomposed accents are equal.
    // Linux adds " (deleted)" to the path of a running program whose file is gone; such a program
    // still counts. "/" needs care because it already ends in a separator.
    const std::vector<std::tuple<std::string, std::string, bool>> table = {
        {"/Applications/Tool.app", "/Applications/Tool.app/Contents/MacOS/Tool", true},
        {"/Applications/Tool.app", "/Applications/Tool.app", true},
        {"/Applications/Tool.app", "/Applications/Tool.app.old/run", false},
        {"/Applications/Tool.app", "/System/Volumes/Data/Applications/Tool.app/Contents/MacOS/Tool", true},
        {"/Applications/Tool.app", "/Applications/Tool.app/Contents/MacOS/Tool (deleted)", true},
        // Letter case counts on this platform's file systems.
        {"/Applications/Tool.app", "/Applications/tool.app/Contents/MacOS/Tool", false},
        {"/Applications/Caf\xC3\xA9.app", "/Applications/Cafe\xCC\x81.app/Contents/MacOS/Cafe", true},
        {"/", "/usr/bin/true", true},
    };
    // The tested path stands second, so the search has to go on past a first program that does not
    // match.
    for (const auto& [item, executable, inside] : table)
        EXPECT_EQ(ProtectedUninstall::runsInside(item, {"/usr/bin/other", executable}), inside) << executable;
    EXPECT_FALSE(ProtectedUninstall::runsInside("/Applications/Tool.app", {}));
}

TEST(ProtectedUninstallRulesTest, RunningProgramsFromAProcessFolder) {
    ReviewTree tree;
    // Only the text of the link matters; its target need not exist.
    tree.link("proc/12/exe", "/Applications/Tool.app/Contents/MacOS/Tool");
    // A byte that is not UTF-8 has to come through unchanged.
    tree.link("proc/345/exe", "/usr/bin/\xFFodd");
    tree.folder("proc/77");  // a kernel thread: no executable
    // Only numeric names are processes. If self were followed, process 12 would be listed twice.
    tree.link("proc/self", tree / "proc/12");
    tree.folder("proc/sys");
    auto paths = ProtectedUninstall::runningExecutablePaths(tree / "proc");
    ASSERT_TRUE(paths);
    // Folder entries come in no fixed order.
    std::sort(paths->begin(), paths->end());
    EXPECT_EQ(*paths, (std::vector<std::string>{"/Applications/Tool.app/Contents/MacOS/Tool", "/usr/bin/\xFFodd"}));

    // An executable that cannot be read makes the whole list unknown, never shorter.
    tree.folder("proc/99/exe");
    // Here exe exists but is not a link, so reading it fails in another way than for process 77,
    // where it is absent. Absent means skip; any other failure gives up the list, since a shorter
    // one could hide a program still running.
    EXPECT_FALSE(ProtectedUninstall::runningExecutablePaths(tree / "proc"));
    EXPECT_FALSE(ProtectedUninstall::runningExecutablePaths(tree / "missing"));

    // The real list, as the helper reads it: when it can be read in full, this very test program is in it.
    if (const auto real = ProtectedUninstall::runningExecutablePaths()) {
        // An ordinary user usually cannot read the exe links of other users' processes; the list
        // is then unknown and this check is passed over.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        EXPECT_NE(std::find(real->begin(), real->end(), self), real->end());
    }
}

TEST(ProtectedUninstallRulesTest, AdministratorsByGroupAndHomesByAccount) {
    EXPECT_TRUE(ProtectedUninstall::isAdministrator(0, "root"));
    // A group that does not exist makes nobody an administrator, not even user 0.
    EXPECT_FALSE(ProtectedUninstall::isAdministrator(0, "sorvel-no-such-group"));
    // A user number without an account is refused even though the group exists.
    EXPECT_FALSE(ProtectedUninstall::isAdministrator(4'000'000'000u, "root"));
    // Needs a real account other than root; without one the check is left out.
    if (const auto user = testing::Unprivileged::subjectUser(); user && user->pw_uid != 0) {
        EXPECT_FALSE(ProtectedUninstall::isAdministrator(user->pw_uid, "root"));
    }
    // An unknown user gets an empty folder as home instead of an error.
    EXPECT_EQ(ProtectedUninstall::homeOf(4'000'000'000u), FileURL("/var/empty", true));
    EXPECT_EQ(ProtectedUninstall::homeOf(0), FileURL("/root", true));
}

}  // namespace
}  // namespace sorvel
