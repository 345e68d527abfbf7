#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/tests/DeepChain.h"
#include "platform/tests/ScratchFolder.h"
#include "model/FileIdentity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>

namespace sorvel {
namespace {

using testing::ScratchFolder;
using Kind = RelocationEntry::Kind;

std::vector<std::string> keys(const RelocationInventory& inventory) {
    std::vector<std::string> result;
    for (const auto& [path, entry] : inventory) result.push_back(path);
    return result;
}

std::string walkFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (const ReviewFailure& failure) {
        return failure.reason();
    }
    return "(no failure)";
}

using Companions = RelocationFiles::Companions;

RelocationInventory walked(const std::string& path, Companions companions, const RelocationFiles::Visitor& visit = {},
                           RelocationInventory* leftOut = nullptr) {
    RelocationInventory inventory;
    RelocationFiles::DeviceGuard device;
    FileIdentity::withParent(FileURL(path), [&](int parent, const std::string& name) {
        RelocationFiles::walk(parent, name, "", {}, device, visit, inventory, companions, leftOut);
    });
    return inventory;
}

TEST(RelocationInventoryTest, EmptyFolderIsItsTopEntry) {
    ScratchFolder t;
    const std::string folder = t.folder("Empty");
    const auto inventory = RelocationFilesProbe::inventory(FileURL(folder, true));
    ASSERT_EQ(keys(inventory), std::vector<std::string>{""});
    const RelocationEntry& top = inventory.at("");
    EXPECT_EQ(top.kind, Kind::directory);
    EXPECT_EQ(top.size, 0);
    struct stat status {};
    ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(top.inode, status.st_ino);
    EXPECT_EQ(top.permissions, status.st_mode & 07777);
    EXPECT_EQ(top.modifiedSeconds, status.st_mtim.tv_sec);
    EXPECT_EQ(top.modifiedNanoseconds, status.st_mtim.tv_nsec);
}

TEST(RelocationInventoryTest, EntriesOfEachKind) {
    ScratchFolder t;
    t.file("Item/a.txt", "hello");
    t.file("Item/sub/b.bin", std::string(1000, 'b'));
    t.symlink(t.folder("Outside/deep"), "Item/elsewhere");
    t.file("Outside/deep/hidden.txt", "not walked");
    ::chmod((t / "Item/a.txt").c_str(), 04755);

    const auto inventory = RelocationFilesProbe::inventory(FileURL(t / "Item", true));
    EXPECT_EQ(keys(inventory), (std::vector<std::string>{"", "a.txt", "elsewhere", "sub", "sub/b.bin"}));
    EXPECT_EQ(inventory.at("a.txt").kind, Kind::file);
    EXPECT_EQ(inventory.at("a.txt").size, 5);
    EXPECT_EQ(inventory.at("a.txt").permissions, 04755);
    EXPECT_EQ(inventory.at("sub").size, 0);
    EXPECT_EQ(inventory.at("sub/b.bin").size, 1000);
    const RelocationEntry& link = inventory.at("elsewhere");
    EXPECT_EQ(link.kind, Kind::symlink);
    EXPECT_EQ(link.linkTarget, t / "Outside/deep");
    EXPECT_EQ(link.size, static_cast<int64_t>((t / "Outside/deep").size()));
}

TEST(RelocationInventoryTest, SystemCompanionFilesLeftOutByWhereTheTreeLives) {
    ScratchFolder t;
    const std::string appleDouble("\0\x05\x16\x07"
                                  "attributes",
                                  14);
    const std::string finder("\0\0\0\1Bud1settings", 16);
    t.file("Item/a.txt", "hello");
    t.file("Item/._a.txt", appleDouble);
    t.file("Item/.DS_Store", finder);
    t.file("Item/sub/b.bin", "b");
    t.file("Item/sub/._b.bin", "the user's own text");
    t.file("Item/other/.DS_Store", "the user's own text");
    // Only plain files can be the system's: these hold the user's data on every kind of tree.
    t.file("Item/sub/.DS_Store/kept.txt", "a folder named like Finder's file");
    t.file("Item/._keep/kept.txt", "a folder named like a companion");
    t.file("Item/._alone.txt", appleDouble);
    const std::vector<std::string> always = {
        "",      "._alone.txt", "._keep",        "._keep/kept.txt",        "a.txt",
        "other", "sub",         "sub/.DS_Store", "sub/.DS_Store/kept.txt", "sub/b.bin"};
    struct Case {
        const char* name;
        Companions companions;
        std::vector<std::string> alsoWalked;  // besides `always`
        std::vector<std::string> leftOut;
    };
    const Case cases[] = {
        {"an item on this computer: every plain .DS_Store",
         Companions::source,
         {"._a.txt", "sub/._b.bin"},
         {".DS_Store", "other/.DS_Store"}},
        {"a drive keeping names: nothing",
         Companions::none,
         {".DS_Store", "._a.txt", "other/.DS_Store", "sub/._b.bin"},
         {}},
        {"exFAT: only files with the system's header",
         Companions::exfat,
         {"other/.DS_Store", "sub/._b.bin"},
         {".DS_Store", "._a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelocationInventory leftOut;
        std::vector<std::string> expected = always;
        expected.insert(expected.end(), c.alsoWalked.begin(), c.alsoWalked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys(walked(t / "Item", c.companions, {}, &leftOut)), expected);
        EXPECT_EQ(keys(leftOut), c.leftOut);
    }
}

TEST(RelocationInventoryTest, VisitorSeesEveryEntryAndCanStop) {
    ScratchFolder t;
    t.file("Item/a.txt", "a");
    t.file("Item/sub/b.txt", "b");
    std::vector<std::string> seen;
    walked(t / "Item", Companions::source, [&](const std::string& path, const std::string& name, const StatxRecord&) {
        seen.push_back(path + "|" + name);
    });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"a.txt|a.txt", "sub/b.txt|b.txt", "sub|sub", "|Item"}));

    EXPECT_EQ(walkFailure([&] {
                  walked(t / "Item", Companions::source,
                         [](const std::string& path, const std::string&, const StatxRecord&) {
                             if (path == "sub") throw ReviewFailure("stop at sub");
                         });
              }),
              "stop at sub");

    int calls = 0;
    RelocationInventory partial;
    RelocationFiles::DeviceGuard device;
    EXPECT_THROW(FileIdentity::withParent(FileURL(t / "Item"),
                                          [&](int parent, const std::string& name) {
                                              RelocationFiles::walk(
                                                  parent, name, "",
                                                  [&] {
                                                      if (++calls == 2) throw std::runtime_error("cancelled");
                                                  },
                                                  device, {}, partial, Companions::source);
                                          }),
                 std::runtime_error);
    EXPECT_EQ(partial.size(), 1u);
}

TEST(RelocationInventoryTest, Failures) {
    ScratchFolder t;
    t.folder("Item/x");
    ASSERT_EQ(::mkfifo((t / "Item/x/fifo").c_str(), 0644), 0);
    EXPECT_EQ(walkFailure([&] { RelocationFilesProbe::inventory(FileURL(t / "Item")); }),
              "\u201Cx/fifo\u201D is a special system file that can't be moved.");
    EXPECT_EQ(walkFailure([&] { RelocationFilesProbe::inventory(FileURL(t / "Item/x/fifo")); }),
              "\u201Cfifo\u201D is a special system file that can't be moved.");
    EXPECT_EQ(walkFailure([&] { RelocationFilesProbe::inventory(FileURL(t / "Missing")); }),
              "\u201CMissing\u201D could not be read.");
    // A parent reached through a link fails before any entry is read.
    t.symlink(t / "Item", "Shortcut");
    EXPECT_THROW(RelocationFilesProbe::inventory(FileURL(t / "Shortcut/x")), IdentityError);
}

TEST(RelocationInventoryTest, SeparateDiskInsideTheTree) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    ScratchFolder t;
    const std::string mountPoint = t.folder("Item/sub/mount");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "no mount here";
    const std::string text = walkFailure([&] { RelocationFilesProbe::inventory(FileURL(t / "Item")); });
    ::umount2(mountPoint.c_str(), MNT_DETACH);
    EXPECT_EQ(text, "\u201Csub/mount\u201D is a separate disk mounted inside this folder.");
}

TEST(RelocationInventoryTest, SameTreeOverTime) {
    ScratchFolder t;
    t.file("Item/a.txt", "first");
    t.file("Item/b.txt", "other");
    const FileURL item(t / "Item", true);
    const auto before = RelocationFilesProbe::inventory(item);
    EXPECT_TRUE(RelocationFilesProbe::same(before, RelocationFilesProbe::inventory(item)));

    // An edit whose size and modification time are put back (cp -p, touch -r) shows in the change time alone, which a
    // change of mode moves as well: neither is the tree recorded any more.
    const auto edited = [&](const std::function<void()>& edit) {
        const auto base = RelocationFilesProbe::inventory(item);
        const RelocationEntry& a = base.at("a.txt");
        edit();
        const timespec times[2] = {{0, UTIME_OMIT}, {a.modifiedSeconds, a.modifiedNanoseconds}};
        ::utimensat(AT_FDCWD, (t / "Item/a.txt").c_str(), times, 0);
        return !RelocationFilesProbe::same(base, RelocationFilesProbe::inventory(item));
    };
    EXPECT_TRUE(edited([&] { t.file("Item/a.txt", "FIRST"); }));
    EXPECT_TRUE(edited([&] { ::chmod((t / "Item/a.txt").c_str(), 0600); }));
    // Without a recorded change time (a journal of an earlier version) size and times are all there is.
    auto unrecorded = before;
    unrecorded.at("a.txt").statusChanged.reset();
    EXPECT_TRUE(RelocationFilesProbe::same(unrecorded, RelocationFilesProbe::inventory(item)));

    t.file("Item/a.txt", "new contents");
    const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
    ::utimensat(AT_FDCWD, (t / "Item/a.txt").c_str(), times, 0);
    EXPECT_FALSE(RelocationFilesProbe::same(before, RelocationFilesProbe::inventory(item)));
}

TEST(RelocationInventoryTest, PathOrder) {
    const RelocationInventory inventory = {{"", {}}, {"b", {}}, {"a/c", {}}, {"a", {}}};
    EXPECT_EQ(RelocationFiles::orderedPaths(inventory), (std::vector<std::string>{"a", "a/c", "b"}));
    EXPECT_TRUE(RelocationFiles::pathPrecedes("A/B", "A b"));
    EXPECT_FALSE(RelocationFiles::pathPrecedes("A b", "A/B"));
    EXPECT_TRUE(RelocationFiles::pathPrecedes("A", "A/B"));
    EXPECT_FALSE(RelocationFiles::pathPrecedes("A/B", "A"));
    EXPECT_FALSE(RelocationFiles::pathPrecedes("x", "x"));
    // Pieces compare in their composed forms: a decomposed é (U+00E9) sorts after è (U+00E8).
    EXPECT_TRUE(RelocationFiles::pathPrecedes("\u00e8", "e\u0301"));
    EXPECT_FALSE(RelocationFiles::pathPrecedes("e\u0301", "\u00e8"));
    // Past a long shared beginning the same rules hold, within the piece where the bytes first differ.
    std::string deep;
    for (int level = 0; level < 2000; ++level) deep += "d/";
    EXPECT_TRUE(RelocationFiles::pathPrecedes(deep + "A/B", deep + "A b"));
    EXPECT_TRUE(RelocationFiles::pathPrecedes(deep + "x", deep + "x/y"));
    EXPECT_FALSE(RelocationFiles::pathPrecedes(deep + "x/y", deep + "x"));
    EXPECT_FALSE(RelocationFiles::pathPrecedes(deep + "x", deep + "x"));
    EXPECT_TRUE(RelocationFiles::pathPrecedes(deep + "\u00e8/z", deep + "e\u0301/a"));
    // A decomposed and a composed é are one name: the next pieces decide.
    EXPECT_TRUE(RelocationFiles::pathPrecedes(deep + "e\u0301/a", deep + "\u00e9/b"));
    EXPECT_FALSE(RelocationFiles::pathPrecedes(deep + "\u00e9/b", deep + "e\u0301/a"));
}

// A change time in nanoseconds saturates where 64 bits end (a drive edited elsewhere can carry any time).
TEST(RelocationInventoryTest, ChangeTimesPastWhatNanosecondsHoldSaturate) {
    struct Row {
        const char* name;
        std::int64_t seconds;
        std::uint32_t nanoseconds;
        std::int64_t recorded;
    };
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const Row rows[] = {
        {"2026", 1'797'000'000, 5, 1'797'000'000'000'000'005},
        {"the last second that fits", 9'223'372'035, 999'999'999, 9'223'372'035'999'999'999},
        {"its nanoseconds past the end", 9'223'372'036, 854'775'808, max},
        {"2446", 15'000'000'000, 0, max},
        {"the latest time there is", max, 999'999'999, max},
        {"before 1970", -1, 500'000'000, -500'000'000},
        {"long before 1678", -10'000'000'000, 0, min},
        {"the earliest time there is", min, 0, min},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StatxRecord status;
        status.mode = S_IFREG | 0644;
        status.changed = {row.seconds, row.nanoseconds};
        EXPECT_EQ(RelocationFiles::entryOf(status).statusChanged, row.recorded);
    }
}

// A chain of 30,000 folders is measured on a small stack with far fewer descriptors allowed than it has levels, and
// ordered for the engine's steps in one scan of each path's bytes.
TEST(RelocationInventoryTest, AChainOfAnyDepth) {
    ScratchFolder t;
    const testing::ChainVolume volume(t / "vol");
    const testing::DeepTreeRemoval teardown(t / "vol/Item");
    t.folder("vol/Item");
    testing::makeChain(t / "vol/Item", testing::deepChainLevels, "d", "leaf");
    const testing::DescriptorLimit limit(256);

    RelocationInventory inventory;
    std::vector<std::string> ordered;
    testing::onSmallStack([&] {
        inventory = RelocationFilesProbe::inventory(FileURL(t / "vol/Item", true));
        ordered = RelocationFiles::orderedPaths(inventory);
    });
    ASSERT_EQ(inventory.size(), static_cast<size_t>(testing::deepChainLevels) + 2);
    std::string deepest;
    for (int level = 0; level < testing::deepChainLevels; ++level) deepest += level == 0 ? "d" : "/d";
    EXPECT_EQ(inventory.at(deepest).kind, Kind::directory);
    EXPECT_EQ(inventory.at(deepest + "/leaf").kind, Kind::file);
    EXPECT_EQ(inventory.at(deepest + "/leaf").size, 4);
    ASSERT_EQ(ordered.size(), inventory.size() - 1);
    EXPECT_EQ(ordered.front(), "d");
    EXPECT_EQ(ordered.back(), deepest + "/leaf");
}

}  // namespace
}  // namespace sorvel
