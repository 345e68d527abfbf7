/*
 * Checks a tree of files held in columns, where a node is a number counted up from 0 in the order
 * of adding. A store is first built with addNode or addNodes, then finalize() sums sizes and file
 * counts up the tree and closes it to new nodes; kinds can still be set afterwards. The tests
 * cover totals, names and paths, identities and sizes outside the compact range, and the memory
 * used for each node. NodeRef, a store paired with a node number, is checked last.
 */
#include "model/NodeStore.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <thread>
#include <unordered_set>

#include "platform/tests/ScratchFolder.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"

using sorvel::FileFlags;
using sorvel::FileIdentity;
using sorvel::FileURL;
using sorvel::invalidNodeID;
using sorvel::NodeID;
using sorvel::NodeRef;
using sorvel::NodeStore;
using sorvel::SizeMode;
using sorvel::testing::ScratchFolder;

namespace {

const FileFlags dir = FileFlags::directory;
const FileFlags none{};

// Groups the three sums so that one comparison checks them together; the defaulted operator
// compares all of them.
struct Totals {
    int64_t logical, physical, files;
    bool operator==(const Totals&) const = default;
};

// Meant for a finalized store, since finalize() is the step that adds the children into their
// parents.
Totals totalsOf(const NodeStore& store, NodeID id) {
    return {store.aggregatedSize(id, SizeMode::logical), store.aggregatedSize(id, SizeMode::physical),
            store.fileCount(id)};
}

TEST(NodeStore, StartsEmpty) {
    auto store = std::make_shared<NodeStore>();
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(store->root(), invalidNodeID);
    EXPECT_FALSE(store->isFinalized());
    EXPECT_FALSE(store->rootRef());
    // An invalid number has no path, so the address falls back to the root folder instead of
    // failing.
    EXPECT_EQ(store->url(invalidNodeID), FileURL("/", true));
    store->finalize();
    EXPECT_TRUE(store->isFinalized());
    EXPECT_EQ(store->count(), 0);
}

TEST(NodeStore, LoneRootTotalsAreItsOwnSizes) {
    struct Case {
        FileFlags flags;
        int64_t files;
    };
    // Anything that isn't a directory counts as one file, a symbolic link included. A package
    // carries the directory flag too and therefore counts as none.
    for (const Case& c :
         {Case{none, 1}, Case{FileFlags::symlink, 1}, Case{dir, 0}, Case{dir | FileFlags::package, 0}}) {
        NodeStore store;
        NodeID root = store.addNode(invalidNodeID, "/data/x", 10, 4096, c.flags);
        store.finalize();
        EXPECT_EQ(totalsOf(store, root), (Totals{10, 4096, c.files})) << int(c.flags.rawValue);
    }
}

TEST(NodeStore, HardLinkDuplicatesCountAsFilesWithoutBytes) {
    NodeStore store;
    NodeID root = store.addNode(invalidNodeID, "/r", 96, 128, dir);
    NodeID file = store.addNode(root, "file", 4000, 4096, none);
    NodeID again = store.addNode(root, "again", 4000, 4096, FileFlags::hardLinkDuplicate);
    NodeID seenDir = store.addNode(root, "seen", 64, 4096, dir | FileFlags::hardLinkDuplicate);
    store.finalize();
    // The root adds its own 96 and 128 bytes to those of the first file. The duplicate brings no
    // bytes but is still counted as a file, giving 2, and the repeated directory adds nothing at
    // all.
    EXPECT_EQ(totalsOf(store, root), (Totals{96 + 4000, 128 + 4096, 2}));
    EXPECT_EQ(totalsOf(store, file), (Totals{4000, 4096, 1}));
    EXPECT_EQ(totalsOf(store, again), (Totals{0, 0, 1}));
    EXPECT_EQ(totalsOf(store, seenDir), (Totals{0, 0, 0}));
    // Own sizes stay as recorded.
    EXPECT_EQ(store.size(again, SizeMode::physical), 4096);
    EXPECT_EQ(store.size(again, SizeMode::logical), 4000);
}

TEST(NodeStore, TotalsFlowUpThroughEveryLevel) {
    NodeStore store;
    NodeID root = store.addNode(invalidNodeID, "/", 1, 1, dir);
    NodeID a = store.addNode(root, "a", 2, 2, dir);
    NodeID b = store.addNode(a, "b", 3, 3, dir);
    store.addNode(b, "f1", 5, 8, none);
    store.addNode(a, "f2", 7, 8, none);
    NodeID c = store.addNode(root, "c", 11, 16, FileFlags::symlink);
    store.finalize();
    // Traced from the bottom in logical bytes: b is 3 + 5 = 8, a is 2 + 8 + 7 = 17, and the root
    // is 1 + 17 + 11 = 29. A node's own size is part of its total, and the link c counts as a
    // file.
    EXPECT_EQ(totalsOf(store, b), (Totals{8, 11, 1}));
    EXPECT_EQ(totalsOf(store, a), (Totals{17, 21, 2}));
    EXPECT_EQ(totalsOf(store, c), (Totals{11, 16, 1}));
    EXPECT_EQ(totalsOf(store, root), (Totals{29, 38, 3}));
}

TEST(NodeStore, ChildrenKeepInsertionOrder) {
    NodeStore store;
    NodeID root = store.addNode(invalidNodeID, "/p", 0, 0, dir);
    NodeID a = store.addNode(root, "A", 0, 0, none);
    // Added between two children of the root, so the siblings A and B get numbers 1 and 3. The
    // next sibling therefore can't be found by adding one to the number.
    NodeID inner = store.addNode(a, "inner", 0, 0, none);
    NodeID b = store.addNode(root, "B", 0, 0, none);
    NodeID c = store.addNode(root, "C", 0, 0, none);
    EXPECT_EQ(store.childIDs(root), (std::vector<NodeID>{a, b, c}));
    EXPECT_EQ(store.childCount(root), 3);
    EXPECT_EQ(store.firstChildID(root), a);
    EXPECT_EQ(store.nextSiblingID(a), b);
    EXPECT_EQ(store.nextSiblingID(c), invalidNodeID);
    EXPECT_EQ(store.parentID(inner), a);
    EXPECT_EQ(store.childIDs(b), std::vector<NodeID>{});
    EXPECT_EQ(store.childCount(b), 0);
    std::vector<NodeID> visited;
    store.forEachChild(root, [&](NodeID id) { visited.push_back(id); });
    EXPECT_EQ(visited, (std::vector<NodeID>{a, b, c}));
}

TEST(NodeStore, SecondParentlessNodeStaysOutside) {
    NodeStore store;
    NodeID root = store.addNode(invalidNodeID, "/r", 1, 1, dir);
    store.addNode(root, "f", 10, 10, none);
    // The first node without a parent becomes the root, and a later one starts a separate tree.
    // Its 100 + 1000 bytes must not reach the root, yet its own totals are still summed: 1100
    // bytes and 2 files, because the stray node is itself a file with a child.
    NodeID stray = store.addNode(invalidNodeID, "stray", 100, 100, none);
    store.addNode(stray, "child", 1000, 1000, none);
    store.finalize();
    EXPECT_EQ(store.root(), root);
    EXPECT_EQ(store.childIDs(root).size(), 1u);
    EXPECT_EQ(store.parentID(stray), invalidNodeID);
    EXPECT_EQ(totalsOf(store, root), (Totals{11, 11, 1}));
    EXPECT_EQ(totalsOf(store, stray), (Totals{1100, 1100, 2}));
}

TEST(NodeStore, NamesAreBytesDecodedOnlyForDisplay) {
    NodeStore store;
    NodeID root = store.addNode(invalidNodeID, "/", 0, 0, dir);
    NodeID empty = store.addNode(root, "", 0, 0, none);
    // A lone E9 byte is not valid UTF-8. For display it becomes the replacement character, bytes
    // EF BF BD, while nameBytes and path keep the original byte, without which the file could not
    // be found again.
    NodeID latin1 = store.addNode(root, "caf\xE9", 0, 0, none);
    NodeID fine = store.addNode(root, "caf\xC3\xA9", 0, 0, none);
    EXPECT_EQ(store.name(empty), "");
    EXPECT_EQ(store.name(latin1), "caf\xEF\xBF\xBD");
    EXPECT_EQ(store.nameBytes(latin1), "caf\xE9");
    EXPECT_EQ(store.path(latin1), "/caf\xE9");
    EXPECT_EQ(store.name(fine), "caf\xC3\xA9");
    EXPECT_EQ(store.name(root), "/");
}

TEST(NodeStore, PathsJoinNamesWithSingleSlashes) {
    NodeStore volume;
    // The name of the root is a whole path. When it is "/" it already ends in a slash, and joining
    // must not add another, or the child would come out as "//Users".
    NodeID slash = volume.addNode(invalidNodeID, "/", 0, 0, dir);
    NodeID users = volume.addNode(slash, "Users", 0, 0, dir);
    EXPECT_EQ(volume.path(users), "/Users");
    EXPECT_EQ(volume.url(users), FileURL("/Users", true));
    EXPECT_EQ(volume.path(slash), "/");

    NodeStore data;
    NodeID root = data.addNode(invalidNodeID, "/Volumes/Data", 0, 0, dir);
    NodeID a = data.addNode(root, "a", 0, 0, dir);
    NodeID b = data.addNode(a, "b", 0, 0, none);
    NodeID pkg = data.addNode(a, "Thing.app", 0, 0, dir | FileFlags::package);
    EXPECT_EQ(data.url(b), FileURL("/Volumes/Data/a/b", false));
    EXPECT_TRUE(data.url(a).isDirectory);
    // A package is shown as a unit but remains a directory on disk, so its address must say so.
    EXPECT_TRUE(data.url(pkg).isDirectory);
    EXPECT_FALSE(data.url(b).isDirectory);
}

TEST(NodeStore, FinalizingTwiceChangesNothing) {
    NodeStore store;
    NodeID root = store.addNode(invalidNodeID, "/r", 1, 2, dir);
    store.addNode(root, "f", 3, 4, none);
    store.finalize();
    const Totals once = totalsOf(store, root);
    // If a second run added the children again, the logical total of the root would grow from 4 to
    // 7.
    store.finalize();
    EXPECT_EQ(totalsOf(store, root), once);
    EXPECT_EQ(once, (Totals{4, 6, 1}));
}

TEST(NodeStore, TotalsSaturateInsteadOfWrapping) {
    NodeStore store;
    // Two of these exceed the largest signed 64-bit value by 19, so the logical sum has to stop at
    // the limit. The physical sum, big + 1, still fits and must stay exact, which shows that the
    // two columns are clamped separately.
    const int64_t big = std::numeric_limits<int64_t>::max() / 2 + 10;
    NodeID root = store.addNode(invalidNodeID, "/r", 0, 0, dir);
    store.addNode(root, "a", big, big, none);
    store.addNode(root, "b", big, 1, none);
    store.finalize();
    EXPECT_EQ(store.aggregatedSize(root, SizeMode::logical), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(store.aggregatedSize(root, SizeMode::physical), big + 1);
}

TEST(NodeStore, CallerErrorsThrowAndChangeNothing) {
    NodeStore store;
    NodeID root = store.addNode(invalidNodeID, "/r", 0, 0, dir);
    // A parent must be a node that already exists or invalidNodeID. With one node in the store
    // only 0 qualifies; 1 would be the number of the very node being added.
    EXPECT_THROW(store.addNode(5, "x", 0, 0, none), std::logic_error);
    EXPECT_THROW(store.addNode(1, "x", 0, 0, none), std::logic_error);  // not yet added
    EXPECT_THROW(store.addNode(-2, "x", 0, 0, none), std::logic_error);
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.childCount(root), 0);
    store.finalize();
    // The totals are already computed by now, and a late node would be missing from them, so
    // adding is refused.
    EXPECT_THROW(store.addNode(root, "late", 0, 0, none), std::logic_error);
    EXPECT_EQ(store.count(), 1);
}

TEST(NodeStore, IdentitiesAreKeptOnlyWhereGiven) {
    NodeStore store;
    FileIdentity identity;
    identity.inode = (uint64_t{1} << 60) + 3;
    identity.device = uint64_t{1} << 40;
    NodeID root = store.addNode(invalidNodeID, "/r", 0, 0, dir, identity);
    NodeID bare = store.addNode(root, "bare", 0, 0, none);
    // The caller's variable changes after the root was added. The root must still report the
    // earlier inode below, so the store has to keep values of its own.
    identity.inode += 1;
    NodeID other = store.addNode(root, "other", 0, 0, none, identity);
    store.finalize();
    EXPECT_EQ(store.identity(root)->inode, (uint64_t{1} << 60) + 3);
    EXPECT_FALSE(store.identity(bare));
    EXPECT_FALSE(store.hasIdentity(bare));
    EXPECT_EQ(store.identity(other), identity);
}

TEST(NodeStore, IdentitiesKeepEveryFieldWhateverTheirRange) {
    // The values follow the order of the fields, from device to flags. The size is 9, the same as
    // the root's logical size below.
    const FileIdentity usual{uint64_t{1} << 40, 12, 0100644, 501, 3, 9, 1700000000, 999'999'999, -5, 0, 6};
    auto with = [&usual](auto change) {
        FileIdentity identity = usual;
        change(identity);
        return identity;
    };
    // Each entry after the first moves one field out of the usual range, so a failure points to a
    // single field. The nodes are numbered in pairs: entry n gets 2n + 1 and 2n + 2, so a failure
    // at node 5 belongs to entry 2, the large changedNanoseconds.
    const std::vector<FileIdentity> identities = {
        usual,
        with([](FileIdentity& i) { i.modifiedNanoseconds = -1; }),  // not what statx gives, but may be stored
        with([](FileIdentity& i) { i.changedNanoseconds = int64_t{1} << 40; }),
        with([](FileIdentity& i) { i.modifiedSeconds = -1; }),  // just before 1970, its fraction still positive
        with([](FileIdentity& i) { i.changedSeconds = 10'000'000'000; }),  // past what nanoseconds in 64 bits reach
        with([](FileIdentity& i) { i.modifiedSeconds = std::numeric_limits<int64_t>::min(); }),
        with([](FileIdentity& i) { i.links = 70'000; }),
        with([](FileIdentity& i) { i.links = std::numeric_limits<uint32_t>::max(); }),
        with([](FileIdentity& i) { i.flags = FileIdentity::datalessFlag | FileIdentity::immutableFlag; }),
        with([](FileIdentity& i) { i.inode = std::numeric_limits<uint64_t>::max(); }),
        with([](FileIdentity& i) { i.owner = std::numeric_limits<uint32_t>::max(); }),
        with([](FileIdentity& i) { i.mode = 0xffff; }),
        with([](FileIdentity& i) { i.device = 0; }),
        with([](FileIdentity& i) { i.device = std::numeric_limits<uint64_t>::max(); }),
        with([](FileIdentity& i) { i.size = -7; }),
    };
    // Each under a node whose size is the identity's and one whose size is not.
    NodeStore store;
    const NodeID root = store.addNode(invalidNodeID, "/r", 9, 0, dir, usual);
    std::vector<std::pair<NodeID, FileIdentity>> added = {{root, usual}};
    for (const FileIdentity& identity : identities) {
        // When the sizes agree the identity's size can be taken from the node. The second node,
        // one byte off, makes the store keep the identity's size separately, and it must not
        // return the node's size in its place.
        added.emplace_back(store.addNode(root, "same", identity.size, 0, none, identity), identity);
        added.emplace_back(store.addNode(root, "other", identity.size + 1, 0, none, identity), identity);
    }
    store.finalize();
    for (const auto& [id, identity] : added) {
        EXPECT_EQ(store.identity(id), identity) << id;
        EXPECT_TRUE(store.hasIdentity(id)) << id;
    }
}

TEST(NodeStore, IdentitiesOfManyDevicesInodeRangesAndOwnersKeepThem) {
    NodeStore store;
    FileIdentity identity;
    const NodeID root = store.addNode(invalidNodeID, "/r", 0, 0, dir, identity);
    constexpr uint64_t devices = 3'000;  // more than a packed identity can name, owners too
    for (uint64_t device = 1; device <= devices; ++device) {
        // There are only two device numbers, 0 and 977, but each inode's upper half is the counter
        // divided by two. Counter 4 gives device 0 with upper half 2 and counter 5 gives 977 with
        // 2, so all 3,000 pairs differ. The owners repeat after 300 values.
        identity.device = device % 2 * 977;
        identity.inode = device << 31;  // with the device, more pairs of device and inode's upper half too
        identity.owner = static_cast<uint32_t>(device % 300 * 31);  // more owners too
        store.addNode(root, "d", 0, 0, none, identity);
    }
    store.finalize();
    // The root is node 0 and the loop above counted from 1, so a node's number equals the counter
    // that made it and the expected values can be computed from it.
    for (NodeID id = 1; id < store.count(); ++id) {
        // ASSERT stops at the first mismatch, where a broken lookup could otherwise report
        // thousands of nodes.
        ASSERT_EQ(store.identity(id)->device, uint64_t(id) % 2 * 977) << id;
        ASSERT_EQ(store.identity(id)->inode, uint64_t(id) << 31) << id;
        ASSERT_EQ(store.identity(id)->owner, uint32_t(id) % 300 * 31) << id;
    }
}

TEST(NodeStore, OwnSizesKeepEveryValueWhateverTheirRange) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    // In blocks of 512 bytes, 2,199,023,255,040 is 4,294,967,295 blocks, the most that 32 bits
    // hold, and 2,199,023,255,552 is one block more. Negative sizes, sizes that are not whole
    // blocks and the signed 64-bit extremes must come back unchanged as well.
    const std::vector<std::pair<int64_t, int64_t>> sizes = {
        {0, 0},
        {1, 512},
        {4'294'967'294, 2'199'023'255'040},  // the largest kept in 32 bits
        {4'294'967'295, 2'199'023'255'552},  // the smallest that is not
        {int64_t{1} << 40, 4097},  // not whole blocks
        {-1, -512},
        {max, max},
        {std::numeric_limits<int64_t>::min(), 511},
    };
    NodeStore single;
    NodeStore bulk;
    const NodeID root = single.addNode(invalidNodeID, "/r", 7, 1024, dir);
    bulk.addNode(invalidNodeID, "/r", 7, 1024, dir);
    std::vector<NodeID> parents;
    std::vector<uint32_t> nameEnds;
    std::vector<int64_t> logical, physical;
    for (const auto& [l, p] : sizes) {
        single.addNode(root, "f", l, p, none);
        parents.push_back(root);
        // A name is found by where it ends in the shared text. The names here are one byte long,
        // so the ends run 1, 2, 3 and so on.
        nameEnds.push_back(static_cast<uint32_t>(nameEnds.size() + 1));
        logical.push_back(l);
        physical.push_back(p);
    }
    const std::vector<FileFlags> flags(sizes.size(), none);
    const std::vector<FileIdentity> identities(sizes.size());
    bulk.addNodes({parents, std::string(sizes.size(), 'f'), nameEnds, logical, physical, flags, identities});
    // Both ways of adding must keep the values outside the compact range, so the same checks run
    // on each store.
    for (const NodeStore* store : {&single, &bulk}) {
        EXPECT_EQ(store->size(root, SizeMode::logical), 7);
        EXPECT_EQ(store->size(root, SizeMode::physical), 1024);
        for (size_t i = 0; i < sizes.size(); ++i) {
            const auto id = static_cast<NodeID>(i + 1);
            EXPECT_EQ(store->size(id, SizeMode::logical), sizes[i].first) << i;
            EXPECT_EQ(store->size(id, SizeMode::physical), sizes[i].second) << i;
        }
    }
}

// What a scan hands over column by column must be the same tree as the same nodes added one by one.
TEST(NodeStore, NodesAddedInBulkEqualNodesAddedOneByOne) {
    FileIdentity identity;
    identity.inode = 77;
    NodeStore single;
    NodeStore bulk;
    const NodeID root = single.addNode(invalidNodeID, "/r", 1, 2, dir, identity);
    bulk.addNode(invalidNodeID, "/r", 1, 2, dir, identity);

    // Entry i becomes node i + 1, after the existing root. Parents 1 and 3 therefore name nodes of
    // this same batch, which must be accepted as long as the parent comes earlier.
    const std::vector<NodeID> parents = {0, 0, 1, 1, 0, 3};
    // The literal is split because the letters c to f are hexadecimal digits and would otherwise
    // be read as part of the \xff escape.
    const std::string names = "ab\xff"
                              "cdefgh";
    // The repeated 3 gives the fourth entry an empty name. Starting from 0, the ends cut the text
    // into "a", "b", the byte FF, "", "cde" and "fgh".
    const std::vector<uint32_t> nameEnds = {1, 2, 3, 3, 6, 9};
    const std::vector<int64_t> logical = {1, 2, 3, 4, 5, 6};
    const std::vector<int64_t> physical = {10, 20, 30, 40, 50, 60};
    const std::vector<FileFlags> flags = {dir, none, none, dir, none, FileFlags::hardLinkDuplicate};
    std::vector<FileIdentity> identities(parents.size(), identity);
    for (size_t i = 0; i < identities.size(); ++i) identities[i].inode = 100 + i;
    // The step expression moves start to the end of the name just added and then advances i, so
    // the next name begins where this one ended.
    for (size_t i = 0, start = 0; i < parents.size(); start = nameEnds[i++])
        single.addNode(parents[i], std::string_view(names).substr(start, nameEnds[i] - start), logical[i], physical[i],
                       flags[i], identities[i]);
    bulk.addNodes({parents, names, nameEnds, logical, physical, flags, identities});

    // A batch naming a parent that does not exist yet is refused whole.
    const std::vector<NodeID> badParents = {0, 9};
    const std::vector<uint32_t> badEnds = {1, 2};
    const std::vector<int64_t> sizes = {1, 1};
    const std::vector<FileFlags> badFlags = {none, none};
    const std::vector<FileIdentity> badIdentities(2, identity);
    EXPECT_THROW(bulk.addNodes({badParents, "xy", badEnds, sizes, sizes, badFlags, badIdentities}), std::logic_error);
    // Flags can be added to existing nodes until the store is finalized; the same call at the end
    // of the test must throw.
    bulk.insertFlags(4, FileFlags::unreadable);
    single.insertFlags(4, FileFlags::unreadable);

    single.finalize();
    bulk.finalize();
    ASSERT_EQ(bulk.count(), single.count());
    for (NodeID id = 0; id < single.count(); ++id) {
        EXPECT_EQ(bulk.nameBytes(id), single.nameBytes(id)) << id;
        EXPECT_EQ(bulk.parentID(id), single.parentID(id)) << id;
        EXPECT_EQ(bulk.childIDs(id), single.childIDs(id)) << id;
        EXPECT_EQ(bulk.flags(id), single.flags(id)) << id;
        EXPECT_EQ(totalsOf(bulk, id), totalsOf(single, id)) << id;
        EXPECT_EQ(bulk.identity(id), single.identity(id)) << id;
    }
    EXPECT_EQ(bulk.root(), root);
    EXPECT_THROW(bulk.insertFlags(1, FileFlags::unreadable), std::logic_error);  // finalised
}

TEST(NodeStore, ColumnsStayCompactAfterFinalize) {
    static_assert(sizeof(NodeID) == 4);
    static_assert(sizeof(FileFlags) == 1);
    // Pins the cost of a node. Adding or widening a column changes this number and breaks the
    // build, so growth has to be accepted on purpose.
    static_assert(NodeStore::finalizedColumnBytesPerNode == 29);
    for (bool reserved : {false, true}) {
        NodeStore store;
        constexpr int n = 5000;
        // For i from 1 to 4999, (i - 1) / 20 gives the parents 0 to 249, hence 250 nodes with
        // children.
        constexpr size_t branches = 250;  // every 20 nodes share a parent
        if (reserved) store.reserveCapacity(n);
        FileIdentity identity;
        // Equals the logical size of 1 given to the nodes below, which lets each identity be
        // packed without storing its size again.
        identity.size = 1;
        NodeID root = store.addNode(invalidNodeID, "/r", 0, 0, dir);
        for (int i = 1; i < n; ++i)
            store.addNode(root + (i - 1) / 20, "name-0000000", 1, 512, i % 3 ? none : dir,
                          i % 2 ? std::optional<FileIdentity>(identity) : std::nullopt);
        // Half the nodes lack an identity, so the store keeps an identity index; only nodes with children have
        // branch columns, and their last-child column goes with finalisation.
        EXPECT_EQ(store.memoryUsage().columnBytes,
                  size_t{n} * (NodeStore::finalizedColumnBytesPerNode + 4) + branches * NodeStore::buildingBranchBytes);
        store.finalize();
        const auto usage = store.memoryUsage();
        const size_t columns =
            size_t{n} * (NodeStore::finalizedColumnBytesPerNode + 4) + branches * NodeStore::finalizedBranchBytes;
        EXPECT_EQ(usage.columnBytes, columns) << reserved;
        // The root's name "/r" takes 2 bytes and each of the other 4,999 names 12, with no
        // separators or terminators: 59,990 in all.
        EXPECT_EQ(usage.nameBytes, size_t{2} + 12 * (n - 1)) << reserved;
        // One device and one owner, and every identity packed (its size is its node's).
        EXPECT_EQ(usage.identityBytes, size_t{n / 2} * NodeStore::identityBytesPerNode + 16 + 4) << reserved;
        EXPECT_GE(usage.reservedBytes, usage.total());
        if (reserved) {  // exactly what was reserved: no regrowth, last-child column gone
            // Reserving sets aside 16 name bytes and one packed identity for every node. The
            // 59,990 name bytes and 2,500 identities fit within that, so nothing has to grow and
            // the total can be stated exactly.
            EXPECT_EQ(usage.reservedBytes, columns + size_t{n} * (16 + NodeStore::identityBytesPerNode) + 16 + 4);
        }
    }
}

TEST(NodeStore, ReservingKeepsContent) {
    NodeStore store;
    NodeID root = store.addNode(invalidNodeID, "/r", 5, 6, dir);
    store.reserveCapacity(1000);
    // A negative or smaller request is accepted and has no effect: the room for 1,000 nodes must
    // still be there below, and the root added before must be intact.
    store.reserveCapacity(-1);
    store.reserveCapacity(10);
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.path(root), "/r");
    EXPECT_GE(store.memoryUsage().reservedBytes, 1000u * (NodeStore::finalizedColumnBytesPerNode + 16));
    NodeID child = store.addNode(root, "c", 1, 1, none);
    EXPECT_EQ(store.childIDs(root), std::vector<NodeID>{child});
}

TEST(NodeStore, KindsCanBeWrittenWhileOthersRead) {
    auto store = std::make_shared<NodeStore>();
    NodeID root = store->addNode(invalidNodeID, "/r", 0, 0, dir);
    for (int i = 0; i < 1000; ++i) store->addNode(root, "f", 1, 1, none);
    store->finalize();
    EXPECT_EQ(store->kind(7), 0);
    // The reader holds its own shared pointer to the store. It runs while the main thread writes
    // the kinds, which is allowed although the store is already finalized.
    std::thread reader([store] {
        for (int pass = 0; pass < 20; ++pass)
            for (NodeID id = 0; id < store->count(); ++id) {
                int32_t kind = store->kind(id);
                // Each kind changes once, from 0 to the number plus one, so a reader may see the
                // old value or the new one but nothing in between.
                EXPECT_TRUE(kind == 0 || kind == id + 1);
            }
    });
    for (NodeID id = 0; id < store->count(); ++id) store->setKind(id, id + 1);
    // The thread must be joined before the test ends, as destroying a std::thread that is still
    // joinable terminates the program.
    reader.join();
    EXPECT_EQ(store->kind(7), 8);
}

TEST(NodeStore, NonUTF8NameReopensTheSameInode) {
    ScratchFolder folder;
    // The two E9 bytes are not valid UTF-8, so a path built from the display name would lead to a
    // different name. The test needs the raw bytes to survive from the store to the system call.
    const std::string rawName = "r\xE9sum\xE9.txt";
    folder.file(rawName, "content");
    sorvel::UniqueFd parent(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(parent);
    auto record = sorvel::Statx::at(parent.get(), rawName);
    ASSERT_TRUE(record);

    NodeStore store;
    NodeID root = store.addNode(invalidNodeID, folder.path(), 0, 0, dir);
    NodeID file = store.addNode(root, rawName, 7, 4096, none, FileIdentity::fromStatx(*record));
    store.finalize();
    EXPECT_EQ(store.name(file), "r\xEF\xBF\xBDsum\xEF\xBF\xBD.txt");
    // Reads the file again through the path put together by the store and compares the whole
    // identity, not just the inode, with the one recorded before.
    EXPECT_EQ(FileIdentity::read(store.url(file)), *store.identity(file));
}

TEST(NodeRef, ForwardsToItsStoreAndComparesByStoreObject) {
    auto build = [] {
        auto store = std::make_shared<NodeStore>();
        NodeID root = store->addNode(invalidNodeID, "/r", 1, 2, dir);
        store->addNode(root, "App.app", 3, 4, dir | FileFlags::package | FileFlags::unreadable);
        store->addNode(root, "link", 5, 6, FileFlags::symlink);
        store->finalize();
        return store;
    };
    // Two stores with equal content, so the comparisons at the end can tell whether references
    // compare their store object or its content.
    auto store = build();
    auto twin = build();
    const NodeRef root = *store->rootRef();
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.identifier(), 0);
    EXPECT_TRUE(root.hasChildren());
    EXPECT_EQ(root.childCount(), 2);
    EXPECT_FALSE(root.parent());
    // The sum 2 + 4 + 6. The file count below is 1 because the link counts as a file while the
    // package, a directory, does not.
    EXPECT_EQ(root.aggregatedSize(SizeMode::physical), 12);
    EXPECT_EQ(root.fileCount(), 1);

    const std::vector<NodeRef> children = root.children();
    ASSERT_EQ(children.size(), 2u);
    // Refers into the vector above, so that vector must stay in a variable for as long as app is
    // used.
    const NodeRef& app = children[0];
    EXPECT_EQ(app.name(), "App.app");
    EXPECT_TRUE(app.isDirectory() && app.isPackage() && app.isUnreadable());
    EXPECT_FALSE(app.isSymlink());
    EXPECT_TRUE(children[1].isSymlink());
    EXPECT_EQ(children[1].size(SizeMode::logical), 5);
    EXPECT_EQ(app.path(), "/r/App.app");
    EXPECT_TRUE(app.url().isDirectory);
    EXPECT_EQ(*app.parent(), root);
    EXPECT_FALSE(app.hasChildren());
    store->setKind(app.id, 9);
    EXPECT_EQ(app.kindID(), 9);

    const NodeRef sameContentOtherStore(twin, 1);
    EXPECT_EQ(NodeRef(store, 1), app);
    EXPECT_FALSE(sameContentOtherStore == app);
    std::unordered_set<NodeRef> refs{app, NodeRef(store, 1), sameContentOtherStore, root};
    // The two references to node 1 of the same store collapse into one entry. The root and the
    // node of the twin store stay separate, which leaves 3.
    EXPECT_EQ(refs.size(), 3u);
}

}  // namespace
