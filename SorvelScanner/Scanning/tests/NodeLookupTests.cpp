#include <gtest/gtest.h>

#include <memory>

#include "SorvelScanner/Scanning/NodeLookup.h"
#include "SorvelScanner/Scanning/NodeLookupIndex.h"

namespace sorvel {
namespace {

struct Tree {
    std::shared_ptr<NodeStore> store = std::make_shared<NodeStore>();
    NodeID root, users, ann, docs, cafe;
    explicit Tree(const char* rootName) {
        root = store->addNode(invalidNodeID, rootName, 0, 0, FileFlags::directory);
        users = store->addNode(root, "Users", 0, 0, FileFlags::directory);
        ann = store->addNode(users, "ann", 0, 0, FileFlags::directory);
        docs = store->addNode(ann, "Docs", 0, 0, FileFlags::directory);
        cafe = store->addNode(ann, "caf\xc3\xa9", 0, 0, FileFlags{});
        store->finalize();
    }
};

// Both ways of looking up answer alike; the index is asked twice, so its second answer comes from what it kept.
std::optional<NodeID> found(std::string_view path, const NodeStore& store) {
    const auto walked = NodeLookup::nodeID(path, store);
    NodeLookupIndex index(store);
    EXPECT_EQ(index.nodeID(path), walked) << path;
    EXPECT_EQ(index.nodeID(path), walked) << path;
    return walked;
}

TEST(NodeLookup, FindsNodesByTheirPathFromAnyRoot) {
    Tree slash("/");
    EXPECT_EQ(found("/", *slash.store), slash.root);
    EXPECT_EQ(found("/Users/ann/Docs", *slash.store), slash.docs);
    EXPECT_EQ(found("/Users//ann/", *slash.store), slash.ann);

    Tree nested("/Volumes/Data");
    EXPECT_EQ(found("/Volumes/Data", *nested.store), nested.root);
    EXPECT_EQ(found("/Volumes/Data/", *nested.store), nested.root);
    EXPECT_EQ(found("/Volumes/Data/Users/ann", *nested.store), nested.ann);
    // Canonically equal names match: a decomposed e-acute finds the composed one.
    EXPECT_EQ(found("/Volumes/Data/Users/ann/cafe\xcc\x81", *nested.store), nested.cafe);
}

TEST(NodeLookup, GivesNothingOutsideTheTreeOrForAnotherLetterCase) {
    Tree nested("/Volumes/Data");
    const char* misses[] = {
        "/Volumes/Data/users/ann",  // letter case is significant in the tree and in containment
        "/Volumes/data",  // the root in another case is another place here
        "/Volumes/Data/Users/bob",  // missing component
        "/Volumes/Database",  // outside: /Volumes/Data is not its prefix form
        "/Volumes",  // above the root
        "Volumes/Data/Users",  // relative
        "",
    };
    for (const char* path : misses) EXPECT_FALSE(found(path, *nested.store)) << path;

    NodeStore empty;
    EXPECT_FALSE(found("/", empty));
}

// Two entries whose names are canonically equal (a file system that keeps bytes can hold both): the first in the
// folder's order answers for either spelling.
TEST(NodeLookup, TheFirstOfCanonicallyEqualNamesAnswers) {
    NodeStore store;
    const NodeID root = store.addNode(invalidNodeID, "/r", 0, 0, FileFlags::directory);
    const NodeID decomposed = store.addNode(root, "cafe\xcc\x81", 0, 0, FileFlags::directory);
    store.addNode(root, "caf\xc3\xa9", 0, 0, FileFlags::directory);
    const NodeID inside = store.addNode(decomposed, "x", 0, 0, FileFlags{});
    store.finalize();
    EXPECT_EQ(found("/r/caf\xc3\xa9", store), decomposed);
    EXPECT_EQ(found("/r/cafe\xcc\x81/x", store), inside);
    EXPECT_FALSE(found("/r/cafe", store));
}

}  // namespace
}  // namespace sorvel
