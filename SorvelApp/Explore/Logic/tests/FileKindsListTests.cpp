/*
 * Checks how file kinds are summed, ordered and worded for the legend and the kinds list. Each
 * test builds its kinds with `kind` and passes them to the functions of KindLegend and
 * FileKindsList, which keep no state between calls here. Expected byte texts come from the shared
 * formatter, so these tests fix the layout around a size and not the size's own wording.
 */
#include "SorvelApp/Explore/Logic/FileKindsList.h"
#include "SorvelApp/Explore/Logic/KindLegend.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

using namespace sorvel;

namespace {

// Size and file count are set apart from each other, since a kind with files but no bytes is
// treated differently from one with neither.
FileKind kind(std::int32_t id, KindCategory category, std::int64_t size, std::int64_t files = 1) {
    FileKind k;
    k.id = id;
    k.name = "kind " + std::to_string(id);
    k.category = category;
    k.totalSize = size;
    k.fileCount = files;
    return k;
}

// The legend adds up kinds of one category: audio appears twice, and 30 + 20 = 50 puts it level
// with video and documents. Video comes first in the input but last of the three in the result, so
// a tie does not keep the input's order.
TEST(KindLegend, LargerSumsFirstAndTiesByRawValue) {
    const std::vector<FileKind> kinds = {
        kind(1, KindCategory::video, 50),     kind(2, KindCategory::audio, 30),  kind(3, KindCategory::audio, 20),
        kind(4, KindCategory::images, 80),    kind(5, KindCategory::code, 0, 4), kind(6, KindCategory::archives, -5),
        kind(7, KindCategory::documents, 50),
    };
    // audio 50, documents 50, video 50 tie: "audio" < "documents" < "video"; code and archives hold no bytes.
    const std::vector<KindLegend::Entry> expected = {{KindCategory::images, 80},
                                                     {KindCategory::audio, 50},
                                                     {KindCategory::documents, 50},
                                                     {KindCategory::video, 50}};
    EXPECT_EQ(KindLegend::entries(kinds), expected);
    EXPECT_TRUE(KindLegend::entries({}).empty());
}

TEST(FileKindsList, PercentagesListingAndFigures) {
    struct Case {
        std::int64_t part, total;
        std::string text;
    };
    // The share is held between 0 and 100 percent: 9 of 8 gives 100.0% and -3 of 8 gives 0.0%. A
    // total of 0 also gives 0.0%, so there is no division by zero.
    for (const Case& c : {Case{1, 8, "12.5%"}, Case{8, 8, "100.0%"}, Case{9, 8, "100.0%"}, Case{0, 8, "0.0%"},
                          Case{-3, 8, "0.0%"}, Case{5, 0, "0.0%"}, Case{1, 3, "33.3%"}})
        EXPECT_EQ(FileKindsList::percentage(c.part, c.total), c.text) << c.part << "/" << c.total;

    const std::vector<FileKind> kinds = {kind(1, KindCategory::video, 10), kind(2, KindCategory::audio, 0, 3),
                                         kind(3, KindCategory::code, 0, 0), kind(4, KindCategory::images, 40),
                                         kind(5, KindCategory::other, 10)};
    std::vector<std::int32_t> listed;
    for (const auto& k : FileKindsList::listedKinds(kinds)) listed.push_back(k.id);
    // Equal sizes keep the session's order; a kind with files but no bytes is listed last, an empty one not at all.
    EXPECT_EQ(listed, (std::vector<std::int32_t>{4, 1, 5, 2}));
    // 10 + 0 + 0 + 40 + 10 = 60, the total used for the shares below: 15 of 60 is 25.0% and 40 of
    // 60 is 66.7%.
    EXPECT_EQ(FileKindsList::total(kinds), 60);

    const auto& bytes = sharedByteCountFormatter();
    EXPECT_EQ(FileKindsList::kindFigures(kind(9, KindCategory::other, 15, 1), 60),
              bytes.string(15) + " · 1 files · 25.0%");
    EXPECT_EQ(FileKindsList::kindFigures(kind(2, KindCategory::audio, 0, 3), 60),
              bytes.string(0) + " · 3 files · 0.0%");
    EXPECT_EQ(FileKindsList::categoryFigures({KindCategory::images, 40}, 60), bytes.string(40) + " · 66.7%");
}

TEST(FileKindsList, HighlightMatchesTheWholeCategoryOrTheOneKind) {
    const std::vector<FileKind> kinds = {kind(1, KindCategory::video, 10), kind(2, KindCategory::video, 0, 0),
                                         kind(3, KindCategory::audio, 5)};
    // The selection must hold all kinds of the category, even kind 2, which has no files. With
    // kind 1 alone the category is not highlighted.
    EXPECT_TRUE(FileKindsList::isHighlighted(KindCategory::video, kinds, {1, 2}));
    EXPECT_FALSE(FileKindsList::isHighlighted(KindCategory::video, kinds, {1}));
    // No kind belongs to images and nothing is selected. The two empty sets match, yet that does
    // not count as a highlight.
    EXPECT_FALSE(FileKindsList::isHighlighted(KindCategory::images, kinds, {}));
    EXPECT_TRUE(FileKindsList::isHighlighted(kinds[2], {3}));
    // A single kind is highlighted when it is the whole selection, not merely a part of it.
    EXPECT_FALSE(FileKindsList::isHighlighted(kinds[2], {3, 1}));
}

TEST(FileKindsList, PickedColoursRoundHalfAwayFromZero) {
    // 0.5 * 255 = 127.5, which rounds up to 128.
    EXPECT_EQ(FileKindsList::colorBytes(0, 1, 0.5), (ColorRGB8{0, 255, 128}));
    // Components outside 0 to 1 are clamped before they become bytes, so -0.2 gives 0 and 1.4
    // gives 255 instead of wrapping around. 0.25 * 255 = 63.75 rounds to 64.
    EXPECT_EQ(FileKindsList::colorBytes(-0.2, 1.4, 0.25), (ColorRGB8{0, 255, 64}));
}

}  // namespace
