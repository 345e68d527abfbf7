#include "SorvelScanner/ProtectedDataAccess/ProtectedDataAccessError.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataKind.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataSkip.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace sorvel {
namespace {

TEST(ProtectedDataKindTest, RawValuesRoundTripExactly) {
    const std::vector<std::string> raw = {"otherAppData", "desktop",       "documents",   "downloads",
                                          "iCloudDrive",  "photosLibrary", "mediaLibrary"};
    ASSERT_EQ(allProtectedDataKinds.size(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(rawValue(allProtectedDataKinds[i]), raw[i]);
        EXPECT_EQ(protectedDataKind(raw[i]), allProtectedDataKinds[i]);
        EXPECT_EQ(nlohmann::json(allProtectedDataKinds[i]), raw[i]);
        EXPECT_EQ(nlohmann::json(raw[i]).get<ProtectedDataKind>(), allProtectedDataKinds[i]);
    }
    EXPECT_FALSE(protectedDataKind("Documents"));
    EXPECT_FALSE(protectedDataKind(""));
    EXPECT_THROW(nlohmann::json("Desktop").get<ProtectedDataKind>(), nlohmann::json::exception);
}

TEST(ProtectedDataKindTest, SkipReasonRawValues) {
    EXPECT_EQ(nlohmann::json(ProtectedDataSkipReason::permission), "permission");
    EXPECT_EQ(nlohmann::json("slow").get<ProtectedDataSkipReason>(), ProtectedDataSkipReason::slow);
    EXPECT_THROW(nlohmann::json("Slow").get<ProtectedDataSkipReason>(), nlohmann::json::exception);
}

TEST(ProtectedDataKindTest, Texts) {
    EXPECT_EQ(note(ProtectedDataKind::desktop),
              "Your Desktop folder was skipped \u2014 macOS asked for permission to read it. Allow access when "
              "macOS asks, then scan again.");
    EXPECT_EQ(note(ProtectedDataKind::otherAppData),
              "Some app data was skipped \u2014 macOS asked for permission to read other apps\u2019 data. Allow "
              "access when macOS asks, or turn on Full Disk Access, then scan again.");
    EXPECT_EQ(note(ProtectedDataKind::otherAppData, ProtectedDataSkipReason::slow),
              "Some app data took too long to read and was skipped. Scan again to include it.");
    EXPECT_EQ(note(ProtectedDataKind::mediaLibrary, ProtectedDataSkipReason::slow),
              "Your Music library took too long to read and was skipped. Scan again to include it.");
    EXPECT_EQ(note(ProtectedDataKind::iCloudDrive, ProtectedDataSkipReason::permission),
              note(ProtectedDataKind::iCloudDrive));
    ProtectedDataSkip skip{ProtectedDataKind::documents, FileURL("/h/Documents/a"), ProtectedDataSkipReason::slow};
    EXPECT_EQ(skip.note(), note(ProtectedDataKind::documents, ProtectedDataSkipReason::slow));
}

TEST(ProtectedDataKindTest, RepresentativeFolders) {
    EXPECT_EQ(relativePaths(ProtectedDataKind::otherAppData).front(), "Library/Containers");
    EXPECT_EQ(relativePaths(ProtectedDataKind::mediaLibrary).front(), "Music/Music");
    EXPECT_EQ(relativePaths(ProtectedDataKind::mediaLibrary).size(), 2u);
}

TEST(ProtectedDataKindTest, Classification) {
    struct Case {
        std::string path;
        std::optional<ProtectedDataKind> kind;
    };
    const std::vector<Case> cases = {
        {"/Users/u/Documents", ProtectedDataKind::documents},
        {"/Users/u/Documents/a/b", ProtectedDataKind::documents},
        {"/Users/u/Documents2", std::nullopt},
        {"/Users/u/documents", std::nullopt},
        {"/Users/u/Library/Containers", std::nullopt},
        {"/Users/u/Library/Group Containers", std::nullopt},
        {"/Users/u/Library/Containers/x", ProtectedDataKind::otherAppData},
        {"/Users/u/Library/Group Containers/g/y", ProtectedDataKind::otherAppData},
        {"/Users/u/Music", std::nullopt},
        {"/Users/u/Music/iTunes/x", ProtectedDataKind::mediaLibrary},
        {"/Users/u/Music/Music", ProtectedDataKind::mediaLibrary},
        {"/Users/u/Pictures", std::nullopt},
        {"/Users/u/Pictures/Photos Library.photoslibrary/database", ProtectedDataKind::photosLibrary},
        {"/Users/u/Library/Mobile Documents/com~apple~CloudDocs", ProtectedDataKind::iCloudDrive},
        {"/Users/u/Desktop", ProtectedDataKind::desktop},
        {"/Users/u/Downloads/x.dmg", ProtectedDataKind::downloads},
        {"/Users/u", std::nullopt},
        {"/Users/other/Documents", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyProtectedLocation(c.path, "/Users/u"), c.kind) << c.path;
        EXPECT_EQ(classifyProtectedLocation(c.path, "/Users/u/"), c.kind) << c.path;
    }
}

TEST(ProtectedDataKindTest, ClassificationComparesCanonicalSpellings) {
    const std::string decomposed = "/Users/Jos"
                                   "e\xCC\x81";
    const std::string precomposed = "/Users/Jos"
                                    "\xC3\xA9";
    EXPECT_EQ(classifyProtectedLocation(decomposed + "/Desktop/x", precomposed), ProtectedDataKind::desktop);
}

TEST(ProtectedDataAccessErrorTest, DescriptionsAndSkippedKeepsTheHeldReason) {
    auto pending = ProtectedDataAccessError::permissionPending(ProtectedDataKind::downloads);
    auto slow = ProtectedDataAccessError::tooSlow(ProtectedDataKind::downloads);
    EXPECT_EQ(std::string(pending.what()), note(ProtectedDataKind::downloads));
    EXPECT_EQ(std::string(slow.what()), note(ProtectedDataKind::downloads, ProtectedDataSkipReason::slow));
    EXPECT_EQ(
        std::string(ProtectedDataAccessError::skipped(ProtectedDataKind::downloads, ProtectedDataSkipReason::permission)
                        .what()),
        pending.what());
    EXPECT_EQ(
        std::string(
            ProtectedDataAccessError::skipped(ProtectedDataKind::downloads, ProtectedDataSkipReason::slow).what()),
        slow.what());
}

}  // namespace
}  // namespace sorvel
