#include "SorvelApp/Home/Logic/Scan/HomeAbsentPlaces.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// Places the scan looks for by their macOS names and that this system has never had leave the result; a place
// that is there but could not be read, and a folder the user chose, stay with their notes.
TEST(HomeAbsentPlaces, OnlyStandardPlacesThatDoNotExistLeaveTheCoverageAndItsNotes) {
    testing::ScratchFolder scratch;
    const std::string root = scratch.path();
    std::filesystem::create_directories(root + "/Library/Locked");
    std::filesystem::create_directories(root + "/Library/Present");
    const auto entry = [&](const std::string& path, CoverageState state) {
        return ScanCoverage(FileURL(root + path, true), state, "Couldn't read it.");
    };
    const std::string note = " \u2014 Couldn't read it.";
    JunkScanResult result = home_testing::resultWith({});
    result.coverage = {
        entry("/Applications", CoverageState::unavailable),  // absent by nature: leaves
        entry("/Library/Application Support/x", CoverageState::unavailable),  // under an absent parent: leaves
        entry("/Library/Locked", CoverageState::unavailable),  // there, unreadable: stays
        entry("/Chosen", CoverageState::unavailable),  // the user's own folder, gone: stays
        entry("/Library/Excluded", CoverageState::excluded),  // not a gap of this kind: stays
        entry("/Library/Present", CoverageState::measured),
    };
    result.issues = {root + "/Applications" + note, root + "/Library/Locked" + note, "Partial coverage: elsewhere"};

    HomeAbsentPlaces::leaveOut(result, {FileURL(root + "/Chosen/", true)});

    std::vector<std::string> kept;
    for (const ScanCoverage& each : result.coverage) kept.push_back(each.url.path.substr(root.size()));
    EXPECT_EQ(kept, (std::vector<std::string>{"/Library/Locked", "/Chosen", "/Library/Excluded", "/Library/Present"}));
    EXPECT_EQ(result.issues,
              (std::vector<std::string>{root + "/Library/Locked" + note, "Partial coverage: elsewhere"}));
}

// The finished categories a running scan's previews share are never changed: a copy leaves the absent place out,
// and a result with nothing to leave out is handed back as it is.
TEST(HomeAbsentPlaces, ASharedResultIsCopiedOnlyWhenSomethingLeavesIt) {
    testing::ScratchFolder scratch;
    auto shared = std::make_shared<JunkScanResult>(home_testing::resultWith({}));
    shared->coverage = {ScanCoverage(FileURL(scratch / "Library/Logs", true), CoverageState::unavailable, "Gone.")};
    const std::shared_ptr<const JunkScanResult> copy = HomeAbsentPlaces::leftOut(shared, {});
    EXPECT_NE(copy, shared);
    EXPECT_TRUE(copy->coverage.empty());
    EXPECT_EQ(shared->coverage.size(), 1u);
    EXPECT_EQ(HomeAbsentPlaces::leftOut(copy, {}), copy);
}

}  // namespace
}  // namespace sorvel
