/*
 * Builds real files in a ReviewTree, has ReviewPlan record them as a manifest of relative paths
 * and identities, then changes the disk or the policy and compares the exact refusal text. A test
 * that touches the disk reads an identity, captures an item from it, and hands that item to
 * revalidate or validate, which hold it against the present state. An item therefore goes stale
 * once the files change, and a test that goes on afterwards captures again. Other tests feed
 * hand-made identities or a NodeStore, so that they need no files.
 */
#include "ReviewFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "model/NodeStore.h"
#include "platform/CancellationError.h"
#include "platform/PropertyListValue.h"
#include "platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvel {
namespace {

using testing::ReviewTree;
using testing::Unprivileged;

// Turns an exception into its message, so one comparison covers both that the call refused and
// why. A call that returns normally yields "passed", and its result is thrown away. What is not
// derived from std::exception escapes to the test runner.
std::string refusalOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "passed";
}

// GoogleTest builds a new fixture object for each test, so the tree and its home folder are not
// shared between tests. policy() returns a fresh FilePolicy per call, which lets a test alter its
// own copy without affecting later calls.
class ReviewPlanTest : public ::testing::Test {
protected:
    ReviewPlanTest() { tree.folder("home"); }
    FilePolicy policy() const { return FilePolicy({}, {}, tree.url("home", true)); }
    // The identity is read right before the capture, so the check against an earlier scan passes
    // unless the test itself interferes. Tests of that check pass their own identity to
    // ReviewPlan::capture instead.
    ReviewedItem captureItem(const std::string& relative, const FilePolicy& p, bool verifyWritable = false) {
        const FileURL url = tree.url(relative, true);
        return ReviewPlan::capture(url, FileIdentity::read(url), "Selected", p, verifyWritable);
    }
    ReviewTree tree;
};

// The manifest here is made by hand and the paths need not exist. Its keys are relative to the
// item, with "" for the item itself.
TEST(ReviewedItemTest, ChildrenAndBytes) {
    FileIdentity folder, file;
    folder.mode = S_IFDIR | 0755;
    file.mode = S_IFREG | 0644;
    file.size = 10;
    // The copy keeps size 10, which makes the total below telling: a gives 10 and b/c gives 10, so
    // 20 means the link's 10 bytes are left out.
    FileIdentity link = file;
    link.mode = S_IFLNK | 0777;
    const ReviewedItem item(FileURL("/x/item", true), "why", "vol",
                            {{"", folder}, {"b", folder}, {"a", file}, {"b/c", file}, {"b/l", link}});
    // Children appear under their parent with the full key, "b/c" and not "c", so a value can be
    // looked up in the manifest directly. The root is nobody's child, though its key and its
    // parent key would both be "".
    EXPECT_EQ(item.childrenByParent(),
              (std::map<std::string, std::vector<std::string>>{{"", {"a", "b"}}, {"b", {"b/c", "b/l"}}}));
    EXPECT_EQ(item.logicalBytes(), 20);
    EXPECT_EQ(item.id(), "/x/item");
    EXPECT_EQ(item.reason(), "why");

    // A plain file is an item with the one key "", so it has a size but no parent entry at all.
    const ReviewedItem single(FileURL("/x/f"), "why", "vol", {{"", file}});
    EXPECT_TRUE(single.childrenByParent().empty());
    EXPECT_EQ(single.logicalBytes(), 10);
}

TEST_F(ReviewPlanTest, CapturesAFolder) {
    tree.file("item/a", "12345");
    tree.file("item/b/c", "123");
    CleanupWork work;
    const FileURL url = tree.url("item", true);
    // The work object passed last counts entries as the walk meets them, which the last check of
    // this test relies on.
    const auto item = ReviewPlan::capture(url, FileIdentity::read(url), "Selected", policy(), false, &work);
    std::vector<std::string> keys;
    for (const auto& [key, identity] : item.inventory()) keys.push_back(key);
    // The map sorts keys by bytes, so a folder such as "b" comes before "b/c", and the root ""
    // comes first.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "a", "b", "b/c"}));
    // 5 bytes in a plus 3 in b/c.
    EXPECT_EQ(item.logicalBytes(), 8);
    EXPECT_EQ(item.inventory().at("b/c"), tree.identity("item/b/c"));
    EXPECT_EQ(item.volumeID(), ReviewPlan::volumeID(url));
    EXPECT_FALSE(item.volumeID().empty());
    // Folders count as well as files: the root, a, b and b/c.
    EXPECT_EQ(work.snapshot().checked, 4);
}

TEST_F(ReviewPlanTest, CaptureRefusals) {
    tree.file("item/a");
    const FileURL url = tree.url("item", true);
    FileIdentity stale = FileIdentity::read(url);
    // Another inode at the same path stands for an item that was replaced after the scan.
    stale.inode += 1;
    EXPECT_EQ(refusalOf([&] { ReviewPlan::capture(url, stale, "", policy(), false); }),
              "The item changed since the scan. Rescan before reviewing it.");

    // The file reached is an ordinary one, but the path to it runs through a link. The refusal
    // shows that ancestors are checked and not just the last component.
    tree.link("linked/item", tree / "item");
    const FileURL throughLink = tree.url("linked/item/a");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::inventory(throughLink, policy(), false); }),
              "The file is unavailable, inaccessible, or an ancestor is a symbolic link.");

    // Cancelling before the call makes the result independent of timing: the walk has to notice
    // the flag by itself and give up.
    CleanupWork work;
    work.cancel();
    EXPECT_EQ(refusalOf([&] { ReviewPlan::inventory(url, policy(), false, &work); }), "The operation was cancelled.");

    // The exclusion names a child while the inventory starts at its parent. One excluded entry
    // refuses the whole folder; it is not skipped, since a manifest with a gap would not describe
    // what lies on disk.
    FilePolicy excluding = policy();
    excluding.setExclusions({tree / "item/a"});
    EXPECT_EQ(refusalOf([&] { ReviewPlan::inventory(url, excluding, false); }),
              "This location is excluded in Settings.");
}

TEST_F(ReviewPlanTest, LinksAreRecordedNeverFollowed) {
    tree.file("outside/secret");
    tree.file("item/app.app/Contents/Info.plist", testing::infoPlist("com.example.app"));
    tree.link("item/app.app/Contents/link", tree / "outside");
    FilePolicy p = policy();
    // Naming the bundle root is what lets the link through. The second half of this test uses a
    // policy without it and gets a refusal.
    p.applicationBundleRoot = tree.url("item/app.app", true);
    const FileURL url = tree.url("item/app.app/Contents", true);
    const auto manifest = ReviewPlan::inventory(url, p, false);
    ASSERT_TRUE(manifest.contains("link"));
    EXPECT_TRUE(manifest.at("link").isSymbolicLink());
    // This key would appear if the walk had gone through the link into the outside folder, and a
    // later removal would then reach files beyond the item.
    EXPECT_FALSE(manifest.contains("link/secret"));

    // Outside the bundle the same link is refused.
    tree.link("plain/link", tree / "outside");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::inventory(tree.url("plain", true), policy(), false); }),
              "Protected filesystem flags or an unsupported file type prevent removal.");
}

// A ReviewedItem carries a single volume identity, so one item cannot describe a folder that
// reaches into another mount.
TEST_F(ReviewPlanTest, NestedMountIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "mounting needs root";
    tree.file("item/a");
    tree.folder("item/volume");
    ASSERT_TRUE(tree.mountTmpfs("item/volume"));
    EXPECT_EQ(refusalOf([&] { captureItem("item", policy()); }), "A nested mount must be reviewed separately.");
}

// Here the manifest comes from the nodes of a finished scan instead of from disk. The second
// argument is the key of the starting node, and the keys of its descendants are built on it.
TEST_F(ReviewPlanTest, StoreInventory) {
    auto store = std::make_shared<NodeStore>();
    FileIdentity folder, file;
    folder.mode = S_IFDIR | 0755;
    file.mode = S_IFREG | 0644;
    const NodeID root = store->addNode(invalidNodeID, "/x/item", 0, 0, FileFlags::directory, folder);
    const NodeID sub = store->addNode(root, "sub", 0, 0, FileFlags::directory, folder);
    // The byte 0xFF cannot occur in valid UTF-8. File names on Linux are plain bytes, so the key
    // must carry it unchanged or the file could not be found again.
    store->addNode(sub, "f\xFF", 1, 1, FileFlags(), file);
    // Added without an identity, unlike its siblings. Starting at sub does not meet this node,
    // while starting at root does and must refuse, because nothing could be compared later.
    const NodeID bare = store->addNode(root, "bare", 1, 1, FileFlags());
    store->finalize();

    ReviewInventory manifest;
    ReviewPlan::storeInventory(sub, "sub", *store, manifest);
    EXPECT_EQ(manifest, (ReviewInventory{{"sub", folder}, {"sub/f\xFF", file}}));

    ReviewInventory incomplete;
    EXPECT_EQ(refusalOf([&] { ReviewPlan::storeInventory(root, "", *store, incomplete); }),
              "Incomplete scan. Review this location again.");
    (void)bare;

    // Siblings whose names begin alike, with bytes sorting before and after "/" and above ASCII: every entry is
    // there, whatever order the walk met them in.
    auto siblings = std::make_shared<NodeStore>();
    const NodeID top = siblings->addNode(invalidNodeID, "/x/top", 0, 0, FileFlags::directory, folder);
    ReviewInventory expected{{"", folder}};
    // In byte order "-" and "." come before "/", and "0" after it. A tree walk meets a, a/-, a/a
    // and so on before a-b, while the sorted map holds a, a-b, a. and then a/-. Code that appends
    // in walk order as if it were sorted would fail here.
    for (const char* name : {"a", "a-b", "a0", "a.", "aÃ©", "b"}) {
        const NodeID dir = siblings->addNode(top, name, 0, 0, FileFlags::directory, folder);
        expected.emplace(name, folder);
        // The children are added out of order too. With six folders of three files and the root,
        // 25 entries are expected.
        for (const char* child : {"z", "-", "a"}) {
            siblings->addNode(dir, child, 1, 1, FileFlags(), file);
            expected.emplace(std::string(name) + "/" + child, file);
        }
    }
    siblings->finalize();
    ReviewInventory whole;
    ReviewPlan::storeInventory(top, "", *siblings, whole);
    EXPECT_EQ(whole, expected);
}

// Shows the different depth of the two checks. revalidate accepts a change far down that validate
// refuses, yet both refuse a file added directly in the item.
TEST_F(ReviewPlanTest, Revalidate) {
    tree.file("item/a");
    tree.file("item/deep/down/f", "1");
    tree.file("keeper", "k");
    FilePolicy p = policy();
    const auto item = captureItem("item", p);
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(item, p, true); }), "passed");

    // Rewriting this file alters its own size and times but no entry of item itself, so the
    // lighter check has nothing to notice.
    tree.file("item/deep/down/f", "changed two levels down");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(item, p, true); }), "passed");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::validate(item, p, false); }),
              "Files changed after review. No action was taken; rescan and review again.");

    // The first item no longer matches the disk, so the remaining cases need a new capture.
    // Otherwise validate would report changed files before the reason under test.
    const auto again = captureItem("item", p);
    FilePolicy keeping = p;
    // A keeper outside the selection is no obstacle as long as its recorded identity still fits.
    keeping.setKeepers({{tree / "keeper", tree.identity("keeper")}});
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(again, keeping, true); }), "passed");
    // The keeper is now a file inside the selection, and removing the item would delete the copy
    // that has to stay.
    keeping.setKeepers({{tree / "item/a", tree.identity("item/a")}});
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(again, keeping, true); }),
              "This selection contains a required duplicate keeper.");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::validate(again, keeping, false); }),
              "This selection contains a required duplicate keeper.");
    // The keeper lies outside the item but differs from its record by one byte. It must be refused
    // as well, since the copy meant to survive may no longer be the same file.
    FileIdentity staleKeeper = tree.identity("keeper");
    staleKeeper.size += 1;
    keeping.setKeepers({{tree / "keeper", staleKeeper}});
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(again, keeping, true); }),
              "A duplicate keeper changed. Run duplicate analysis again.");

    FilePolicy excluding = p;
    // An exclusion elsewhere has no effect. The next one lies beneath the item and stops it,
    // although the item's own path is not excluded.
    excluding.setExclusions({tree / "elsewhere"});
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(again, excluding, true); }), "passed");
    excluding.setExclusions({tree / "item/deep"});
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(again, excluding, true); }),
              "Part of this location is now excluded or inspection-only. No action was taken.");
    FilePolicy inspecting = p;
    // Two levels down is still found, in contrast to the changed file contents above: policy roots
    // are compared with the reviewed paths at that depth too.
    inspecting.inspectionOnlyRoots = {tree / "item/deep/down"};
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(again, inspecting, true); }),
              "Part of this location is now excluded or inspection-only. No action was taken.");

    tree.file("item/added");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(again, p, true); }),
              "Files changed after review. No action was taken; rescan and review again.");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::validate(again, p, false); }),
              "Files changed after review. No action was taken; rescan and review again.");

    // item/added is still on disk, so the files differ as well. Getting the volume message shows
    // that the volume is compared before the contents, and a replaced disk is reported as such.
    const ReviewedItem otherVolume(again.url(), "", "another volume", again.inventory());
    EXPECT_EQ(refusalOf([&] { ReviewPlan::revalidate(otherVolume, p, true); }),
              "The original volume is disconnected or has been replaced.");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::validate(otherVolume, p, false); }),
              "The original volume is disconnected or has been replaced.");
}

TEST_F(ReviewPlanTest, CollapsedAndKeeperConflicts) {
    // The inventories are empty because both functions tested here decide by path alone.
    auto item = [](const char* path) { return ReviewedItem(FileURL(path, true), "", "v", {}); };
    // /Users/a/x/y is dropped although it is listed before the folder that contains it, so the
    // result cannot depend on parents coming first. The survivors keep their input order and are
    // not sorted.
    const auto kept =
        ReviewPlan::collapsed({item("/Users/a/x/y"), item("/Users/c"), item("/Users/A/x"), item("/Users/a/x")});
    std::vector<std::string> paths;
    for (const auto& k : kept) paths.push_back(k.url().path);
    // Case is kept here: /Users/a/x is a place of its own, and /Users/a/x/y lies beneath it.
    EXPECT_EQ(paths, (std::vector<std::string>{"/Users/c", "/Users/A/x", "/Users/a/x"}));

    // The keeper lies beneath Photos, which drops that whole item; Downloads stays selectable. The
    // keeper's identity is left at its defaults, as the path settles the matter.
    const auto free = ReviewPlan::excludingKeeperConflicts({item("/Users/a/Photos"), item("/Users/a/Downloads")},
                                                           {{"/Users/a/Photos/k.jpg", FileIdentity{}}});
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free[0].url().path, "/Users/a/Downloads");
}

TEST_F(ReviewPlanTest, VolumeIdentity) {
    tree.file("f");
    // A file and the folder above it on the same mount must agree, or an item could not be
    // compared with its own volume later.
    EXPECT_EQ(ReviewPlan::volumeID(tree.url("f")), ReviewPlan::volumeID(FileURL(tree.path(), true)));
    EXPECT_FALSE(ReviewPlan::volumeID(FileURL("/", true)).empty());
    // A path that cannot be opened throws. An empty identity would be worse, as two such failures
    // would compare equal.
    EXPECT_EQ(refusalOf([&] { ReviewPlan::volumeID(tree.url("missing")); }),
              "The file is unavailable, inaccessible, or an ancestor is a symbolic link.");
    if (::getuid() == 0) {
        tree.folder("vol");
        ASSERT_TRUE(tree.mountTmpfs("vol"));
        tree.file("vol/f");
        // Same tree, but a file on the tmpfs must differ from one beside it. That difference is
        // what reveals a replaced disk.
        EXPECT_NE(ReviewPlan::volumeID(tree.url("vol/f")), ReviewPlan::volumeID(tree.url("f")));
    }
}

TEST_F(ReviewPlanTest, AFolderChangingWhileItIsCapturedIsRefused) {
    struct Case {
        const char* when;
        int validation;  // 1: the folder itself, before it is opened; 2: its first entry, while it is listed
        std::string refusal;
    };
    const Case cases[] = {
        {"between its status read and its opening", 1, "Folder changed during validation."},
        {"while its entries are read", 2, "Folder contents changed during validation."},
    };
    // Each round has a tree of its own, because the first one leaves item/added behind and the
    // second needs that file to be absent until the callback creates it.
    for (const Case& c : cases) {
        ReviewTree fresh;
        fresh.file("item/a");
        const FileURL url = fresh.url("item", true);
        // The policy runs the callback on the given validation of this URL. The change therefore
        // falls at a fixed point inside the capture, without threads or waiting.
        const FilePolicy p = testing::changingOnValidation(FilePolicy({}, {}, fresh.url("home", true)), url,
                                                           c.validation, [&] { fresh.file("item/added"); });
        EXPECT_EQ(refusalOf([&] { ReviewPlan::capture(url, FileIdentity::read(url), "Selected", p, false); }),
                  c.refusal)
            << c.when;
    }
}

// The callback handed to capture as its last argument runs after the item's first read and before
// the walk. Without the second comparison, the manifest would describe another state than the one
// that was approved.
TEST_F(ReviewPlanTest, AnItemChangingBetweenItsFirstReadAndItsWalkIsRefused) {
    struct Case {
        const char* change;
        std::function<void(const FileURL&)> apply;
    };
    const Case cases[] = {
        {"its mode", [](const FileURL& url) { ASSERT_EQ(::chmod(url.path.c_str(), 0750), 0); }},
        {"a folder added in it", [&](const FileURL&) { tree.folder("item/added"); }},
    };
    for (const Case& c : cases) {
        // The previous round changed the mode or the contents, so the item is built anew.
        std::filesystem::remove_all(tree / "item");
        tree.file("item/a");
        const FileURL url = tree.url("item", true);
        // A fixed starting mode makes the later 0750 a real change whatever the umask gave the
        // folder.
        ASSERT_EQ(::chmod(url.path.c_str(), 0700), 0);
        const FileIdentity expected = FileIdentity::read(url);
        EXPECT_EQ(refusalOf([&] {
                      ReviewPlan::capture(url, expected, "Selected", policy(), false, nullptr, {},
                                          [&] { c.apply(url); });
                  }),
                  "The item changed during review.")
            << c.change;
    }
}

TEST_F(ReviewPlanTest, NoVolumeIdentityWithoutAMountTable) {
    if (::geteuid() != 0) GTEST_SKIP() << "leaving the mount table behind (chroot) needs root; CI runs as root";
    // Created before the fork. After the chroot the same file is reached as /item.
    tree.file("jail/item");
    // In a child shut in a folder without /proc, the item's mount cannot be looked up.
    const pid_t child = ::fork();
    // A chroot cannot be taken back by the test process, hence the child. It leaves through _exit,
    // which skips destructors and exit handlers, because the fixture and the test runner belong to
    // the parent.
    if (child == 0) {
        int code = 2;
        // chroot leaves the working directory outside the new root; chdir brings it inside.
        if (::chroot((tree / "jail").c_str()) == 0 && ::chdir("/") == 0) {
            const std::string refusal = refusalOf([] { ReviewPlan::volumeID(FileURL("/item")); });
            code = refusal == "Volume identity is unavailable." ? 0 : 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no chroot; 3: another answer";
}

// Writability is the real user's: these run as the unprivileged test user.
TEST_F(ReviewPlanTest, WritabilityAsAnUnprivilegedUser) {
    Unprivileged::handOver(tree.path());
    // The outcome comes back as one string, parts joined by "|", and is compared after the
    // unprivileged part has ended.
    const std::string report = Unprivileged::run([&](const auto&) {
        tree.file("item/locked/f");
        tree.file("parentless/item/f");
        ::chmod((tree / "item/locked").c_str(), 0555);
        const FilePolicy p({}, {}, tree.url("home", true));
        std::string result;
        // The same folder at 0555 is captured twice. With verifyWritable it is refused, and
        // without it the capture passes, so the flag alone decides.
        result += refusalOf([&] { captureItem("item", p, true); }) + "|";
        result += refusalOf([&] { captureItem("item", p, false); }) + "|";
        // Captured while the parent still has its usual mode, so that the refusal below can only
        // stem from the later chmod.
        const auto item = captureItem("parentless/item", p, false);
        ::chmod((tree / "parentless").c_str(), 0555);
        // The item stays writable here. Removing it means taking its name out of the parent, which
        // needs write permission there.
        result += refusalOf([&] { ReviewPlan::revalidate(item, p, true); });
        ::chmod((tree / "parentless").c_str(), 0755);
        ::chmod((tree / "item/locked").c_str(), 0755);
        // Both modes are back at 0755 by now, because an ordinary user cannot unlink entries from
        // a folder at 0555, even one of their own.
        return result;
    });
    EXPECT_EQ(report,
              "A selected folder is not writable. No files were deleted.|passed|The parent folder is not writable.");
}

TEST_F(ReviewPlanTest, OwnerAccessOfAPrivilegedRemoval) {
    if (::getuid() != 0) GTEST_SKIP() << "needs files of two owners";
    const auto user = Unprivileged::subjectUser();
    ASSERT_TRUE(user);
    const uint32_t uid = user->pw_uid;
    tree.file("Old.app/Contents/Info.plist", testing::infoPlist("com.example.old"));
    tree.file("Old.app/Contents/Resources/root-file");
    tree.file("Old.app/Contents/Open/root-file");
    tree.file("Old.app/Contents/Open/user-file");
    // Just the folder and user-file change hands. root-file stays with root inside a folder the
    // user controls, which is the combination to refuse.
    ASSERT_EQ(::chown((tree / "Old.app/Contents/Open").c_str(), uid, user->pw_gid), 0);
    ASSERT_EQ(::chown((tree / "Old.app/Contents/Open/user-file").c_str(), uid, user->pw_gid), 0);

    FilePolicy p({}, {}, tree.url("home", true), uid);
    p.applicationBundleRoot = tree.url("Old.app", true);
    p.protectedBundleAccess = ProtectedBundleAccess{uid};
    // A root-owned file in a root-owned folder passes, since the user could not have placed or
    // swapped it.
    EXPECT_EQ(refusalOf([&] { ReviewPlan::inventory(tree.url("Old.app/Contents/Resources", true), p, false); }),
              "passed");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::inventory(tree.url("Old.app/Contents/Open", true), p, false); }),
              "A protected file sits in a folder you can change, so Sorvel won't remove it with administrator rights.");
    // With root-file gone, what remains in Open belongs to the user, and the same folder passes.
    std::filesystem::remove(tree / "Old.app/Contents/Open/root-file");
    EXPECT_EQ(refusalOf([&] { ReviewPlan::inventory(tree.url("Old.app/Contents/Open", true), p, false); }), "passed");
}

TEST_F(ReviewPlanTest, WritableDirectory) {
    tree.folder("d");
    const auto user = Unprivileged::subjectUser();
    ASSERT_TRUE(user);
    UniqueFd fd(::open((tree / "d").c_str(), O_RDONLY | O_DIRECTORY));
    // The fields of this copy are edited below while the folder on disk stays as it is, so owner,
    // group and mode can be combined freely without chown.
    auto status = *Statx::of(fd.get());
    ReviewPlan::GroupMembership groups;
    const uint32_t stranger = 4'000'000;  // no such user: membership cannot be told, so it counts
    status.uid = 1;
    status.mode = S_IFDIR | 0755;
    // User 1 is the owner and 0755 lets the owner write. The stranger falls under the last digit,
    // 5, which has no write bit.
    EXPECT_TRUE(ReviewPlan::isWritableDirectory(status, fd.get(), groups, 1));
    EXPECT_FALSE(ReviewPlan::isWritableDirectory(status, fd.get(), groups, stranger));
    status.mode = S_IFDIR | 0757;
    EXPECT_TRUE(ReviewPlan::isWritableDirectory(status, fd.get(), groups, stranger));
    // The last digit is 5 again, so just the group digit 7 can grant access. A membership that
    // cannot be determined is answered with yes, the cautious reading when a writable folder is a
    // reason to refuse.
    status.mode = S_IFDIR | 0775;
    status.gid = 4'000'001;
    EXPECT_TRUE(ReviewPlan::isWritableDirectory(status, fd.get(), groups, stranger));
    // The answer is remembered under the group number alone, without the user it was worked out
    // for.
    EXPECT_TRUE(groups.at(4'000'001));
    // A real user outside a real group.
    status.gid = 0;
    // Because of that key, answers found for the stranger must not be reused for another user.
    groups.clear();
    EXPECT_EQ(ReviewPlan::isWritableDirectory(status, fd.get(), groups, user->pw_uid), user->pw_gid == 0);
}

}  // namespace
}  // namespace sorvel
