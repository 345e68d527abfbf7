#include "SorvelScanner/Policy/DescendantShortcut.h"
#include "PolicyTestTexts.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/ProtectedApplicationFailure.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sorvel {
namespace {

using testing::decomposedE;
using testing::precomposedE;

using testing::ReviewTree;

std::string policyOutcomeOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProtectedApplicationFailure& failure) {
        return std::string("administrator: ") + failure.what();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "passes";
}

TEST(FilePolicyModelTest, DefaultsAndDerivedFields) {
    FilePolicy policy({}, {}, FileURL("/Users/u", true));
    EXPECT_TRUE(policy.excludedPaths().empty());
    EXPECT_TRUE(policy.keeperPaths().empty());
    EXPECT_TRUE(policy.backupPaths().empty());
    EXPECT_TRUE(policy.cachePaths().empty());
    EXPECT_TRUE(policy.recognizedDeveloperRoots().empty());
    EXPECT_FALSE(policy.applicationBundleRoot);
    EXPECT_FALSE(policy.allowSafariCacheHardLinks);
    EXPECT_EQ(policy.systemLibrary.path, "/Library");
    EXPECT_EQ(policy.user, ::getuid());

    policy.setExclusions({"/Users/u/Caf" + decomposedE});
    EXPECT_TRUE(policy.excludedPaths().contains("/Users/u/Caf" + precomposedE + "/x"));
    policy.setKeepers({{"/Users/u/Caf" + decomposedE + "/k", FileIdentity{}}});
    EXPECT_EQ(policy.keeperPaths(), std::vector<std::string>{"/Users/u/Caf" + precomposedE + "/k"});
    policy.setAuthorizedBackups({"/Users/u/b"});
    EXPECT_TRUE(policy.backupPaths().contains("/Users/u/b/x"));
    policy.setCleanupCacheRoots({"/Users/u/Library/Caches/x"});
    EXPECT_TRUE(policy.cachePaths().contains("/Users/u/Library/Caches/x/y"));

    policy.setHome(FileURL("/Users/v", true));
    EXPECT_EQ(policy.locations(), HomeLocations(FileURL("/Users/v", true)));
    EXPECT_EQ(policy.locations().personal.home.key(), "/Users/v");
}

TEST(FilePolicyModelTest, DeveloperRoots) {
    ReviewTree tree;
    tree.folder("home");
    tree.folder("project/build");
    tree.file("project/file");
    FilePolicy policy({}, {}, tree.url("home", true));
    // Without the catalogue nothing is recognised.
    policy.setDeveloperRoots({tree / "project/build"});
    EXPECT_TRUE(policy.recognizedDeveloperRoots().empty());

    int asked = 0;
    policy.setDeveloperRecognizer([&](const FileURL&, const FileURL&) {
        ++asked;
        return std::optional<DeveloperRecognition>(DeveloperRecognition{true});
    });
    EXPECT_EQ(policy.recognizedDeveloperRoots(),
              (std::vector<RecognizedDeveloperRoot>{{FileURL(tree / "project/build", true), true}}));
    // Never "/", the home, a missing path or a file, whatever the catalogue would say.
    policy.setDeveloperRoots({"/", tree / "home", tree / "missing", tree / "project/file", tree / "project/build"});
    EXPECT_EQ(policy.recognizedDeveloperRoots().size(), 1u);
    EXPECT_EQ(asked, 2);

    policy.setHome(tree.url("project", true));
    EXPECT_EQ(policy.recognizedDeveloperRoots().size(), 1u);  // a new home leaves them as they were
}

TEST(FilePolicyModelTest, ApplicationBundleCheck) {
    ReviewTree tree;
    tree.folder("home");
    auto bundle = [&](const std::string& name, const std::string& plist) {
        tree.file(name + "/Contents/Info.plist", plist);
        return tree.url(name, true);
    };
    auto check = [&](const FileURL& url, uint32_t user, std::optional<ProtectedBundleAccess> access = {}) {
        FilePolicy policy({}, {}, tree.url("home", true), user);
        policy.applicationBundleRoot = url;
        policy.protectedBundleAccess = access;
        return policyOutcomeOf([&] { policy.validateApplicationBundle(); });
    };
    const uint32_t me = ::getuid();
    const std::string notEligible = "This bundle is not eligible for app uninstalling.";
    EXPECT_EQ(check(bundle("Fine.app", testing::infoPlist("com.example.fine")), me), "passes");
    EXPECT_EQ(check(bundle("Plain.bundle", testing::infoPlist("com.example.plain")), me), notEligible);
    EXPECT_EQ(check(bundle("Empty.app", testing::infoPlist("")), me), notEligible);
    EXPECT_EQ(
        check(bundle("NoID.app",
                     PropertyListValue(PropertyListValue::Dictionary{}).serialized(PropertyListValue::Format::binary)),
              me),
        notEligible);
    EXPECT_EQ(check(bundle("Self.app", testing::infoPlist("LOCAL.SORVEL.app")), me), "Sorvel can't uninstall itself.");
    EXPECT_EQ(check(bundle("Adobe.app", testing::infoPlist("com.adobe.Reader")), me),
              "Use Creative Cloud to uninstall Adobe applications and choose which preferences to retain.");
    EXPECT_EQ(check(bundle("Lookalike.app", testing::infoPlist("COM.ADOBE.Reader")), me), "passes");
    EXPECT_EQ(check(bundle("Array.app",
                           PropertyListValue(PropertyListValue::Array{}).serialized(PropertyListValue::Format::xml)),
                    me),
              "The file is unavailable, inaccessible, or an ancestor is a symbolic link.");
    EXPECT_EQ(check(bundle("Huge.app", std::string(1'048'577, ' ')), me), "The file is too large to read.");
    EXPECT_EQ(check(tree.url("Missing.app", true), me),
              "The file is unavailable, inaccessible, or an ancestor is a symbolic link.");

    // Owned by someone else: the files here belong to the test's own user.
    const FileURL owned = bundle("Owned.app", testing::infoPlist("com.example.owned"));
    const uint32_t other = me + 1000;
    if (me == 0) {
        EXPECT_EQ(check(owned, other), "administrator: Installed with administrator rights. Sorvel needs its "
                                       "administrator helper to remove it.");
        EXPECT_EQ(check(owned, other, ProtectedBundleAccess{other}), "passes");
        ASSERT_EQ(::chown((tree / "Owned.app").c_str(), other + 1, 0), 0);
        EXPECT_EQ(check(owned, other, ProtectedBundleAccess{other}),
                  "This app belongs to another user account. Sorvel can't remove it.");
    } else {
        EXPECT_EQ(check(owned, other), "This app belongs to another user account. Sorvel can't remove it.");
    }
}

TEST(DescendantShortcutTest, WhichRootsGetOne) {
    const std::string home = "/Users/u";
    FilePolicy policy({}, {}, FileURL(home, true), 501);
    policy.setCleanupCacheRoots({home + "/Library/Caches"});
    const auto shortcut = policy.descendantShortcut(FileURL(home + "/Library/Caches/com.x", true));
    ASSERT_TRUE(shortcut);
    EXPECT_FALSE(shortcut->generatedOutput());
    EXPECT_FALSE(shortcut->appResources());
    EXPECT_EQ(shortcut->prohibitedFlags(), 0x400E0006u);
    EXPECT_TRUE(shortcut->needsFullValidation("Cookies"));
    EXPECT_FALSE(shortcut->needsFullValidation("data_0"));
    EXPECT_TRUE(shortcut->needsFullValidation("Foo.app"));
    EXPECT_TRUE(shortcut->needsFullValidation("disk.VMDK"));
    EXPECT_TRUE(shortcut->needsFullValidation("containers"));
    EXPECT_TRUE(shortcut->needsFullValidation("x.sorvel-backup-2"));
    EXPECT_TRUE(shortcut->needsFullValidation(".Trash-1000"));

    // A cache root never contains itself.
    EXPECT_FALSE(policy.descendantShortcut(FileURL(home + "/Library/Caches", true)));
    EXPECT_FALSE(DescendantShortcutProbe::applies(FileURL(home + "/Library/Caches", true), policy));
    // Not offered.
    EXPECT_FALSE(
        FilePolicy({}, {}, FileURL(home, true)).descendantShortcut(FileURL(home + "/Library/Caches/com.x", true)));
    // Something sensitive at or inside the root.
    FilePolicy sensitive = policy;
    sensitive.setExclusions({home + "/Library/Caches/com.x/keep"});
    EXPECT_FALSE(sensitive.descendantShortcut(FileURL(home + "/Library/Caches/com.x", true)));
    sensitive = policy;
    sensitive.setKeepers({{home + "/Library/Caches/com.x/k", FileIdentity{}}});
    EXPECT_FALSE(sensitive.descendantShortcut(FileURL(home + "/Library/Caches/com.x", true)));
    sensitive = policy;
    sensitive.setAuthorizedBackups({home + "/Library/Caches/com.x/b"});
    EXPECT_FALSE(sensitive.descendantShortcut(FileURL(home + "/Library/Caches/com.x", true)));
    FilePolicy everything({}, {}, FileURL(home, true));
    everything.setCleanupCacheRoots({"/"});
    EXPECT_FALSE(everything.descendantShortcut(FileURL("/", true)));
    EXPECT_FALSE(everything.descendantShortcut(FileURL("/Users", true)));
}

TEST(DescendantShortcutTest, PerEntryCheck) {
    const std::string home = "/Users/u";
    const std::string ownership = "Ownership, file type, or filesystem flags prevent a reviewed action.";
    auto identity = [](mode_t type, uint32_t owner, uint32_t flags = 0) {
        FileIdentity id;
        id.mode = static_cast<uint16_t>(type | 0644);
        id.owner = owner;
        id.links = 3;  // links are never tested per entry
        id.flags = flags;
        return id;
    };
    auto check = [](const DescendantShortcut& shortcut, const std::string& name, const FileIdentity& id,
                    const std::string& url = "/nowhere") {
        return policyOutcomeOf([&] { shortcut.check(name, id, [&] { return FileURL(url); }); });
    };

    FilePolicy cache({}, {}, FileURL(home, true), 501);
    cache.setCleanupCacheRoots({home + "/Library/Caches"});
    const auto cacheShortcut = cache.descendantShortcut(FileURL(home + "/Library/Caches/com.x", true));
    ASSERT_TRUE(cacheShortcut);
    EXPECT_EQ(check(*cacheShortcut, "data_0", identity(S_IFREG, 501)), "passes");
    EXPECT_EQ(check(*cacheShortcut, "link", identity(S_IFLNK, 501)), ownership);
    EXPECT_EQ(check(*cacheShortcut, "data_0", identity(S_IFREG, 502)), ownership);
    EXPECT_EQ(check(*cacheShortcut, "data_0", identity(S_IFREG, 501, 0x2)), ownership);
    EXPECT_EQ(check(*cacheShortcut, "Cookies", identity(S_IFREG, 501), home + "/Library/Caches/com.x/Cookies"),
              "Saved sessions, offline website data and recovery history are retained inside cache locations.");

    ReviewTree tree;
    tree.folder("build");
    FilePolicy developer({}, {}, FileURL(home, true), 501);
    developer.setDeveloperRecognizer(
        [](const FileURL&, const FileURL&) { return std::optional(DeveloperRecognition{true}); });
    developer.setDeveloperRoots({tree / "build"});
    const auto output = developer.descendantShortcut(tree.url("build", true));
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->generatedOutput());
    EXPECT_EQ(check(*output, "link", identity(S_IFLNK, 501)), "passes");
    EXPECT_FALSE(output->needsFullValidation("Cookies"));
    EXPECT_TRUE(output->needsFullValidation("Library.photoslibrary"));

    tree.file("Tool.app/Contents/Info.plist", testing::infoPlist("com.example.tool"));
    FilePolicy uninstall({}, {}, FileURL(home, true), 501);
    uninstall.applicationBundleRoot = tree.url("Tool.app", true);
    uninstall.protectedBundleAccess = ProtectedBundleAccess{501};
    const auto bundle = uninstall.descendantShortcut(tree.url("Tool.app", true));
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->appResources());
    EXPECT_EQ(check(*bundle, "root", identity(S_IFREG, 0)), "passes");
    EXPECT_EQ(check(*bundle, "mine", identity(S_IFREG, 501)), "passes");
    EXPECT_EQ(check(*bundle, "theirs", identity(S_IFREG, 502)), ownership);
    // A nested application is validated in full: an Adobe one inside is refused.
    tree.file("Tool.app/Contents/Adobe Helper.app/Contents/Info.plist", testing::infoPlist("com.adobe.helper"));
    EXPECT_EQ(check(*bundle, "Adobe Helper.app", identity(S_IFDIR, 501), tree / "Tool.app/Contents/Adobe Helper.app"),
              "Use Creative Cloud to uninstall Adobe applications and choose which preferences to retain.");
}

}  // namespace
}  // namespace sorvel
