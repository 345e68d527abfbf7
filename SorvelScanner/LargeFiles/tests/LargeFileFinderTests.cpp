#include "SorvelScanner/LargeFiles/LargeFileFinder.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using namespace std::chrono;
using TimePoint = system_clock::time_point;

const TimePoint now = TimePoint(seconds(1'700'000'000));
const FileURL userHome("/Users/u", true);

FileIdentity identity(uint16_t type, int64_t size, TimePoint modified, uint64_t inode) {
    FileIdentity id;
    id.device = 1;
    id.inode = inode;
    id.mode = static_cast<uint16_t>(type | 0644);
    id.links = 1;
    id.size = size;
    const auto since = modified.time_since_epoch();
    id.modifiedSeconds = duration_cast<seconds>(since).count();
    id.modifiedNanoseconds = duration_cast<nanoseconds>(since - duration_cast<seconds>(since)).count();
    return id;
}

// A small tree in memory; the finder never reads the disk.
class TreeBuilder {
public:
    explicit TreeBuilder(const std::string& rootPath) {
        root = store->addNode(invalidNodeID, rootPath, 0, 0, FileFlags::directory, identity(S_IFDIR, 0, now, next()));
    }
    NodeID folder(NodeID parent, const std::string& name, FileFlags extra = {}) {
        return store->addNode(parent, name, 0, 0, FileFlags::directory | extra, identity(S_IFDIR, 0, now, next()));
    }
    NodeID file(NodeID parent, const std::string& name, int64_t bytes, TimePoint modified = now - days(400),
                FileFlags flags = {}, uint16_t type = S_IFREG, int64_t physical = -1) {
        return store->addNode(parent, name, bytes, physical < 0 ? bytes : physical, flags,
                              identity(type, bytes, modified, next()));
    }
    std::shared_ptr<NodeStore> store = std::make_shared<NodeStore>();
    NodeID root = invalidNodeID;

private:
    uint64_t next() { return ++inode_; }
    uint64_t inode_ = 100;
};

std::vector<std::string> candidateNames(const std::vector<LargeFileCandidate>& candidates) {
    std::vector<std::string> result;
    for (const auto& c : candidates) result.push_back(c.name());
    return result;
}

TEST(LargeFileFinderTest, LargestFirstEqualSizesByNodeIdAndLimit) {
    TreeBuilder tree("/Users/u/Projects");
    tree.file(tree.root, "b", 500);
    tree.file(tree.root, "a", 500);
    const NodeID sub = tree.folder(tree.root, "sub");
    tree.file(sub, "c", 900);
    const LargeFileFilter filter{100, std::nullopt, false};

    EXPECT_TRUE(LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, filter, 0, now, userHome).empty());
    auto all = LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, filter, 500, now, userHome);
    EXPECT_EQ(candidateNames(all), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(all[0].url, FileURL("/Users/u/Projects/sub/c"));
    EXPECT_EQ(all[0].bytes, 900);
    EXPECT_EQ(
        candidateNames(LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, filter, 2, now, userHome)),
        (std::vector<std::string>{"c", "b"}));
}

TEST(LargeFileFinderTest, MinimumSizeIsInclusive) {
    TreeBuilder tree("/data");
    tree.file(tree.root, "exact", 1000);
    tree.file(tree.root, "smaller", 999);
    EXPECT_EQ(candidateNames(LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical,
                                                   {1000, std::nullopt, false}, 500, now, userHome)),
              std::vector<std::string>{"exact"});
}

TEST(LargeFileFinderTest, AgeCutoffIsStrict) {
    TreeBuilder tree("/data");
    tree.file(tree.root, "atCutoff", 10, now - days(30));
    tree.file(tree.root, "secondEarlier", 10, now - days(30) - seconds(1));
    tree.file(tree.root, "fresh", 10, now);
    tree.file(tree.root, "past", 10, now - nanoseconds(1));
    EXPECT_EQ(candidateNames(
                  LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, {0, 30, false}, 500, now, userHome)),
              std::vector<std::string>{"secondEarlier"});
    auto zero = LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, {0, 0, false}, 500, now, userHome);
    EXPECT_EQ(zero.size(), 3u);  // everything strictly before now
    const auto modified = zero[0].modified;
    EXPECT_EQ(modified, now - days(30));
}

TEST(LargeFileFinderTest, OnlyRegularFilesOutsidePackages) {
    TreeBuilder tree("/data");
    const NodeID app = tree.folder(tree.root, "Big.app", FileFlags::package);
    tree.file(tree.folder(app, "Contents"), "binary", 5000);
    tree.file(tree.root, "link", 5000, now - days(400), FileFlags::symlink, S_IFLNK);
    tree.file(tree.root, "second name", 5000, now - days(400), FileFlags::hardLinkDuplicate);
    tree.file(tree.root, "device", 5000, now - days(400), {}, S_IFCHR);
    tree.file(tree.root, "socket", 5000, now - days(400), {}, S_IFSOCK);
    tree.store->addNode(tree.root, "no identity", 5000, 5000, {}, std::nullopt);
    tree.folder(tree.root, "folder");
    tree.file(tree.root, "plain", 5000);
    EXPECT_EQ(candidateNames(LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, {1, std::nullopt, false},
                                                   500, now, userHome)),
              std::vector<std::string>{"plain"});
    // A package root is not entered either.
    EXPECT_TRUE(LargeFileFinder::find(*tree.store, app, SizeMode::logical, {1, std::nullopt, false}, 500, now, userHome)
                    .empty());
}

TEST(LargeFileFinderTest, PhysicalModeMeasuresAllocatedSize) {
    TreeBuilder tree("/data");
    tree.file(tree.root, "sparse", 1'000'000, now - days(400), {}, S_IFREG, 4096);
    tree.file(tree.root, "dense", 50'000);
    auto physical = LargeFileFinder::find(*tree.store, tree.root, SizeMode::physical, {10'000, std::nullopt, false},
                                          500, now, userHome);
    EXPECT_EQ(candidateNames(physical), std::vector<std::string>{"dense"});
    auto logical = LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, {10'000, std::nullopt, false}, 500,
                                         now, userHome);
    EXPECT_EQ(candidateNames(logical), (std::vector<std::string>{"sparse", "dense"}));
}

TEST(LargeFileFinderTest, InstallersAndArchives) {
    for (const char* name : {"FILE.DMG", "archive.tar.gz", "setup.pkg", "x.7z"})
        EXPECT_TRUE(LargeFileFinder::isInstallerOrArchive(FileURL(std::string("/d/") + name))) << name;
    for (const char* name : {"dmg", ".dmg", "notes.txt", "x.dmg.part"})
        EXPECT_FALSE(LargeFileFinder::isInstallerOrArchive(FileURL(std::string("/d/") + name))) << name;

    TreeBuilder tree("/data");
    tree.file(tree.root, "FILE.DMG", 10);
    tree.file(tree.root, "dmg", 20);
    auto only =
        LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, {0, std::nullopt, true}, 500, now, userHome);
    ASSERT_EQ(candidateNames(only), std::vector<std::string>{"FILE.DMG"});
    EXPECT_TRUE(only[0].isInstallerOrArchive);
}

TEST(LargeFileFinderTest, DownloadsAndPersonalLocations) {
    TreeBuilder tree("/Users/u");
    const NodeID downloads = tree.folder(tree.root, "Downloads");
    tree.file(downloads, "direct.zip", 10);
    tree.file(tree.folder(downloads, "nested"), "deep.iso", 20);
    tree.file(tree.folder(tree.root, "downloads"), "other case", 30);  // a different folder here
    tree.file(tree.folder(tree.root, ".ssh"), "id_rsa", 40);
    tree.file(tree.folder(tree.folder(tree.root, "Pictures"), "Lib.photoslibrary"), "master.heic", 50);
    auto found =
        LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, {0, std::nullopt, false}, 500, now, userHome);
    ASSERT_EQ(candidateNames(found), (std::vector<std::string>{"other case", "deep.iso", "direct.zip"}));
    EXPECT_FALSE(found[0].inDownloads);
    EXPECT_TRUE(found[1].inDownloads);
    EXPECT_TRUE(found[2].inDownloads);
}

TEST(LargeFileFinderTest, RootsThatAreFilesOrInvalid) {
    TreeBuilder tree("/data");
    const NodeID only = tree.file(tree.root, "big", 100);
    tree.file(tree.root, "sibling", 200);
    EXPECT_EQ(candidateNames(LargeFileFinder::find(*tree.store, only, SizeMode::logical, {0, std::nullopt, false}, 500,
                                                   now, userHome)),
              std::vector<std::string>{"big"});
    for (NodeID invalid : {invalidNodeID, static_cast<NodeID>(tree.store->count()), NodeID{-7}})
        EXPECT_TRUE(LargeFileFinder::find(*tree.store, invalid, SizeMode::logical, {}, 500, now, userHome).empty());
}

TEST(LargeFileFinderTest, CancellationDiscardsEverything) {
    TreeBuilder tree("/data");
    for (int i = 0; i < 5000; ++i) tree.file(tree.root, "f" + std::to_string(i), 10);
    std::stop_source stopSource;
    stopSource.request_stop();
    EXPECT_THROW(LargeFileFinder::find(*tree.store, tree.root, SizeMode::logical, {}, 500, now, userHome,
                                       stopSource.get_token()),
                 CancellationError);
}

TEST(LargeFileFinderTest, Csv) {
    EXPECT_EQ(LargeFileFinder::csv({}), "Name,Bytes,Last modified,Path\n");

    LargeFileCandidate plain;
    plain.url = FileURL("/d/say \"hi\", twice.zip");
    plain.bytes = 1234;
    plain.modified = TimePoint(seconds(1'706'691'900)) + milliseconds(900);  // 2024-01-31T09:05:00.9Z
    LargeFileCandidate formula = plain;
    formula.url = FileURL("/d/=SUM(A1)");
    LargeFileCandidate dash = plain;
    dash.url = FileURL("/d/-rf");
    EXPECT_EQ(LargeFileFinder::csv({plain, formula, dash}),
              "Name,Bytes,Last modified,Path\n"
              "\"say \"\"hi\"\", twice.zip\",1234,2024-01-31T09:05:00Z,\"/d/say \"\"hi\"\", twice.zip\"\n"
              "\"'=SUM(A1)\",1234,2024-01-31T09:05:00Z,\"/d/=SUM(A1)\"\n"
              "\"'-rf\",1234,2024-01-31T09:05:00Z,\"/d/-rf\"\n");

    LargeFileCandidate odd = plain;
    odd.url = FileURL("/d/\t\xFFx");
    odd.modified = TimePoint(seconds(-1)) + milliseconds(500);  // before 1970: rounded down
    EXPECT_EQ(LargeFileFinder::csv({odd}), "Name,Bytes,Last modified,Path\n"
                                           "\"'\t\xEF\xBF\xBDx\",1234,1969-12-31T23:59:59Z,\"/d/\t\xEF\xBF\xBDx\"\n");
}

}  // namespace
}  // namespace sorvel
