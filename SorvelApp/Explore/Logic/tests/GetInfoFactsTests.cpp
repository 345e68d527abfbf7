/*
 * Checks which rows the Get Info panel shows for a node and when it shows none. GetInfoFacts::make
 * reads a finished tree by node id and takes kind names from a callback. One form also takes a
 * StoreIdentity and answers only for the tree that identity names. The trees must be finished
 * before they are read, and the builders stay around because they map paths to ids.
 */
#include "SorvelApp/Explore/Logic/GetInfoFacts.h"
#include "SorvelApp/Explore/Logic/tests/PanelTestTree.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

using namespace sorvel;
using sorvel::test::PanelTree;

namespace {

// Keeps the order and the repeats of the rows, so comparing the result catches a missing, extra or
// misplaced row.
std::vector<std::string> labels(const GetInfoFacts& facts) {
    std::vector<std::string> out;
    for (const auto& row : facts.rows) out.push_back(row.label);
    return out;
}

// Kind 2 is a movie and any other number a folder, so a wrong kind passed by the code would show
// in the text.
const auto kindLabel = [](std::int32_t kind) { return kind == 2 ? std::string("Movie") : std::string("Folder"); };

TEST(GetInfoFacts, RowsFollowTheNodesFlags) {
    PanelTree tree;
    // The two sizes differ so that the "File size" and "Size on disk" rows cannot be swapped
    // unnoticed.
    tree.file("clip.mov", 1000, 4096, 1741190820, 2);
    // Two flags on one folder: each adds its own "Note" row, the package before the unreadable
    // one.
    tree.folder("Bundle.app", FileFlags::package | FileFlags::unreadable);
    tree.file("Bundle.app/inside", 7);
    // The node has no identity, and so its rows below have no "Last changed".
    tree.node("link", 0, FileFlags::symlink, std::nullopt);
    auto store = tree.finish();

    const auto file = GetInfoFacts::make(store.get(), tree.id("clip.mov"), kindLabel);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "clip.mov");
    EXPECT_EQ(file->kind, "Movie");
    EXPECT_EQ(labels(*file), (std::vector<std::string>{"Where", "Kind", "File size", "Size on disk", "Last changed"}));
    EXPECT_EQ(file->rows[0].value, "/scan/root/clip.mov");
    EXPECT_EQ(file->rows[2].value, sharedByteCountFormatter().string(1000));
    EXPECT_EQ(file->rows[3].value, sharedByteCountFormatter().string(4096));

    const auto bundle = GetInfoFacts::make(store.get(), tree.id("Bundle.app"), kindLabel);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(labels(*bundle),
              (std::vector<std::string>{"Where", "Kind", "File size", "Size on disk", "Total file size",
                                        "Total size on disk", "Items", "Last changed", "Note", "Note"}));
    // The folder's totals include what lies inside it, here one item of 7 bytes.
    EXPECT_EQ(bundle->rows[4].value, sharedByteCountFormatter().string(7));
    EXPECT_EQ(bundle->rows[6].value, "1");
    EXPECT_EQ(bundle->rows[8].value, "Package / bundle");
    EXPECT_EQ(bundle->rows[9].value, "Could not be fully read");

    const auto link = GetInfoFacts::make(store.get(), tree.id("link"), kindLabel);
    ASSERT_TRUE(link);
    EXPECT_EQ(labels(*link), (std::vector<std::string>{"Where", "Kind", "File size", "Size on disk", "Note"}));
    EXPECT_EQ(link->rows.back().value, "Symbolic link (not followed)");
}

TEST(GetInfoFacts, NothingForAMissingTreeOrIdAndTheWholePathForTheRoot) {
    PanelTree tree("/");
    tree.file("etc", 1);
    auto store = tree.finish();
    EXPECT_FALSE(GetInfoFacts::make(nullptr, 0, kindLabel));
    EXPECT_FALSE(GetInfoFacts::make(store.get(), -1, kindLabel));
    // Valid ids end at count() - 1, so this is the first id past the tree.
    EXPECT_FALSE(GetInfoFacts::make(store.get(), static_cast<NodeID>(store->count()), kindLabel));
    const auto root = GetInfoFacts::make(store.get(), store->root(), kindLabel);
    ASSERT_TRUE(root);
    // The root keeps its whole path as its name, since "/" has no last component to show.
    EXPECT_EQ(root->name, "/");
}

TEST(GetInfoFacts, AReplacedTreeShowsNoItem) {
    PanelTree first;
    first.file("a", 1);
    auto store = first.finish();
    PanelTree second;
    second.file("b", 2);
    auto replacement = second.finish();
    // Remembers the tree the panel was opened for without keeping it alive. Both trees have a root
    // and one file, so the id of "a" is valid in either, and the id alone could not tell them
    // apart.
    const StoreIdentity openedFor(store);
    EXPECT_TRUE(GetInfoFacts::make(openedFor, store, first.id("a"), kindLabel));
    // The same id exists in the new tree, but it names another file.
    EXPECT_FALSE(GetInfoFacts::make(openedFor, replacement, first.id("a"), kindLabel));
    // A tree that has gone away counts as a different one too, because an absent store does not
    // match the identity.
    EXPECT_FALSE(GetInfoFacts::make(openedFor, nullptr, first.id("a"), kindLabel));
}

}  // namespace
