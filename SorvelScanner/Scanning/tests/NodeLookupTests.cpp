#include <gtest/gtest.h>

#include <memory>

#include "SorvelScanner/Scanning/NodeLookup.h"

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

TEST(NodeLookup, FindsNodesByTheirPathFromAnyRoot) {
    Tree slash("/");
    EXPECT_EQ(NodeLookup::nodeID("/", *slash.store), slash.root);
    EXPECT_EQ(NodeLookup::nodeID("/Users/ann/Docs", *slash.store), slash.docs);
    EXPECT_EQ(NodeLookup::nodeID("/Users//ann/", *slash.store), slash.ann);

    Tree nested("/Volumes/Data");
    EXPECT_EQ(NodeLookup::nodeID("/Volumes/Data", *nested.store), nested.root);
    EXPECT_EQ(NodeLookup::nodeID("/Volumes/Data/", *nested.store), nested.root);
    EXPECT_EQ(NodeLookup::nodeID("/Volumes/Data/Users/ann", *nested.store), nested.ann);
    // Canonically equal names match: a decomposed e-acute finds the composed one.
    EXPECT_EQ(NodeLookup::nodeID("/Volumes/Data/Users/ann/cafe\xcc\x81", *nested.store), nested.cafe);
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
    for (const char* path : misses) EXPECT_FALSE(NodeLookup::nodeID(path, *nested.store)) << path;

    NodeStore empty;
    EXPECT_FALSE(NodeLookup::nodeID("/", empty));
}

}  // namespace
}  // namespace sorvel
