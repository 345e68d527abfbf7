/*
 * Checks that bringing an earlier tree up to date by reading again just the changed places gives
 * the tree a new full scan would give. The usual path is to build a ScratchTree, scan it into a
 * snapshot, alter the disk, call selectiveScanRefresh with the changed places, and hand its store
 * and a fresh scan to expectSameTree. Recorder listens on the scanner for opened folders and must
 * be emptied after the first scan, so that only the refresh is judged. Further tests pin down when
 * the refresh falls back to a full scan, when it throws, and how hard links and mount points come
 * out.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ScanFixture.h"
#include "SorvelScanner/Scanning/SelectiveScanRefresh.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "platform/CancellationError.h"

namespace sorvel {
namespace {

using testing::ScratchTree;

// Compared member by member through the defaulted operator, so a field added here at once becomes
// part of what expectSameTree demands.
struct NodeFacts {
    FileFlags flags;
    int64_t logical = 0;
    int64_t physical = 0;
    int64_t fileCount = 0;
    std::optional<FileIdentity> identity;
    bool operator==(const NodeFacts&) const = default;
};

// Every node by path. Which sighting of a hard-linked file counts follows the walk order, so that flag is left out
// here and the totals are compared instead.
std::map<std::string, NodeFacts> factsOf(const NodeStore& store) {
    std::map<std::string, NodeFacts> facts;
    for (NodeID id = 0; id < store.count(); ++id) {
        FileFlags flags = store.flags(id);
        // Directories keep the flag: on a folder it is not a matter of walk order, and losing it
        // here would hide a real difference between two trees.
        if (!store.isDirectory(id)) flags.remove(FileFlags::hardLinkDuplicate);
        // emplace keeps the first node of a path and drops a repeat without a word; expectSameTree
        // compares the node counts as well, which is where a doubled path would show.
        facts.emplace(store.path(id),
                      NodeFacts{flags, store.size(id, SizeMode::logical), store.size(id, SizeMode::physical),
                                store.fileCount(id), store.identity(id)});
    }
    return facts;
}

void expectSameTree(const NodeStore& refreshed, const NodeStore& fresh) {
    // ASSERT leaves only this helper, not the calling test, which goes on after the failure. It
    // also obliges the helper to return void.
    ASSERT_TRUE(refreshed.isFinalized());
    EXPECT_EQ(refreshed.count(), fresh.count());
    const auto a = factsOf(refreshed);
    const auto b = factsOf(fresh);
    // This pass finds nodes that are missing or differ, the one after it finds nodes that should
    // be gone. Both are needed: a stale node left in the refreshed tree has no partner in the
    // fresh one and would pass here unseen.
    for (const auto& [path, facts] : b) {
        auto it = a.find(path);
        if (it == a.end()) {
            ADD_FAILURE() << "missing from the refreshed tree: " << path;
            continue;
        }
        EXPECT_EQ(it->second, facts) << path;
    }
    for (const auto& [path, facts] : a)
        if (!b.contains(path)) ADD_FAILURE() << "only in the refreshed tree: " << path;
    // Makes up for the flag factsOf removes from files: if a hard-linked file were counted twice
    // or not at all, the root's totals would differ even though the per-path facts agree.
    for (SizeMode mode : {SizeMode::logical, SizeMode::physical})
        EXPECT_EQ(refreshed.aggregatedSize(0, mode), fresh.aggregatedSize(0, mode));
    // Parents before children, depth-first pre-order.
    for (NodeID id = 1; id < refreshed.count(); ++id) EXPECT_LT(refreshed.parentID(id), id);
    EXPECT_EQ(refreshed.path(0), fresh.path(0));
}

// Package documentation folders copied from the system, so the tree has real names, sizes and links.
std::vector<std::string> copyDocs(const ScratchTree& tree, size_t count) {
    const std::string docs = "/usr/share/doc";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(docs)) {
        if (!entry.is_symlink() && entry.is_directory() && std::filesystem::is_regular_file(entry.path() / "copyright"))
            names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order. Sorting before the cut makes the choice of folders,
    // and so the meaning of names[0], names[1] and so on, the same on each run over the same
    // system.
    std::sort(names.begin(), names.end());
    if (names.size() > count) names.resize(count);
    // The target must exist before cp runs: with several sources cp refuses a missing target, and
    // with a single one it would make the copy itself "doc".
    tree.dir("doc");
    std::string command = "cp -a";
    for (const auto& name : names) command += " " + testing::shellQuoted(docs + "/" + name);
    // commandOutput returns the text but not the exit status, so the echoed word is what shows
    // that cp succeeded.
    command += " " + testing::shellQuoted(tree.path("doc")) + " && echo ok";
    EXPECT_EQ(testing::commandOutput(command), "ok\n");
    return names;
}

// The observer holds a pointer to its Recorder, so a Recorder must be declared before the scanner
// that uses it and outlive it. The lock is there because a scan may run with several workers
// reporting at once.
class Recorder {
public:
    ReadObserver observer() {
        return [this](const DirectoryScanEvent& event) {
            if (event.kind != DirectoryScanEvent::Kind::willOpenDirectory) return;
            std::lock_guard guard(lock);
            opened.push_back(event.url.path);
        };
    }
    std::vector<std::string> take() {
        std::lock_guard guard(lock);
        // Leaves an empty list behind, so each call returns just the folders opened since the one
        // before.
        return std::exchange(opened, {});
    }

private:
    std::mutex lock;
    std::vector<std::string> opened;
};

// Keeps the order of the list, so comparisons with it check the order of the rescanned roots too,
// not only which they are.
std::vector<std::string> pathsOf(const std::vector<FileURL>& urls) {
    std::vector<std::string> paths;
    for (const auto& url : urls) paths.push_back(url.path);
    return paths;
}

TEST(SelectiveScanRefresh, EqualsAFreshScanAfterDeletingAddingAndReplacingPartsOfARealTree) {
    if (!std::filesystem::is_directory("/usr/share/doc")) GTEST_SKIP() << "/usr/share/doc is missing";
    // One worker gives a sequential walk, eight let folders finish in varying order; the result
    // has to be the same tree in both cases.
    for (int workers : {1, 8}) {
        ScratchTree tree;
        const auto names = copyDocs(tree, 60);
        // The highest index used below is 11, so twelve folders are the least the test can work
        // with.
        ASSERT_GE(names.size(), 12u);
        const std::string doc = tree.path("doc");
        auto in = [&](size_t i, const std::string& rest = "") {
            return doc + "/" + names[i] + (rest.empty() ? "" : "/" + rest);
        };
        // A hard link between a part that stays and a part that is read again.
        ASSERT_EQ(::link(in(11, "copyright").c_str(), (in(1) + "/linked-copyright").c_str()), 0);

        Recorder recorder;
        VolumeScanner scanner(workers, recorder.observer());
        const std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(doc, true), {});
        recorder.take();

        std::filesystem::remove_all(in(0));  // deleted
        tree.file("doc/" + names[1] + "/added.txt", 12345);  // added to
        tree.file("doc/" + names[1] + "/new-folder/inner.txt", 10);
        std::filesystem::remove_all(in(2));  // replaced
        // names[2] must be gone before this copy. If the folder still existed, cp would put
        // names[10] inside it instead of creating a folder of that name.
        ASSERT_EQ(testing::commandOutput("cp -a " + testing::shellQuoted(in(10)) + " " + testing::shellQuoted(in(2)) +
                                         " && echo ok"),
                  "ok\n");
        std::filesystem::remove(in(3, "copyright"));  // one file deleted, deep
        tree.file("doc/" + names[4] + "/copyright", 99999, 'y');  // one file rewritten

        // Seven places go in and five come out as roots: added.txt lies beneath names[1], which is
        // read again anyway, and "elsewhere" is not under the scanned folder.
        const std::vector<FileURL> changed = {
            FileURL(in(3, "copyright")),     FileURL(in(0), true),        FileURL(in(1), true), FileURL(in(2), true),
            FileURL(in(4, "copyright")),     FileURL(in(1, "added.txt")),  // beneath another: dropped
            FileURL(tree.path("elsewhere")),  // outside: ignored
        };
        std::vector<ScanProgress> finals;
        auto result = selectiveScanRefresh(scanner, snapshot, changed, {}, {}, [&](const ScanProgress& p) {
            if (p.isComplete) finals.push_back(p);
        });
        EXPECT_FALSE(result.usedFullScan);
        // Shortest first, equal lengths in the given order.
        std::vector<std::string> expectedRoots = {in(3, "copyright"), in(0), in(1), in(2), in(4, "copyright")};
        // A plain sort could swap paths of equal length; the stable one keeps them in the order in
        // which they were passed.
        std::stable_sort(expectedRoots.begin(), expectedRoots.end(),
                         [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        EXPECT_EQ(pathsOf(result.rescannedRoots), expectedRoots);
        // Only the rescanned places were read; the unchanged part came from memory.
        for (const auto& opened : recorder.take()) {
            const bool inside =
                std::any_of(result.rescannedRoots.begin(), result.rescannedRoots.end(), [&](const FileURL& root) {
                    // The slash matters: without it a folder whose name merely begins like a
                    // rescanned one would count as inside it.
                    return opened == root.path || opened.starts_with(root.path + "/");
                });
            EXPECT_TRUE(inside) << "read outside the changed places: " << opened;
        }
        ASSERT_FALSE(finals.empty());
        // The last completed report must agree with the finished store: its node count, its
        // physical total at the root, and no current path.
        EXPECT_EQ(finals.back(),
                  (ScanProgress{result.store->count(), result.store->aggregatedSize(0, SizeMode::physical), "", true}));

        auto fresh = VolumeScanner(workers).scan(FileURL(doc, true), {});
        expectSameTree(*result.store, *fresh);
        // nodesByPath merges equal paths, so matching sizes mean that the old snapshot still holds
        // one distinct path per node after the refresh.
        EXPECT_EQ(testing::nodesByPath(*snapshot).size(), static_cast<size_t>(snapshot->count()));  // untouched
    }
}

TEST(SelectiveScanRefresh, WithNothingChangedItCopiesTheTreeAndReadsOnlyTheRoot) {
    ScratchTree tree;
    tree.file("a/b/c", 100);
    tree.file("a/d", 10);
    tree.file("e", 1);
    Recorder recorder;
    VolumeScanner scanner(2, recorder.observer());
    std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(tree.root(), true), {});
    recorder.take();
    // The fourth argument is the exclusions wanted now, the fifth those the snapshot was made
    // with. A trailing slash, a different order or a repeat must not count as a change, or the
    // refresh would become a full scan.
    auto result =
        selectiveScanRefresh(scanner, snapshot, {FileURL("/somewhere/else")}, {"/x", "/y"}, {"/y/", "/x", "/x"});
    EXPECT_FALSE(result.usedFullScan);  // the same exclusions in another order and spelling, with a repeat
    EXPECT_TRUE(result.rescannedRoots.empty());
    // Not even the root may raise a willOpenDirectory event here.
    EXPECT_TRUE(recorder.take().empty());
    expectSameTree(*result.store, *snapshot);
}

TEST(SelectiveScanRefresh, FallsBackToAFullScanWhereTheRulesAskForOne) {
    ScratchTree tree;
    tree.file("r/a/b/file", 100);
    tree.file("r/Mixed/file", 100);
    const std::string root = tree.path("r");
    struct Case {
        const char* why;
        std::vector<FileURL> changed;
        std::vector<std::string> exclusions;
    };
    // The first three cases put the change at or above the root, so no smaller part can be read
    // alone. In the fourth the exclusions now differ from the empty list of the snapshot. In the
    // last two the changed path has no exact match in the snapshot: "mixed" against the stored
    // "Mixed", and "a/new", which exists neither there nor on disk.
    const Case cases[] = {
        {"the root itself changed", {FileURL(root, true)}, {}},
        {"an ancestor of the root changed", {FileURL(tree.root(), true)}, {}},
        {"the whole volume changed", {FileURL("/", true)}, {}},
        {"an exclusion was added", {}, {tree.path("r/a/b")}},
        {"a changed name differs from the stored one only in letter case", {FileURL(root + "/mixed")}, {}},
        {"a changed place the tree never held", {FileURL(root + "/a/new")}, {}},
    };
    VolumeScanner scanner(2);
    std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(root, true), {});
    for (const auto& c : cases) {
        auto result = selectiveScanRefresh(scanner, snapshot, c.changed, c.exclusions, {});
        EXPECT_TRUE(result.usedFullScan) << c.why;
        // A fallback reports the scanned root as its single rescanned place, whatever was passed
        // as changed.
        EXPECT_EQ(pathsOf(result.rescannedRoots), std::vector<std::string>{root}) << c.why;
        expectSameTree(*result.store, *scanner.scan(FileURL(root, true), c.exclusions));
    }
}

TEST(SelectiveScanRefresh, ADirectoryMetTwiceInTheSnapshotForcesAFullScan) {
    ScratchTree tree;
    tree.file("a/file", 10);
    // The identity is read from disk so that the root matches. A snapshot without one is refused
    // with an error, and the test would then never reach the fallback.
    auto rootStat = FileIdentity::read(FileURL(tree.root()));
    auto handMade = std::make_shared<NodeStore>();
    handMade->addNode(invalidNodeID, tree.root(), 0, 0, FileFlags::directory, rootStat);
    // The duplicate flag on a folder stands for a directory already met elsewhere in the walk.
    // That alone must force the full scan, since the changed place itself is known and exists.
    handMade->addNode(0, "a", 0, 0, FileFlags::directory | FileFlags::hardLinkDuplicate,
                      FileIdentity::read(FileURL(tree.path("a"))));
    handMade->finalize();
    auto result = selectiveScanRefresh(VolumeScanner(), handMade, {FileURL(tree.path("a"))}, {}, {});
    EXPECT_TRUE(result.usedFullScan);
    // The hand-made tree has two nodes, the root and "a". The third is "a/file", which can only
    // have come from reading the disk.
    EXPECT_EQ(result.store->count(), 3);
}

TEST(SelectiveScanRefresh, NestedChangedPlacesCollapseIntoTheShortest) {
    ScratchTree tree;
    tree.file("r/a/b/file", 100);
    tree.file("r/caf\xc3\xa9/x", 1);
    // Beside "a", not beneath it, though its name begins the same.
    tree.file("r/ab/y", 1);
    const std::string root = tree.path("r");
    VolumeScanner scanner;
    std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(root, true), {});
    // "/a/b" and "/a/b/file" fall under "/a", while "/ab" stands alone. The last two paths write
    // the same accented letter in two ways, as e plus a combining accent and as one composed
    // character; the first of them counts as beneath the second only if both spellings are treated
    // as equal.
    auto result = selectiveScanRefresh(scanner, snapshot,
                                       {FileURL(root + "/a/b"), FileURL(root + "/ab"), FileURL(root + "/a"),
                                        FileURL(root + "/a/b/file"), FileURL(root + "/cafe\xcc\x81/x"),
                                        FileURL(root + "/caf\xc3\xa9")},
                                       {}, {});
    EXPECT_FALSE(result.usedFullScan);
    // The stored spelling is what was read again.
    EXPECT_EQ(pathsOf(result.rescannedRoots),
              (std::vector<std::string>{root + "/a", root + "/ab", root + "/caf\xc3\xa9"}));
    // Nothing changed on disk, so the snapshot itself can serve as the expected tree.
    expectSameTree(*result.store, *snapshot);
}

TEST(SelectiveScanRefresh, AVanishedPlaceLeavesTheTreeAndItsParentsAreReadAgain) {
    ScratchTree tree;
    tree.file("r/keep/file", 100);
    tree.file("r/a/gone/big", 50000);
    tree.file("r/a/stays", 10);
    const std::string root = tree.path("r");
    VolumeScanner scanner;
    std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(root, true), {});
    std::filesystem::remove_all(tree.path("r/a/gone"));
    auto result = selectiveScanRefresh(scanner, snapshot, {FileURL(tree.path("r/a/gone"), true)}, {}, {});
    EXPECT_FALSE(result.usedFullScan);
    // The place is still reported as rescanned although there was nothing left to read.
    EXPECT_EQ(pathsOf(result.rescannedRoots), std::vector<std::string>{tree.path("r/a/gone")});
    EXPECT_FALSE(testing::find(*result.store, tree.path("r/a/gone")));
    // The facts compared include the sizes, file count and identity of r/a and r, so values
    // carried over from the snapshot for these parents would show up where the deletion changed
    // them.
    expectSameTree(*result.store, *scanner.scan(FileURL(root, true), {}));
}

TEST(SelectiveScanRefresh, AHardLinkCountsWhereTheNewTreeMeetsItFirst) {
    ScratchTree tree;
    tree.file("r/a/original", 8192);
    tree.dir("r/b");
    tree.hardLink("r/a/original", "r/b/second");
    const std::string root = tree.path("r");
    VolumeScanner scanner(1);
    std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(root, true), {});
    tree.file("r/b/more", 1);
    // Only r/b is read again while r/a comes from the snapshot, so the two names of the one file
    // arrive from different sources and the choice of the counted one has to be made over the
    // whole new tree.
    auto result = selectiveScanRefresh(scanner, snapshot, {FileURL(tree.path("r/b"), true)}, {}, {});
    const NodeStore& store = *result.store;
    // Depth-first pre-order: whichever of a and b comes first in the stored child order holds the counted name.
    const NodeID a = *testing::find(store, tree.path("r/a/original"));
    const NodeID b = *testing::find(store, tree.path("r/b/second"));
    // Exactly one of the two names carries the flag: both would lose the file from the totals,
    // neither would count its 8192 bytes twice.
    EXPECT_NE(store.flags(a).contains(FileFlags::hardLinkDuplicate),
              store.flags(b).contains(FileFlags::hardLinkDuplicate));
    // Node ids follow the walk order, so the smaller id is the name met first and must be the
    // unflagged one.
    EXPECT_EQ(store.flags(std::min(a, b)), FileFlags{});
    expectSameTree(store, *scanner.scan(FileURL(root, true), {}));
}

TEST(SelectiveScanRefresh, UnusableSnapshotsAndVanishedRootsFail) {
    ScratchTree tree;
    tree.file("r/a/file", 1);
    const std::string root = tree.path("r");
    VolumeScanner scanner;

    auto unfinished = std::make_shared<NodeStore>();
    unfinished->addNode(invalidNodeID, root, 0, 0, FileFlags::directory, FileIdentity::read(FileURL(root)));
    auto withoutIdentity = std::make_shared<NodeStore>();
    withoutIdentity->addNode(invalidNodeID, root, 0, 0, FileFlags::directory);
    withoutIdentity->finalize();
    auto empty = std::make_shared<NodeStore>();
    empty->finalize();
    // Three ways to be unusable: never finalized, a root without identity, and no nodes at all.
    // The error names "Previous scan" rather than a path, as the fault lies in the snapshot and
    // not on disk.
    for (const auto& bad : {unfinished, withoutIdentity, empty}) {
        try {
            selectiveScanRefresh(scanner, bad, {}, {}, {});
            FAIL() << "refreshed an unusable snapshot";
        } catch (const ScanError& error) {
            EXPECT_EQ(error, ScanError::cannotOpenRoot("Previous scan"));
        }
    }

    std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(root, true), {});
    // Renaming instead of deleting keeps the old folder alive, so the file system cannot give its
    // inode number to the new "r" and make the two look alike.
    std::filesystem::rename(root, tree.path("moved"));
    tree.dir("r");  // another folder under the same name
    try {
        // The list of changes is empty, so the root's identity has to be checked even when there
        // is nothing to read again.
        selectiveScanRefresh(scanner, snapshot, {}, {}, {});
        FAIL() << "refreshed a replaced root";
    } catch (const ScanError& error) {
        EXPECT_EQ(error, ScanError::cannotOpenRoot(root));
    }
}

TEST(SelectiveScanRefresh, AFolderAboveAChangedPlaceMovedAwayDuringTheRefreshFails) {
    ScratchTree tree;
    tree.file("r/a/b/c/file", 1);
    const std::string root = tree.path("r");
    const std::string moving = tree.path("r/a");
    std::once_flag once;
    // Moves r/a away at the moment the scanner is about to open the changed folder beneath it. The
    // once_flag is needed because a second rename would find r/a gone and throw from inside the
    // observer.
    VolumeScanner scanner(2, [&](const DirectoryScanEvent& event) {
        if (event.kind == DirectoryScanEvent::Kind::willOpenDirectory && event.url.path == tree.path("r/a/b/c"))
            std::call_once(once, [&] { std::filesystem::rename(moving, tree.path("r/away")); });
    });
    // Taken with a separate scanner that has no observer; the other one would already move the
    // folder during this first scan.
    std::shared_ptr<const NodeStore> snapshot = VolumeScanner().scan(FileURL(root, true), {});
    try {
        selectiveScanRefresh(scanner, snapshot, {FileURL(tree.path("r/a/b/c"), true)}, {}, {});
        FAIL() << "the refresh did not notice";
    } catch (const ScanError& error) {
        // The error names the folder that moved, r/a, not the changed place below it and not the
        // root.
        EXPECT_EQ(error, ScanError::cannotOpenRoot(moving));
    }
}

TEST(SelectiveScanRefresh, CancellationEndsItWithTheStandardError) {
    ScratchTree tree;
    tree.file("r/a/file", 1);
    VolumeScanner scanner;
    std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(tree.path("r"), true), {});
    std::stop_source stop;
    // Stopped before the call, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(selectiveScanRefresh(scanner, snapshot, {FileURL(tree.path("r/a"))}, {}, {}, {}, stop.get_token()),
                 CancellationError);
}

TEST(SelectiveScanRefresh, APlaceThatBecameAMountPointIsOneNode) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    ScratchTree tree;
    tree.file("r/m/before", 100);
    tree.file("r/other", 1);
    const std::string root = tree.path("r");
    const std::string point = tree.path("r/m");
    VolumeScanner scanner;
    std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(root, true), {});
    if (mount("sorvel-test", point.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    // Declared after the tree, so it is destroyed first: the mount has to go before ScratchTree
    // removes the folders, as a mount point cannot be removed. MNT_DETACH takes it off even if
    // something still holds it open.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{point};
    tree.file("r/m/on-the-tmpfs", 10);

    auto result = selectiveScanRefresh(scanner, snapshot, {FileURL(point, true)}, {}, {});
    EXPECT_FALSE(result.usedFullScan);
    const NodeID m = *testing::find(*result.store, point);
    EXPECT_EQ(result.store->flags(m), FileFlags::directory | FileFlags::mountPoint);
    // Neither "before", now hidden under the mount, nor "on-the-tmpfs" may appear: the scan stops
    // at the mount point.
    EXPECT_EQ(result.store->firstChildID(m), invalidNodeID);
    expectSameTree(*result.store, *scanner.scan(FileURL(root, true), {}));
}

TEST(SelectiveScanRefresh, ABindMountBesideItsSourceIsNoDuplicateOfIt) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    ScratchTree tree;
    tree.file("r/a/one", 50000);
    tree.file("r/a/two", 60000);
    tree.file("r/a/three", 70000);
    tree.dir("r/m");
    const std::string root = tree.path("r");
    const std::string point = tree.path("r/m");
    // The same device and inode as r/a: only the mount attributes tell the two apart.
    if (mount(tree.path("r/a").c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{point};
    VolumeScanner scanner;
    std::shared_ptr<const NodeStore> snapshot = scanner.scan(FileURL(root, true), {});
    ASSERT_EQ(snapshot->count(), 6);  // r, a, its three files, m

    // Nothing changed, then one file of the source deleted (what a cleanup outcome asks for).
    auto unchanged = selectiveScanRefresh(scanner, snapshot, {}, {}, {});
    EXPECT_FALSE(unchanged.usedFullScan);
    expectSameTree(*unchanged.store, *snapshot);
    ASSERT_EQ(::unlink(tree.path("r/a/three").c_str()), 0);
    // Starts from the store of the previous refresh, which shows that a refreshed tree can serve
    // as the snapshot of the next one.
    auto afterCleanup = selectiveScanRefresh(scanner, unchanged.store, {FileURL(tree.path("r/a/three"))}, {}, {});
    EXPECT_FALSE(afterCleanup.usedFullScan);
    const auto fresh = scanner.scan(FileURL(root, true), {});
    // The mount point was not read again, so only its recorded times may differ from a fresh scan.
    ASSERT_EQ(fresh->count(), 5);
    EXPECT_EQ(afterCleanup.store->count(), fresh->count());
    for (SizeMode mode : {SizeMode::logical, SizeMode::physical})
        EXPECT_EQ(afterCleanup.store->aggregatedSize(0, mode), fresh->aggregatedSize(0, mode));
    for (const auto* store : {unchanged.store.get(), afterCleanup.store.get()}) {
        // Comparing whole flag sets also rules out the duplicate flag on either folder. With it,
        // the next refresh would fall back to a full scan, as the hand-made snapshot above does.
        EXPECT_EQ(store->flags(*testing::find(*store, tree.path("r/a"))), FileFlags::directory);
        EXPECT_EQ(store->flags(*testing::find(*store, point)), FileFlags::directory | FileFlags::mountPoint);
    }
}

}  // namespace
}  // namespace sorvel
