/*
 * Runs the scanner over real directory trees on disk and checks the node store it returns. Most
 * tests build a scratch tree, scan it, and compare the store with fixed expectations or with
 * totals gathered independently of the scanner. To replay a race, a test passes an observer to the
 * scanner's constructor; it is called just before a directory is opened or an entry inspected, and
 * changes the tree or requests a stop at that exact moment. Many cases run with one worker and
 * with several, because the result must not depend on the worker count. Cases that need root, a
 * special user or a mount skip themselves when the machine lacks it.
 */
#include <fcntl.h>
#include <limits.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "ScanFixture.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "platform/CancellationError.h"
#include "platform/UniqueFd.h"

namespace sorvel {
namespace {

using testing::ScratchTree;

// A missing path is recorded as a failure without stopping the test, and the empty flags returned
// keep the caller's next comparison from touching an invalid node.
FileFlags flagsOf(const NodeStore& store, const std::string& path) {
    auto id = testing::find(store, path);
    EXPECT_TRUE(id.has_value()) << path;
    return id ? store.flags(*id) : FileFlags{};
}

// The invariants every scan keeps, whatever the worker count.
void expectWellFormed(const NodeStore& store) {
    // The ASSERT macros leave only this helper, not the test that called it, so a caller goes on
    // even after a fatal failure here.
    ASSERT_TRUE(store.isFinalized());
    ASSERT_GT(store.count(), 0);
    EXPECT_EQ(store.root(), 0);
    EXPECT_EQ(store.parentID(0), invalidNodeID);
    std::set<std::string> paths;
    for (NodeID id = 0; id < store.count(); ++id) {
        // insert reports false for a path already in the set, which would mean that one entry got
        // two nodes.
        EXPECT_TRUE(paths.insert(store.path(id)).second) << "twice: " << store.path(id);
        if (id > 0) {
            EXPECT_NE(store.parentID(id), invalidNodeID);
            // Parents always have smaller ids than their children, so the root is 0 and no chain
            // of parents can loop.
            EXPECT_LT(store.parentID(id), id) << "parent after child: " << store.path(id);
            EXPECT_TRUE(store.isDirectory(store.parentID(id)));
        }
    }
}

// Sizes are compared as totals at the root only. The node count and the set of paths then catch
// errors that cancel out in a sum, such as one entry missing while another is there twice.
void expectEqualToTools(const NodeStore& store, const testing::ToolTotals& tools) {
    EXPECT_EQ(store.aggregatedSize(0, SizeMode::physical), tools.physical);
    EXPECT_EQ(store.aggregatedSize(0, SizeMode::logical), tools.logical);
    EXPECT_EQ(store.count(), tools.nodes);
    EXPECT_EQ(store.fileCount(0), tools.files);
    std::set<std::string> paths;
    // The set would swallow a path that occurs twice; the count compared above is what notices
    // that.
    for (NodeID id = 0; id < store.count(); ++id) paths.insert(store.path(id));
    EXPECT_EQ(paths, tools.paths);
}

// A small tree with every kind of thing the scanner must handle.
void buildMixedTree(const ScratchTree& tree) {
    tree.file("a/one.txt", 1000);
    tree.file("a/b/two.bin", 70000);
    tree.file("a/b/c/d/e/deep", 1);
    tree.file("a/b/c/empty", 0);
    // With the two links the file has three names for one 70,000-byte body, so adding up each name
    // would count it three times.
    tree.hardLink("a/b/two.bin", "a/two-again.bin");
    tree.hardLink("a/b/two.bin", "x-third-name");
    tree.symlink("a/b", "link-to-dir");
    tree.symlink("nowhere", "dangling");
    // Logical and physical size differ most for a sparse file, so mixing up the two size modes
    // shows in the totals.
    tree.sparseFile("sparse.img", 8 * 1024 * 1024);
    tree.file("caf\xc3\xa9/na\xc3\xafve", 20);
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so this name survives only if it is
    // carried as raw bytes.
    tree.file("bad\xff\xfe/inside", 30);
    tree.dir("Preview.app/Contents");
    tree.file("Preview.app/Contents/Info.plist", 300);
    // Sizes run from 0 to 3,900 bytes in steps of 100, so f0 is a second empty file.
    for (int i = 0; i < 40; ++i) tree.file("wide/f" + std::to_string(i), static_cast<size_t>(i * 100));
    for (int i = 0; i < 12; ++i) tree.dir("wide/sub" + std::to_string(i) + "/inner");
}

// The parameter is the number of workers handed to the scanner.
class ScanAtWorkerCount : public ::testing::TestWithParam<int> {};

TEST_P(ScanAtWorkerCount, MixedFixtureKeepsTheInvariantsAndEqualsDuAndFind) {
    ScratchTree tree;
    buildMixedTree(tree);
    auto store = VolumeScanner(GetParam()).scan(FileURL(tree.root(), true), {});
    expectWellFormed(*store);
    expectEqualToTools(*store, testing::toolTotals(tree.root()));

    // Hard links: one of the three names counts, the others are duplicates that add nothing.
    int counted = 0;
    for (const char* name : {"a/b/two.bin", "a/two-again.bin", "x-third-name"}) {
        FileFlags flags = flagsOf(*store, tree.path(name));
        // Adds 1 for each name without the duplicate flag. The test asks only that the sum is 1
        // and not which name it is, since that may depend on the order in which workers reach
        // them.
        counted += !flags.contains(FileFlags::hardLinkDuplicate);
    }
    EXPECT_EQ(counted, 1);

    // Links are never followed.
    auto link = testing::find(*store, tree.path("link-to-dir"));
    ASSERT_TRUE(link);
    // Equality, not contains: although the target is a directory, the link must not carry the
    // directory flag as well.
    EXPECT_EQ(store->flags(*link), FileFlags::symlink);
    EXPECT_EQ(store->firstChildID(*link), invalidNodeID);
    EXPECT_EQ(flagsOf(*store, tree.path("dangling")), FileFlags::symlink);

    // A package keeps its directory flag and is walked like any folder, which the lookup of
    // Info.plist below confirms.
    EXPECT_EQ(flagsOf(*store, tree.path("Preview.app")), FileFlags::directory | FileFlags::package);
    EXPECT_TRUE(testing::find(*store, tree.path("Preview.app/Contents/Info.plist")));
    EXPECT_TRUE(testing::find(*store, tree.path("bad\xff\xfe/inside")));
    EXPECT_EQ(flagsOf(*store, tree.root()), FileFlags::directory);

    // Every node carries the identity its entry had.
    for (NodeID id = 0; id < store->count(); ++id) {
        ASSERT_TRUE(store->identity(id)) << store->path(id);
        // The identity is read again from disk, which works because nothing alters the tree after
        // the scan. The dangling link has no target to identify, so its identity has to be the
        // link's own.
        EXPECT_EQ(*store->identity(id), FileIdentity::read(store->url(id))) << store->path(id);
    }
}

// The test does not create this tree, so it has no fixed numbers to expect. The scan and the tools
// agree only while nothing else writes to the folder between them.
TEST_P(ScanAtWorkerCount, RealTreeEqualsDuAndFind) {
    const std::string root = "/usr/share/doc";
    if (!std::filesystem::is_directory(root)) GTEST_SKIP() << root << " is missing";
    auto store = VolumeScanner(GetParam()).scan(FileURL(root, true), {});
    expectWellFormed(*store);
    expectEqualToTools(*store, testing::toolTotals(root));
}

// One worker gives a walk without concurrency, two the smallest concurrent one, and eight is the
// upper bound of the automatic count.
INSTANTIATE_TEST_SUITE_P(Workers, ScanAtWorkerCount, ::testing::Values(1, 2, 8));

TEST(VolumeScanner, AFileRootIsAOneNodeTree) {
    ScratchTree tree;
    const std::string file = tree.file("report.pdf", 5000);
    std::vector<ScanProgress> reports;
    auto store = VolumeScanner().scan(FileURL(file), {}, [&](const ScanProgress& p) { reports.push_back(p); });
    ASSERT_EQ(store->count(), 1);
    EXPECT_EQ(store->flags(0), FileFlags{});
    EXPECT_EQ(store->fileCount(0), 1);
    EXPECT_EQ(store->size(0, SizeMode::logical), 5000);
    // The root's name is its whole path and not just the last component, here the full path of
    // report.pdf.
    EXPECT_EQ(store->name(0), file);
    ASSERT_EQ(reports.size(), 1u);
    // No interim report comes for so small a scan. The final one holds one node, its physical
    // size, no current directory and the completion mark.
    EXPECT_EQ(reports[0], (ScanProgress{1, store->size(0, SizeMode::physical), "", true}));
}

TEST(VolumeScanner, ASymlinkRootIsNotFollowed) {
    ScratchTree tree;
    tree.file("target/inside", 10);
    tree.symlink("target", "link");
    auto store = VolumeScanner().scan(FileURL(tree.path("link")), {});
    // Had the link been followed, the store would hold two nodes, the folder and the file inside
    // it.
    ASSERT_EQ(store->count(), 1);
    EXPECT_EQ(store->flags(0), FileFlags::symlink);
}

TEST(VolumeScanner, APackageRootIsWalkedAllTheSame) {
    ScratchTree tree;
    tree.file("Tool.app/Contents/MacOS/tool", 100);
    auto store = VolumeScanner().scan(FileURL(tree.path("Tool.app"), true), {});
    EXPECT_EQ(store->flags(0), FileFlags::directory | FileFlags::package);
    // The four nodes are Tool.app, Contents, MacOS and tool.
    EXPECT_EQ(store->count(), 4);
}

TEST(VolumeScanner, UnusableRootsFailWithTheirPath) {
    ScratchTree tree;
    tree.dir("kept");
    const std::string missing = tree.path("missing");
    try {
        VolumeScanner().scan(FileURL(missing), {});
        FAIL() << "scanned a missing root";
    } catch (const ScanError& error) {
        EXPECT_EQ(error, ScanError::cannotOpenRoot(missing));
    }
    // An exclusion covers the root both when it names the root itself and when it names a folder
    // above it. The error carries the root's path in both cases, not the exclusion's.
    for (const std::string& exclusion : {tree.path("kept"), tree.root()}) {
        try {
            VolumeScanner().scan(FileURL(tree.path("kept"), true), {exclusion});
            FAIL() << "scanned an excluded root";
        } catch (const ScanError& error) {
            EXPECT_EQ(error, ScanError::cannotOpenRoot(tree.path("kept")));
        }
    }
}

TEST(VolumeScanner, ExclusionsLeaveOutTheSubtreeAndItsCounts) {
    ScratchTree tree;
    tree.file("a/b/big", 100000);
    tree.file("a/b/c/more", 100000);
    // The text "a/b" is a prefix of "a/bc", yet the folder is not beneath it: exclusions have to
    // match whole path components.
    tree.file("a/bc/kept", 10);
    tree.file("a/B/kept-too", 10);  // case is kept: /a/b does not cover /a/B
    tree.file("caf\xc3\xa9/gone", 10);  // excluded by its decomposed spelling
    tree.file("plain", 10);
    // The second entry spells the last letter as a plain e plus a combining accent, while the name
    // on disk uses the single composed character; the two must match. The third lies outside the
    // tree and must change nothing.
    const std::vector<std::string> exclusions = {tree.path("a/b"), tree.path("cafe\xcc\x81"), "/elsewhere"};
    for (int workers : {1, 8}) {
        auto store = VolumeScanner(workers).scan(FileURL(tree.root(), true), exclusions);
        expectWellFormed(*store);
        auto paths = testing::nodesByPath(*store);
        EXPECT_FALSE(paths.contains(tree.path("a/b")));
        EXPECT_FALSE(paths.contains(tree.path("a/b/big")));
        EXPECT_FALSE(paths.contains(tree.path("caf\xc3\xa9")));
        EXPECT_TRUE(paths.contains(tree.path("a/bc/kept")));
        EXPECT_TRUE(paths.contains(tree.path("a/B/kept-too")));
        EXPECT_EQ(store->count(), 7);  // root, a, a/bc, kept, a/B, kept-too, plain
        EXPECT_EQ(store->fileCount(0), 3);
        // A bound and not an exact sum, as directories may add sizes of their own. Either excluded
        // file alone would already reach 100,000.
        EXPECT_LT(store->aggregatedSize(0, SizeMode::logical), 100000);
    }
}

TEST(VolumeScanner, ASwappedFolderIsMarkedUnreadableAndNotRead) {
    // The read observer runs just before each open: the deterministic moment to swap a folder under the walk.
    struct Case {
        const char* what;
        // A plain function pointer, so the swaps capture nothing and get the tree of the current
        // round as their argument.
        void (*swap)(const ScratchTree&);
        // True only where the directory is still the same one and has merely changed; its entries
        // are then kept. A different object under the old name must contribute no children.
        bool hasChildren;
    };
    const Case cases[] = {
        {"replaced by another directory",
         [](const ScratchTree& t) {
             // Renaming moves the original directory away with its identity, so the folder created
             // next under the same path is another object than the one the root's listing
             // recorded.
             std::rename(t.path("victim").c_str(), t.path("moved").c_str());
             t.file("victim/new-inside", 5);
         },
         false},
        {"replaced by a link to it",
         [](const ScratchTree& t) {
             std::rename(t.path("victim").c_str(), t.path("moved").c_str());
             t.symlink("moved", "victim");
         },
         false},
        {"gained an entry", [](const ScratchTree& t) { t.file("victim/late", 5); }, true},
    };
    for (const auto& c : cases) {
        for (int workers : {1, 8}) {
            ScratchTree tree;
            tree.file("victim/inside/deeper", 100);
            tree.file("victim/file", 100);
            tree.file("other/file", 100);
            // A fresh flag for each scan: the swap happens once, even if the event for this path
            // is raised again or on another worker.
            std::once_flag once;
            const std::string victim = tree.path("victim");
            VolumeScanner scanner(workers, [&](const DirectoryScanEvent& event) {
                if (event.kind == DirectoryScanEvent::Kind::willOpenDirectory && event.url.path == victim)
                    std::call_once(once, [&] { c.swap(tree); });
            });
            auto store = scanner.scan(FileURL(tree.root(), true), {});
            expectWellFormed(*store);
            auto id = testing::find(*store, victim);
            ASSERT_TRUE(id) << c.what;
            // Not whole, but nothing in it refused to be read.
            EXPECT_EQ(store->flags(*id), FileFlags::directory | FileFlags::unreadable | FileFlags::changedWhileRead)
                << c.what;
            // For the first two cases this fails if anything from the replacement, such as
            // new-inside, got into the tree.
            EXPECT_EQ(store->firstChildID(*id) != invalidNodeID, c.hasChildren) << c.what;
            EXPECT_EQ(store->flags(0), FileFlags::directory) << c.what;  // flags are not carried up
            EXPECT_TRUE(testing::find(*store, tree.path("other/file"))) << c.what;
        }
    }
}

TEST(VolumeScanner, AnEntryThatVanishesBeforeInspectionIsLeftOutAndMarksItsFolder) {
    ScratchTree tree;
    tree.file("d/stays", 1);
    tree.file("d/goes", 1);
    const std::string goes = tree.path("d/goes");
    // The event falls between listing the name and reading its status, so removing the file here
    // leaves a listed name with nothing behind it.
    VolumeScanner scanner(2, [&](const DirectoryScanEvent& event) {
        if (event.kind == DirectoryScanEvent::Kind::willInspectEntry && event.url.path == goes)
            std::remove(goes.c_str());
    });
    auto store = scanner.scan(FileURL(tree.root(), true), {});
    EXPECT_FALSE(testing::find(*store, goes));
    EXPECT_TRUE(testing::find(*store, tree.path("d/stays")));
    // The entry's loss is recorded on the folder, because the vanished entry has no node to carry
    // a flag.
    EXPECT_TRUE(flagsOf(*store, tree.path("d")).contains(FileFlags::unreadable | FileFlags::changedWhileRead));
}

// Child-side of the permission test: runs as the unprivileged user and tells what it found.
std::string scanAsUnprivileged(const ScratchTree& tree) {
    // The findings are returned as text and compared by the caller, which also makes an early
    // return such as "locked folder missing" show up as a plain mismatch.
    std::ostringstream out;
    for (int workers : {1, 8}) {
        auto store = VolumeScanner(workers).scan(FileURL(tree.root(), true), {});
        auto locked = testing::find(*store, tree.path("locked"));
        if (!locked) return "locked folder missing";
        auto listable = testing::find(*store, tree.path("listable"));
        if (!listable) return "listable folder missing";
        // The casts make the stream print a number even if the raw value is a byte, which it would
        // otherwise write as a character.
        out << "locked-flags " << int(store->flags(*locked).rawValue) << " locked-children "
            << store->childCount(*locked) << " listable-flags " << int(store->flags(*listable).rawValue)
            << " root-flags " << int(store->flags(0).rawValue) << " nodes " << store->count() << "\n";
    }
    // A locked root still gives a store of one flagged node, unlike a missing root, which throws.
    auto lockedRoot = VolumeScanner().scan(FileURL(tree.path("locked"), true), {});
    out << "locked-root-flags " << int(lockedRoot->flags(0).rawValue) << " nodes " << lockedRoot->count() << "\n";
    return out.str();
}

TEST(VolumeScanner, UnreadableFoldersAreFlaggedAndTheScanGoesOn) {
    const auto user = testing::unprivilegedUser();
    if (!user) GTEST_SKIP() << "the user sorveltest does not exist (scripts/setup creates it)";
    // Switching to another user takes root, and root itself could not serve as the subject, since
    // it passes the permission checks this test relies on.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the subject as sorveltest";

    ScratchTree tree;
    tree.file("locked/secret", 100);
    tree.file("locked/inner/more", 100);
    tree.file("open/file", 100);
    // Listed, but its entries cannot be inspected: refused as well, not changed.
    tree.file("listable/hidden", 100);
    // The modes are set last, after the files inside exist.
    chmod(tree.path("locked").c_str(), 0);
    // Mode 0444 grants reading but not search: names can be listed, while reading the status of an
    // entry inside is refused.
    chmod(tree.path("listable").c_str(), 0444);

    const std::string report = testing::reportAsUnprivileged(*user, [&] { return scanAsUnprivileged(tree); });

    const int unreadableDirectory = (FileFlags::directory | FileFlags::unreadable).rawValue;
    std::ostringstream expected;
    // root, locked, listable, open, open/file: the locked folder is one node without children, and so is the
    // listable one, whose entry could not be inspected; neither is marked as only changed.
    for (int i = 0; i < 2; ++i)
        expected << "locked-flags " << unreadableDirectory << " locked-children 0 listable-flags "
                 << unreadableDirectory << " root-flags " << int(FileFlags::directory.rawValue) << " nodes 5\n";
    expected << "locked-root-flags " << unreadableDirectory << " nodes 1\n";
    EXPECT_EQ(report, expected.str());
}

// Unmounts on every path out of a test.
struct MountGuard {
    // An empty path means there is nothing to unmount; the test clears it when a mount call fails.
    std::string path;
    ~MountGuard() {
        // MNT_DETACH takes the mount out of the tree at once even when something still uses it.
        if (!path.empty()) umount2(path.c_str(), MNT_DETACH);
    }
};

TEST(VolumeScanner, AMountInsideTheTreeIsOneNodeAndNotWalked) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    ScratchTree tree;
    tree.file("before/file", 100);
    tree.file("source/inside/a", 100);
    tree.dir("tmpfs");
    tree.dir("bind");
    // Declared after the tree and therefore destroyed before it, so the mounts are gone by the
    // time the scratch tree is torn down.
    MountGuard tmpfs{tree.path("tmpfs")};
    if (mount("sorvel-test", tmpfs.path.c_str(), "tmpfs", 0, "size=1m") != 0) {
        tmpfs.path.clear();
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // This file would become a ninth node if the scan crossed into the tmpfs.
    tree.file("tmpfs/on-the-other-volume", 1000);
    // A bind mount shares the device; only the mount attributes give it away.
    MountGuard bind{tree.path("bind")};
    if (mount(tree.path("source").c_str(), bind.path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        bind.path.clear();
        GTEST_SKIP() << "cannot bind-mount here";
    }

    for (int workers : {1, 8}) {
        auto store = VolumeScanner(workers).scan(FileURL(tree.root(), true), {});
        expectWellFormed(*store);
        for (const char* mountPoint : {"tmpfs", "bind"}) {
            auto id = testing::find(*store, tree.path(mountPoint));
            ASSERT_TRUE(id) << mountPoint;
            EXPECT_EQ(store->flags(*id), FileFlags::directory | FileFlags::mountPoint) << mountPoint;
            EXPECT_EQ(store->firstChildID(*id), invalidNodeID) << mountPoint;
        }
        // The bind mount's content is still found once, under its own path, so nothing is lost by
        // not entering the mount.
        EXPECT_TRUE(testing::find(*store, tree.path("source/inside/a")));
        EXPECT_EQ(store->count(), 8);  // root, before, file, source, inside, a, tmpfs, bind
    }
}

// The kind of error tells how far the scan got: CancellationError if it stopped before the walk,
// ScanError::cancelled() once the walk had begun.
TEST(VolumeScanner, CancellationBeforeTheWalkIsTheStandardError) {
    ScratchTree tree;
    tree.file("a/b", 1);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(VolumeScanner().scan(FileURL(tree.root(), true), {}, {}, stop.get_token()), CancellationError);

    // Noticed after the root was listed, with nothing to walk: still before the walk.
    ScratchTree flat;
    flat.file("only-a-file", 1);
    std::stop_source late;
    // The stop is requested when the first event fires. The root holds one file and no folder, so
    // no directory is left that could start a walk.
    VolumeScanner scanner(1, [&](const DirectoryScanEvent&) { late.request_stop(); });
    EXPECT_THROW(scanner.scan(FileURL(flat.root(), true), {}, {}, late.get_token()), CancellationError);
}

TEST(VolumeScanner, CancellationOnceTheWalkBeganIsAScanErrorAndNoStore) {
    ScratchTree tree;
    for (int i = 0; i < 30; ++i) tree.file("d" + std::to_string(i) + "/e/f", 10);
    for (int workers : {1, 2, 8}) {
        std::stop_source stop;
        std::atomic<int> opens = 0;
        std::atomic<int> finalReports = 0;
        VolumeScanner scanner(workers, [&](const DirectoryScanEvent& event) {
            // The counter is atomic because workers share the observer, and just one of them sees
            // it reach 5.
            if (event.kind == DirectoryScanEvent::Kind::willOpenDirectory && ++opens == 5) stop.request_stop();
        });
        try {
            // isComplete adds 1 for a final report and 0 for an interim one, so the sum must stay
            // 0 for a cancelled scan.
            scanner.scan(
                FileURL(tree.root(), true), {}, [&](const ScanProgress& p) { finalReports += p.isComplete; },
                stop.get_token());
            FAIL() << "a cancelled scan returned a tree";
        } catch (const ScanError& error) {
            EXPECT_EQ(error, ScanError::cancelled());
        }
        EXPECT_EQ(finalReports, 0);
        // The tree has 61 directories: the root, 30 folders d0 to d29, and an e in each.
        EXPECT_LT(opens, 61);  // not every directory was read
    }
}

TEST(VolumeScanner, AHugeRootIsReadWithHelpersThatEndWithTheScanHoweverItEnds) {
    ScratchTree tree;
    // Each name has at least 25 bytes, so 4,000 of them take 100,000 bytes or more, well past the
    // 64 KiB asked for below where directory sizes reflect their content.
    for (int i = 0; i < 4000; ++i) tree.file("a-rather-long-file-name-" + std::to_string(i), 1);
    tree.file("sub/inside", 5);
    struct stat root {};
    ASSERT_EQ(::stat(tree.root().c_str(), &root), 0);
    if (root.st_size < 64 * 1024) GTEST_SKIP() << "this file system records small directory sizes";

    auto store = VolumeScanner(8).scan(FileURL(tree.root(), true), {});
    expectWellFormed(*store);
    expectEqualToTools(*store, testing::toolTotals(tree.root()));

    // Cancelled while the root is read, and failing on it: the helpers waiting for work end all the same.
    std::stop_source stop;
    VolumeScanner cancelled(8, [&](const DirectoryScanEvent&) { stop.request_stop(); });
    // The stop comes while the root is being read, yet the expected error is ScanError and not the
    // CancellationError of the flat root with one file.
    EXPECT_THROW(cancelled.scan(FileURL(tree.root(), true), {}, {}, stop.get_token()), ScanError);
    VolumeScanner failing(8, [](const DirectoryScanEvent& event) {
        // An exception from the observer must reach the caller of scan with its type intact,
        // whichever thread raised it.
        if (event.kind == DirectoryScanEvent::Kind::willInspectEntry) throw std::runtime_error("observer failed");
    });
    EXPECT_THROW(failing.scan(FileURL(tree.root(), true), {}), std::runtime_error);
}

TEST(VolumeScanner, ACancellationNoWorkerNoticesDoesNotStopTheScan) {
    ScratchTree tree;
    tree.file("last/file", 1);
    std::stop_source stop;
    const std::string last = tree.path("last");
    VolumeScanner scanner(1, [&](const DirectoryScanEvent& event) {
        // While the only directory is being read: nothing is left to hand out, so nobody looks.
        if (event.kind == DirectoryScanEvent::Kind::willOpenDirectory && event.url.path == last) stop.request_stop();
    });
    auto store = scanner.scan(FileURL(tree.root(), true), {}, {}, stop.get_token());
    // Root, last and last/file: the stop was requested, but a walk that finishes anyway returns
    // its whole tree.
    EXPECT_EQ(store->count(), 3);
}

TEST(VolumeScanner, ProgressComesAtLeast4096NodesApartAndEndsWithOneFinalReport) {
    ScratchTree tree;
    for (int d = 0; d < 14; ++d)
        for (int f = 0; f < 1000; ++f) tree.file("d" + std::to_string(d) + "/f" + std::to_string(f), 1);
    for (int workers : {1, 8}) {
        // The vector has no lock, so the test depends on progress callbacks never running at the
        // same time, even with eight workers.
        std::vector<ScanProgress> reports;
        auto store = VolumeScanner(workers).scan(FileURL(tree.root(), true), {},
                                                 [&](const ScanProgress& p) { reports.push_back(p); });
        // With 14,015 nodes and 4,096 between reports there is room for up to three interim
        // reports; at least one must come before the final one.
        ASSERT_GE(reports.size(), 2u);
        int64_t last = 0;
        // Leaves out the last report, which may follow its predecessor by fewer than 4,096 nodes.
        // Because last starts at 0, the first report needs 4,096 nodes as well.
        for (size_t i = 0; i + 1 < reports.size(); ++i) {
            EXPECT_FALSE(reports[i].isComplete);
            EXPECT_GE(reports[i].nodesDiscovered - last, 4096);
            EXPECT_TRUE(reports[i].currentDirectory.starts_with(tree.root() + "/d"));
            last = reports[i].nodesDiscovered;
        }
        // The final report must agree with the finished store, so a client can show its numbers
        // without asking the store.
        EXPECT_EQ(reports.back(),
                  (ScanProgress{store->count(), store->aggregatedSize(0, SizeMode::physical), "", true}));
        EXPECT_EQ(store->count(), 1 + 14 + 14000);
    }

    ScratchTree small;
    small.file("a/b", 1);
    std::vector<ScanProgress> reports;
    VolumeScanner().scan(FileURL(small.root(), true), {}, [&](const ScanProgress& p) { reports.push_back(p); });
    // Three nodes never reach the interval, so only the final report is sent.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].isComplete);
    EXPECT_EQ(reports[0].nodesDiscovered, 3);
}

TEST(VolumeScanner, LongDirectoriesAreAddedInPartsAndStayWhole) {
    // Listings longer than one batch (4,096 entries) reach the tree in parts; the root's too.
    ScratchTree tree;
    // Together with the folder big, the root has 5,001 entries: one batch of 4,096 and a rest of
    // 905.
    for (int i = 0; i < 5000; ++i) tree.file("root-file-" + std::to_string(i));
    for (int i = 0; i < 9000; ++i) tree.file("big/f" + std::to_string(i), static_cast<size_t>(i % 3));
    for (int i = 0; i < 3; ++i) tree.file("big/sub" + std::to_string(i) + "/inside", 10);
    for (int workers : {1, 8}) {
        auto store = VolumeScanner(workers).scan(FileURL(tree.root(), true), {});
        expectWellFormed(*store);
        expectEqualToTools(*store, testing::toolTotals(tree.root()));
        // The 9,000 files and 3 folders arrive as 4,096, 4,096 and 811 entries and must end up
        // under one node, with no child lost or repeated at the seams.
        EXPECT_EQ(store->childCount(*testing::find(*store, tree.path("big"))), 9003);
        EXPECT_EQ(flagsOf(*store, tree.path("big")), FileFlags::directory);
    }

    // A long directory that changed before it was read is still flagged once all its parts are in.
    for (const std::string relative : {"big", ""}) {
        const std::string changing = tree.path(relative);
        const std::string late = relative.empty() ? "late" : relative + "/late";
        std::once_flag once;
        VolumeScanner scanner(4, [&](const DirectoryScanEvent& event) {
            // Adding the file just before the open makes the directory differ from what was
            // recorded about it earlier.
            if (event.kind == DirectoryScanEvent::Kind::willOpenDirectory && event.url.path == changing)
                std::call_once(once, [&] { tree.file(late); });
        });
        auto store = scanner.scan(FileURL(tree.root(), true), {});
        EXPECT_EQ(flagsOf(*store, changing), FileFlags::directory | FileFlags::unreadable | FileFlags::changedWhileRead)
            << changing;
        // Takes the extra file away so that the next round starts from the original set of
        // entries.
        std::filesystem::remove(tree.path(late));
    }
}

// A gate whose reads of the Documents folder hang (as behind a consent dialog) and give up within milliseconds.
std::shared_ptr<ProtectedDataGate> hangingDocumentsGate(const std::string& home) {
    using Seconds = ProtectedDataGate::Seconds;
    // The longest of the limits passed below is 0.04 seconds, so a hang of 300 milliseconds
    // outlasts them all. Folders with other names return at once.
    auto hang = [](const FileURL& url) {
        if (url.lastPathComponent() == "Documents") std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    return std::make_shared<ProtectedDataGate>(FileURL(home, true), Seconds(0.02), hang, nullptr, Seconds(0.04),
                                               std::set<ProtectedDataKind>{}, Seconds(0.04),
                                               ProtectedDataGate::Intervals{Seconds(0.002), Seconds(0.004)});
}

TEST(VolumeScanner, EveryWorkerOpensThroughTheGateItWasGiven) {
    ScratchTree home;
    home.file("Documents/report/a.txt", 10);
    home.file("Projects/x/y.txt", 10);
    for (int workers : {1, 8}) {
        // A new gate for each scan, so that its list of skips covers this scan alone. The scanner
        // gets a bare pointer, and the shared pointer here keeps the gate alive meanwhile.
        auto gate = hangingDocumentsGate(home.root());
        auto store = VolumeScanner(workers).scan(FileURL(home.root(), true), {}, {}, {}, gate.get());
        const NodeID documents = *testing::find(*store, home.path("Documents"));
        // Unreadable without changedWhileRead: giving up on a folder is a refusal, not a change.
        EXPECT_EQ(store->flags(documents), FileFlags::directory | FileFlags::unreadable);
        EXPECT_EQ(store->firstChildID(documents), invalidNodeID);
        EXPECT_TRUE(testing::find(*store, home.path("Projects/x/y.txt")));
        ASSERT_EQ(gate->skips().size(), 1u);
        EXPECT_EQ(gate->skips()[0].kind, ProtectedDataKind::documents);
    }
    // The root itself is inspected through the gate too: given up, it cannot be opened.
    auto gate = hangingDocumentsGate(home.root());
    try {
        VolumeScanner().scan(FileURL(home.path("Documents"), true), {}, {}, {}, gate.get());
        FAIL() << "scanned a root the gate gave up";
    } catch (const ScanError& error) {
        EXPECT_EQ(error, ScanError::cannotOpenRoot(home.path("Documents")));
    }
}

TEST(VolumeScanner, WorkerCountIsClampedOnlyWhenAutomatic) {
    // A request of zero or less means automatic: the processor count held between 4 and 8, so 2
    // gives 4, 6 stays 6 and 12 gives 8. An explicit 16 is taken as it is, although it lies above
    // that range.
    EXPECT_EQ(VolumeScanner::resolvedWorkerCount(0, 2), 4);
    EXPECT_EQ(VolumeScanner::resolvedWorkerCount(0, 6), 6);
    EXPECT_EQ(VolumeScanner::resolvedWorkerCount(0, 12), 8);
    EXPECT_EQ(VolumeScanner::resolvedWorkerCount(-3, 1), 4);
    EXPECT_EQ(VolumeScanner::resolvedWorkerCount(16, 2), 16);
    EXPECT_GE(VolumeScanner::activeProcessorCount(), 1);
}

// Lowers the soft limit on open descriptors for one test, restoring it on the way out.
struct DescriptorLimit {
    rlimit saved{};
    bool changed = false;
    explicit DescriptorLimit(rlim_t soft) {
        // If the limit cannot be read, changed stays false and the destructor leaves the process
        // alone. Tests assert changed before they rely on the limit.
        if (getrlimit(RLIMIT_NOFILE, &saved) != 0) return;
        rlimit lowered = saved;
        // The soft limit may not exceed the hard one. Only the soft limit is lowered, so restoring
        // it needs no privilege.
        lowered.rlim_cur = std::min(soft, saved.rlim_max);
        changed = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() {
        if (changed) setrlimit(RLIMIT_NOFILE, &saved);
    }
};

TEST(VolumeScanner, ADeepBushyTreePastTheDescriptorBudgetIsWalkedCompletely) {
    // Each level's folder keeps its descriptor while a sibling of the next level waits, which is most levels.
    // Under a low descriptor limit that is more than the scan's budget of kept descriptors, so the rest of the
    // folders are opened by path; nothing may fail for want of descriptors.
    ScratchTree tree;
    std::string path;
    const int depth = 200;
    const int siblings = 3;
    for (int i = 0; i < depth; ++i) {
        // Grows d, d/d, d/d/d and so on. At 200 levels the part below the root is only 399 bytes
        // long, so opening these folders by path still works.
        path += (i ? "/" : "") + std::string("d");
        for (int s = 0; s < siblings; ++s) tree.dir(path + "/" + std::to_string(s));
    }
    DescriptorLimit limit(256);
    ASSERT_TRUE(limit.changed);
    for (int workers : {1, 4}) {
        auto store = VolumeScanner(workers).scan(FileURL(tree.root(), true), {});
        expectWellFormed(*store);
        // Each level adds one d and three siblings, which makes 1 + 4 * 200 = 801 nodes.
        EXPECT_EQ(store->count(), 1 + (1 + siblings) * depth);
        for (NodeID id = 0; id < store->count(); ++id)
            ASSERT_FALSE(store->flags(id).contains(FileFlags::unreadable)) << store->path(id);
    }
}

TEST(VolumeScanner, AFolderDeeperThanPathMaxIsReadWithNoDescriptorBudget) {
    // Under 129 descriptors the scan may keep none for waiting directories, yet a readable folder whose path is
    // longer than PATH_MAX must still be read: through the ancestors it does keep open.
    ScratchTree tree;
    const std::string component(200, 'd');
    const int levels = 24;  // 24 components of 201 bytes: past 4,096
    {
        // The tree is built relative to an open directory, since a call with the full path would
        // fail once it passes PATH_MAX. The enclosing block closes these descriptors before the
        // limit is lowered.
        UniqueFd at(::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int level = 0; level < levels && at; ++level) {
            ASSERT_EQ(::mkdirat(at.get(), component.c_str(), 0755), 0);
            ASSERT_EQ(::mkdirat(at.get(), "side", 0755), 0);  // a sibling, so the parent waits for two children
            // The child is opened through the old descriptor before the assignment replaces it, so
            // the descent holds at most two descriptors however deep it goes.
            at = UniqueFd(::openat(at.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        ASSERT_TRUE(at);
        UniqueFd file(::openat(at.get(), "deepest", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(file);
        ASSERT_EQ(::write(file.get(), "12345", 5), 5);
    }
    std::string deepest = tree.root();
    for (int level = 0; level < levels; ++level) deepest += "/" + component;
    deepest += "/deepest";
    // The components alone come to 24 * 201 = 4,824 bytes, against a PATH_MAX of 4,096 on Linux.
    ASSERT_GT(deepest.size(), size_t{PATH_MAX});
    // Taken before the limit drops, so the reference totals are not gathered under the shortage
    // being tested.
    const auto tools = testing::toolTotals(tree.root());

    DescriptorLimit limit(128);
    ASSERT_TRUE(limit.changed);
    for (int workers : {1, 4}) {
        auto store = VolumeScanner(workers).scan(FileURL(tree.root(), true), {});
        expectWellFormed(*store);
        for (NodeID id = 0; id < store->count(); ++id)
            EXPECT_FALSE(store->flags(id).contains(FileFlags::unreadable)) << store->path(id).size();
        expectEqualToTools(*store, tools);
        EXPECT_TRUE(testing::find(*store, deepest));
    }
}

}  // namespace
}  // namespace sorvel
