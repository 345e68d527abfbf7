#include "HistoryTestSupport.h"

#include "model/AppStorageLocation.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;
namespace Location = AppStorageLocation;

class AppStorageLocationTest : public testing::TemporaryHomeTest {
protected:
    fs::path support() const { return root / "Library" / "Application Support"; }
    fs::path legacy() const { return support() / "Quenlow"; }
    fs::path current() const { return support() / "Sorvel"; }
    std::vector<std::string> adopt() const {
        return Location::adoptLegacyContents(FileURL(legacy().string(), true), FileURL(current().string(), true));
    }
    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }
};

TEST_F(AppStorageLocationTest, FoldersUnderApplicationSupportInTheHome) {
    EXPECT_EQ(Location::directory().path, current().string());
    EXPECT_EQ(Location::legacyDirectory().path, legacy().string());
    EXPECT_TRUE(Location::directory().isDirectory);
    EXPECT_FALSE(fs::exists(support()));
}

TEST_F(AppStorageLocationTest, CopiesWhatTheCurrentFolderLacksAndKeepsTheFormer) {
    writeBytes(legacy() / "history.json", "old history");
    writeBytes(legacy() / "cleanup-history.json", "old cleanups");
    writeBytes(current() / "cleanup-history.json", "current cleanups");
    EXPECT_EQ(Location::adoptLegacyRecordsIfNeeded(), std::vector<std::string>{"history.json"});
    EXPECT_EQ(readBytes(current() / "history.json"), "old history");
    EXPECT_EQ(readBytes(current() / "cleanup-history.json"), "current cleanups");  // the current one wins
    EXPECT_EQ(readBytes(legacy() / "history.json"), "old history");  // copied, not moved
    EXPECT_EQ(names(current()), (std::vector<std::string>{"cleanup-history.json", "history.json"}));
    // Every launch tries again and finds nothing missing.
    EXPECT_TRUE(Location::adoptLegacyRecordsIfNeeded().empty());
}

TEST_F(AppStorageLocationTest, FoldersAreCopiedWholeAndLinksAsLinks) {
    writeBytes(legacy() / "journals" / "a" / "one.json", "1");
    fs::create_symlink("../../outside", legacy() / "journals" / "a" / "relative");
    fs::create_symlink(root / "secret", legacy() / "top-link");
    fs::create_directory_symlink(root, legacy() / "dir-link");
    writeBytes(root / "secret", "not to be read");
    fs::permissions(legacy() / "journals" / "a" / "one.json", fs::perms::owner_read);

    EXPECT_EQ(adopt(), (std::vector<std::string>{"dir-link", "journals", "top-link"}));
    EXPECT_EQ(readBytes(current() / "journals" / "a" / "one.json"), "1");
    EXPECT_EQ(fs::status(current() / "journals" / "a" / "one.json").permissions() & fs::perms::all,
              fs::perms::owner_read);
    ASSERT_TRUE(fs::is_symlink(current() / "journals" / "a" / "relative"));
    EXPECT_EQ(fs::read_symlink(current() / "journals" / "a" / "relative"), "../../outside");
    ASSERT_TRUE(fs::is_symlink(current() / "top-link"));
    EXPECT_EQ(fs::read_symlink(current() / "top-link"), root / "secret");
    ASSERT_TRUE(fs::is_symlink(current() / "dir-link"));
    EXPECT_TRUE(fs::exists(legacy() / "journals" / "a" / "one.json"));
}

TEST_F(AppStorageLocationTest, HiddenEntriesAloneCountAsEmpty) {
    writeBytes(legacy() / ".DS_Store", "x");
    EXPECT_TRUE(adopt().empty());
    EXPECT_FALSE(fs::exists(current()));

    writeBytes(legacy() / "visible", "v");
    EXPECT_EQ(adopt(), std::vector<std::string>{"visible"});
    EXPECT_FALSE(fs::exists(current() / ".DS_Store"));
}

TEST_F(AppStorageLocationTest, NoFormerFolderMeansNothingToDo) {
    EXPECT_TRUE(adopt().empty());
    EXPECT_TRUE(Location::adoptLegacyRecordsIfNeeded().empty());
    EXPECT_FALSE(fs::exists(current()));

    writeBytes(legacy(), "a plain file named Quenlow");
    EXPECT_TRUE(adopt().empty());
    EXPECT_FALSE(fs::exists(current()));

    // A link in the former folder's place is not followed.
    fs::remove(legacy());
    writeBytes(root / "elsewhere" / "history.json", "x");
    fs::create_directory_symlink(root / "elsewhere", legacy());
    EXPECT_TRUE(adopt().empty());
    EXPECT_FALSE(fs::exists(current()));
}

TEST_F(AppStorageLocationTest, TheSameFolderUnderAnotherSpellingIsLeftAlone) {
    writeBytes(legacy() / "history.json", "x");
    const std::string spelled = (support() / "Sorvel" / ".." / "Quenlow" / ".").string();
    EXPECT_TRUE(Location::adoptLegacyContents(FileURL(legacy().string(), true), FileURL(spelled, true)).empty());
    EXPECT_FALSE(fs::exists(current()));
}

TEST_F(AppStorageLocationTest, AnEntryThatCannotBeCopiedIsSkippedWithoutLeftovers) {
    writeBytes(legacy() / "good.json", "g");
    writeBytes(legacy() / "tree" / "inner.json", "i");
    ASSERT_EQ(::mkfifo((legacy() / "tree" / "pipe").c_str(), 0600), 0);  // no copy for a pipe
    ASSERT_EQ(::mkfifo((legacy() / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(adopt(), std::vector<std::string>{"good.json"});
    EXPECT_EQ(names(current()), std::vector<std::string>{"good.json"});  // no half-copied tree, no temporaries
}

TEST_F(AppStorageLocationTest, FailuresOfTheWholeStep) {
    writeBytes(legacy() / "history.json", "x");
    writeBytes(current(), "a file where the folder should be");
    EXPECT_THROW(adopt(), FileError);
    EXPECT_TRUE(Location::adoptLegacyRecordsIfNeeded().empty());
}

TEST(AppStorageLocationPaths, StandardizedResolvesDotsLexically) {
    struct Case {
        const char* path;
        const char* standardized;
    };
    for (const Case& c :
         {Case{"/a/b/../c/./d/", "/a/c/d"}, Case{"/a//b", "/a/b"}, Case{"/..", "/"}, Case{"/../a", "/a"},
          Case{"a/../..", ".."}, Case{"./a", "a"}, Case{".", "."}, Case{"/", "/"}, Case{"/a/b/..", "/a"}})
        EXPECT_EQ(Location::standardizedPath(c.path), c.standardized) << c.path;
}

}  // namespace
}  // namespace sorvel
