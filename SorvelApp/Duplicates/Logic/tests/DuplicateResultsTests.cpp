/*
 * Exercises the plain functions behind the list of duplicate groups, from filtering and ticking to
 * the wording and the cleanup request. The groups are built by hand from paths, sizes and made-up
 * inodes, and none of the files are created on disk. In each group the first file is the keeper
 * and the rest are extra copies, so the order of the paths matters. A filter gives positions in
 * the group list, these give the paths of the visible extra copies, and the toggle adds or removes
 * those paths. Ticked paths then become pairs of copy and keeper, from which the totals and
 * summaries follow.
 */
#include "SorvelApp/Duplicates/Logic/DuplicateResults.h"

#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace DuplicateResults;

// The inode is hashed from the path, so the same path gives the same identity again while
// different paths practically always differ. Fields other than size and inode keep their defaults.
DuplicateFile recorded(const std::string& path, std::int64_t size = 2) {
    FileIdentity identity;
    identity.size = size;
    identity.inode = std::hash<std::string>{}(path);
    return DuplicateFile(FileURL(path), identity);
}

// Keeps the paths in the order given, which makes the first one the keeper, and gives every file
// the same size, as identical copies have.
DuplicateGroup group(const std::string& id, std::vector<std::string> paths, std::int64_t size = 2) {
    DuplicateGroup result{.id = id, .files = {}};
    for (const auto& path : paths) result.files.push_back(recorded(path, size));
    return result;
}

// Case is ignored and only the last extension counts, so archive.tar.gz is judged by gz. A leading
// dot alone starts no extension, which puts .profile under Other, and wmv and mpg are deliberately
// expected there too.
TEST(DuplicateResults, CategoryByTheLastExtension) {
    const std::pair<const char*, const char*> rows[] = {
        {"/a/clip.MOV", "Videos"},
        {"/a/clip.webm", "Videos"},
        {"/a/film.wmv", "Other"},
        {"/a/film.mpg", "Other"},
        {"/a/archive.tar.gz", "Archives"},
        {"/a/photos.zip", "Archives"},
        {"/a/song.mp3", "Music"},
        {"/a/report.pdf", "Documents"},
        {"/a/notes.txt", "Documents"},
        {"/a/a.jpg", "Images"},
        {"/a/Report", "Other"},
        {"/a/.profile", "Other"},
    };
    for (const auto& [path, expected] : rows) EXPECT_EQ(category(path), expected) << path;
}

// The second group holds a jpg copy but its keeper is an mp3, so it shows under Music and not
// under Images. The first group's copy has no extension and still follows its jpg keeper.
TEST(DuplicateResults, OnlyTheKeeperDecidesTheFilter) {
    const std::vector<DuplicateGroup> groups{group("1", {"/a/a.jpg", "/a/copy"}), group("2", {"/a/b.mp3", "/a/b.jpg"})};
    // The results are positions, not group ids, so they only make sense with the same list they
    // were computed from.
    EXPECT_EQ(visibleGroups(groups, "All files"), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(visibleGroups(groups, "Images"), (std::vector<std::size_t>{0}));
    EXPECT_EQ(visibleGroups(groups, "Music"), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(visibleGroups(groups, "Videos").empty());
}

TEST(DuplicateResults, HeaderCountsEveryGroup) {
    const std::vector<DuplicateGroup> one{group("1", {"/a", "/b", "/c"})};
    // Three files of 2 bytes with one kept leave (3 - 1) * 2 = 4 bytes.
    EXPECT_EQ(extraBytes(one), 4);
    EXPECT_EQ(headerTitle(one), "1 group of copies · " + byteCountText(4) + " in extra copies");
    EXPECT_EQ(headerTitle({}), "No copies found");
    // The last argument is the number of groups: above zero the line ends in "nothing changed
    // yet", at zero it says every file is one of a kind. The expected number comes from the shared
    // formatter so that its digit grouping matches.
    EXPECT_EQ(headerSubtitle("Home", 1200, 0, 0, 1),
              "Scanned Home · " + sharedNumberFormatter().string(1200).value() + " files · nothing changed yet");
    EXPECT_EQ(headerSubtitle("your files", 3, 1, 0, 0),
              "Scanned your files · 3 files · every file is one of a kind · 1 skipped because they changed after the "
              "scan");
    // Each reason a file was left out is counted under its own words.
    EXPECT_EQ(headerSubtitle("your files", 3, 0, 2, 0),
              "Scanned your files · 3 files · every file is one of a kind · 2 couldn\u2019t be read");
    EXPECT_EQ(headerSubtitle("your files", 3, 1, 2, 0),
              "Scanned your files · 3 files · every file is one of a kind · 1 skipped because they changed after the "
              "scan · 2 couldn\u2019t be read");
}

TEST(DuplicateResults, ToggleTouchesOnlyVisibleExtraCopies) {
    const std::vector<DuplicateGroup> groups{group("1", {"/k1.jpg", "/c1", "/c2"}),
                                             group("2", {"/k2.jpg", "/c3", "/c4"}), group("3", {"/k3.mp3", "/c5"})};
    const auto images = visibleExtraCopyPaths(groups, visibleGroups(groups, "Images"));
    EXPECT_EQ(images, (std::set<std::string>{"/c1", "/c2", "/c3", "/c4"}));
    // /c5 belongs to the mp3 group, which the Images filter hides. It must survive both the
    // selecting and the clearing below.
    Selection selected{"/c5"};
    EXPECT_EQ(toggleTitle(selected, images), "Select all extra copies");
    // This overload works from groups and positions instead of a ready set of paths, and must give
    // the same answer.
    EXPECT_EQ(toggleTitle(selected, groups, visibleGroups(groups, "Images")), "Select all extra copies");
    selected = toggled(selected, images);
    EXPECT_EQ(selected, (Selection{"/c1", "/c2", "/c3", "/c4", "/c5"}));
    EXPECT_EQ(toggleTitle(selected, images), "Clear selection");
    EXPECT_EQ(toggleTitle(selected, groups, visibleGroups(groups, "Images")), "Clear selection");
    EXPECT_EQ(toggleTitle(selected, groups, visibleGroups(groups, "All files")), "Clear selection");
    // Five paths are ticked against four visible copies, but /c4 is missing. Comparing counts
    // would wrongly offer to clear, so membership has to be checked.
    EXPECT_EQ(toggleTitle({"/c1", "/c2", "/c3", "/x", "/y"}, groups, visibleGroups(groups, "Images")),
              "Select all extra copies");
    selected = toggled(selected, images);
    EXPECT_EQ(selected, (Selection{"/c5"}));
    // Positions of groups that are gone count as nothing.
    EXPECT_EQ(toggleTitle(selected, {}, {0, 1}), "Select all extra copies");
    EXPECT_TRUE(visibleExtraCopyPaths({}, {0, 1}).empty());
    // No visible group: nothing to select, and the toggle offers to select.
    EXPECT_EQ(toggled(selected, {}), selected);
    // "Everything visible is ticked" is trivially true of an empty set, so emptiness needs its own
    // case.
    EXPECT_EQ(toggleTitle(selected, {}), "Select all extra copies");
}

TEST(DuplicateResults, SelectedPairsFollowGroupOrderAndNeverTakeAKeeper) {
    // The second group's size of -5 checks that a negative size adds nothing: the total below is
    // 1024 + 1024 + 0 = 2048, not 2043.
    const std::vector<DuplicateGroup> groups{group("1", {"/k1", "/c1", "/c2"}, 1024), group("2", {"/k2", "/c3"}, -5)};
    // The keeper /k1 and the unknown /gone are dropped, and the pairs come out in group order
    // whatever order the paths were ticked in.
    const auto pairs = selectedPairs(groups, {"/c3", "/k1", "/c2", "/c1", "/gone"});
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].copy.url.path, "/c1");
    EXPECT_EQ(pairs[1].copy.url.path, "/c2");
    EXPECT_EQ(pairs[2].copy.url.path, "/c3");
    EXPECT_EQ(pairs[2].keeper.url.path, "/k2");
    EXPECT_EQ(totalBytes(pairs), 2048);
    EXPECT_EQ(selectionSummary(pairs), "3 copies selected · " + byteCountText(2048));
    EXPECT_EQ(selectionSummary({pairs[0]}), "1 copy selected · " + byteCountText(1024));
    EXPECT_EQ(selectionSummary({}), "No copies selected");
    // Pruning removes paths that are no longer extra copies, whether they left the groups or are
    // now a keeper.
    EXPECT_EQ(pruned({"/c3", "/k1", "/gone"}, groups), (Selection{"/c3"}));
}

TEST(DuplicateResults, RequestNamesItsKeeperAndCarriesTheRecordedSize) {
    const DuplicateFile copy = recorded("/a/copy.bin", 4096);
    const CleanupRequest request = cleanupRequest(copy, recorded("/a/keep.bin", 4096));
    EXPECT_EQ(request.url, copy.url);
    // The request carries the identity recorded for the copy, and its bytes come from that
    // identity's size. The keeper appears in the reason text, while requiredKeepers stays empty.
    EXPECT_EQ(request.expected, copy.identity);
    EXPECT_EQ(request.reason, "Byte-verified duplicate. Keeper: /a/keep.bin. Equality alone does not establish safe "
                              "removal.");
    EXPECT_EQ(request.bytes, 4096);
    EXPECT_TRUE(request.requiredKeepers.empty());
    EXPECT_FALSE(request.reviewedItem);
    EXPECT_FALSE(request.cacheCleanup);
}

TEST(DuplicateResults, CardBadgeAndCounts) {
    // A badge is the last extension in capitals, cut to four characters, so numbers becomes NUMB.
    // Without an extension it reads FILE.
    const std::pair<const char*, const char*> badges[] = {{"/a/Report", "FILE"},
                                                          {"/a/movie.webm", "WEBM"},
                                                          {"/a/sheet.numbers", "NUMB"},
                                                          {"/a/archive.tar.gz", "GZ"},
                                                          {"/a/photo.jpg", "JPG"}};
    for (const auto& [path, expected] : badges) EXPECT_EQ(badgeText(path), expected) << path;

    const DuplicateGroup three = group("g", {"/k", "/b", "/a"}, 1'000'000);
    // The count includes the keeper, while the extra space leaves it out: (3 - 1) * 1,000,000.
    EXPECT_EQ(countLine(three), "3 copies · " + byteCountText(1'000'000) + " each");
    EXPECT_EQ(extraSpace(three), 2'000'000);
    // /b was given before /a, so this shows that the rows are sorted and that the keeper is not
    // among them.
    EXPECT_EQ(shownCopies(three)[0].url.path, "/a");
}

TEST(DuplicateResults, AtMostTwentyThreeCopiesGetARow) {
    for (const std::size_t extra : {23u, 24u, 25u}) {
        std::vector<std::string> paths{"/keep"};
        // The paths are added in descending order, and adding 100 keeps the numbers equally long
        // so that text order matches numeric order. With 25 extras, rows 101 to 123 are shown and
        // 2 are hidden, which proves sorting happens before the cut.
        for (std::size_t index = extra; index > 0; --index) paths.push_back("/copy " + std::to_string(100 + index));
        const DuplicateGroup many = group("g", paths);
        const auto shown = shownCopies(many);
        EXPECT_EQ(shown.size(), 23u);
        EXPECT_EQ(shown.front().url.path, "/copy 101");
        EXPECT_EQ(hiddenCount(many), extra - 23);
    }
    EXPECT_EQ(hiddenNote(1), "\u2026and 1 more identical copies. Select all extra copies includes them.");
}

TEST(DuplicateResults, EntranceStaggersTheFirstEightCards) {
    // Each position adds 0.07: 2 * 0.07 = 0.14, and position 7, the eighth card, waits 0.49. A
    // card well past that appears without delay instead of waiting ever longer.
    EXPECT_DOUBLE_EQ(entranceDelay(2), 0.14);
    EXPECT_DOUBLE_EQ(entranceDelay(7), 0.49);
    EXPECT_DOUBLE_EQ(entranceDelay(11), 0);
}

}  // namespace
}  // namespace sorvel
