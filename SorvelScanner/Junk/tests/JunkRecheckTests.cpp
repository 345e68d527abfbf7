/*
 * Exercises JunkScan::recheck and JunkScan::missingOnScanVolume against real folders in a
 * temporary home. Each test first measures a cache folder through scanned() to get a genuine
 * candidate, then changes the candidate, the disk or the scan context and looks at what the second
 * check makes of it. Refusals arrive as exceptions, whose full text is compared through
 * failureText(). A vanished or unreadable location is no exception: it comes back as an ordinary
 * JunkScanResult.
 */
#include "SorvelScanner/Junk/JunkRecheck.h"
#include "SorvelScanner/Junk/tests/MeasuringFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace sorvel {
namespace {

using testing::MeasuringHome;

// A scan's candidate for one cache folder of the home.
JunkCandidate scanned(const MeasuringHome& home, const std::string& name, JunkScanTarget target) {
    const JunkScanResult result = JunkMeasuring::measureJunkTargets(home.request({target}), {}, {});
    const JunkCandidate* candidate = testing::candidateAt(result, home.path("Library/Caches/" + name));
    // Thrown because gtest's ASSERT macros only work in functions returning void; the exception
    // ends the calling test with this message.
    if (!candidate) throw std::runtime_error("nothing measured at " + name);
    // Returned as a copy, since the pointer leads into the local result.
    return *candidate;
}

// Uses the same process snapshot as MeasuringHome::request, so running processes make no
// difference between the first measuring and the recheck.
JunkScanResult recheck(const MeasuringHome& home, const JunkCandidate& candidate, JunkScanContext context = {}) {
    return JunkScan::recheck(candidate, home.home(), {}, {}, RunningProcessSnapshot{{}, true}, context);
}

// Gives "no failure" when nothing is thrown, so a missing refusal shows up as a readable text
// mismatch.
std::string failureText(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

TEST(JunkRecheckTest, NeedsATargetAndAVolumeFromAScan) {
    MeasuringHome home;
    home.file("Library/Caches/App/x");
    const JunkCandidate candidate = scanned(home, "App", home.cache("App"));
    JunkCandidate noTarget = candidate, noVolume = candidate;
    // Each copy lacks just one of the two values, which shows that either gap alone is enough for
    // the refusal.
    noTarget.recheckTarget.reset();
    noVolume.scanVolumeID.reset();
    for (const JunkCandidate& c : {noTarget, noVolume})
        EXPECT_EQ(failureText([&] { recheck(home, c); }),
                  "This result needs a new scan before it can be checked separately.");
}

TEST(JunkRecheckTest, AVanishedLocationIsReportedAsGone) {
    MeasuringHome home;
    home.file("Library/Caches/Vendor/App/x");
    // Vendor is measured but the candidate then points at its child App, so that the location and
    // afterwards its parent can be removed in turn.
    JunkCandidate candidate = scanned(home, "Vendor", home.cache("Vendor"));
    candidate.url = home.url("Library/Caches/Vendor/App");
    std::filesystem::remove_all(home.path("Library/Caches/Vendor/App"));
    // In the first round only App is missing. The removal at the end of the body takes Vendor away
    // too, so in the second round the nearest folder left is Library/Caches.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "folder gone" : "its parent gone too");
        const JunkScanResult result = recheck(home, candidate);
        EXPECT_TRUE(result.candidates.empty());
        EXPECT_EQ(result.scannedLocations, 1);
        ASSERT_EQ(result.coverage.size(), 1u);
        // A vanished location counts as measured, yet the total stays unset and does not become
        // zero.
        EXPECT_EQ(result.coverage[0].state, CoverageState::measured);
        EXPECT_EQ(result.coverage[0].detail, "This location no longer exists.");
        EXPECT_TRUE(result.issues.empty());
        EXPECT_TRUE(result.protectedSkips.empty());
        EXPECT_EQ(result.measuredBytes, std::nullopt);
        std::filesystem::remove_all(home.path("Library/Caches/Vendor"));
    }
}

TEST(JunkRecheckTest, AReplacedVolumeIsRefused) {
    MeasuringHome home;
    home.file("Library/Caches/App/x");
    const JunkCandidate existing = scanned(home, "App", home.cache("App"));
    // One candidate's path will exist on the new mount and the other's will not, so the volume
    // check is needed on both routes: a missing folder on a foreign volume must not be reported as
    // gone.
    JunkCandidate missing = existing;
    missing.url = home.url("Library/Caches/Gone");
    const std::string caches = home.path("Library/Caches");
    // GTEST_SKIP leaves the test here, so the changed ID further down is also checked only with
    // mount rights.
    if (::mount("sorvel-test", caches.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "needs mount rights";
    home.file("Library/Caches/App/x");  // the same path, on the volume mounted in its place
    const std::string replaced = "The original volume is disconnected or has been replaced.";
    // EXPECT lets the test run on to the unmount; an early return would leave the tmpfs mounted
    // over the caches folder.
    EXPECT_EQ(failureText([&] { recheck(home, existing); }), replaced);
    EXPECT_EQ(failureText([&] { recheck(home, missing); }), replaced);
    ::umount2(caches.c_str(), MNT_DETACH);

    // With the mount detached the original folder is visible again, so the recorded ID is the only
    // difference.
    JunkCandidate otherID = existing;
    otherID.scanVolumeID = "another-volume";
    EXPECT_EQ(failureText([&] { recheck(home, otherID); }), replaced);
}

TEST(JunkRecheckTest, PathsThroughLinksAndInvalidPaths) {
    MeasuringHome home;
    home.file("Library/Caches/App/x");
    const JunkCandidate candidate = scanned(home, "App", home.cache("App"));
    ASSERT_EQ(::symlink(home.path("Library/Caches").c_str(), home.path("Linked").c_str()), 0);
    JunkCandidate linked = candidate;
    // Linked/App leads to the same existing folder, but a link on the way is refused and not
    // followed.
    linked.url = home.url("Linked/App");
    EXPECT_EQ(failureText([&] { JunkScan::missingOnScanVolume(linked, *candidate.scanVolumeID); }),
              IdentityError::unavailable().what());
    // Dot components are refused as they stand, not resolved first: /tmp/../etc is not turned into
    // /etc.
    for (const char* path : {"/", "/tmp/../etc", "/tmp/./x"}) {
        JunkCandidate invalid = candidate;
        invalid.url = FileURL(path, true);
        EXPECT_EQ(failureText([&] { JunkScan::missingOnScanVolume(invalid, *candidate.scanVolumeID); }),
                  IdentityError::invalidPath().what())
            << path;
    }
    EXPECT_FALSE(JunkScan::missingOnScanVolume(candidate, *candidate.scanVolumeID));
}

TEST(JunkRecheckTest, AnExistingLocationIsMeasuredAgainWithItsOwnTargetAndCategory) {
    MeasuringHome home;
    home.file("Library/Caches/App/x", 100);
    const JunkCandidate candidate = scanned(home, "App", home.cache("App", {"org.app"}));
    // The content grows from 100 to 9100 bytes, so returning the old candidate unchanged would
    // fail the size comparison.
    home.file("Library/Caches/App/y", 9000);
    const JunkScanResult result =
        JunkScan::recheck(candidate, home.home(), {"org.app"}, {}, RunningProcessSnapshot{{}, true}, {});
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_GT(result.candidates[0].bytes, candidate.bytes);
    EXPECT_EQ(result.candidates[0].appsToQuit, std::set<std::string>{"org.app"});
    EXPECT_EQ(result.scannedCategories.size(), 6u);  // as the measuring leaves them
    EXPECT_EQ(result.performance.locations.size(), 1u);
    // This is the default category of MeasuringHome::cache, carried through the candidate's stored
    // target.
    EXPECT_EQ(result.performance.locations[0].category, "applications");
}

TEST(JunkRecheckTest, ALocationThatCannotBeMeasuredGivesTheOldCandidateBlocked) {
    MeasuringHome home;
    home.file("Library/Caches/App/x", 100);
    const JunkCandidate candidate = scanned(home, "App", home.cache("App"));
    JunkScanContext failing;
    // Only the walk is replaced. The folder itself stays on disk, so the recheck gets past the
    // test for a vanished location and fails while reading.
    failing.walkFolder = [](const FileURL& root, auto&, auto&, auto, auto) -> std::shared_ptr<NodeStore> {
        throw ScanError::cannotOpenRoot(root.path);
    };
    const JunkScanResult result = recheck(home, candidate, failing);
    ASSERT_EQ(result.candidates.size(), 1u);
    // The walker's exception does not reach the caller; it becomes the block reason of a candidate
    // that can no longer be reviewed.
    EXPECT_EQ(result.candidates[0].blockReason, "This location could not be read. Check access and scan again.");
    EXPECT_FALSE(result.candidates[0].canReview);
    EXPECT_TRUE(result.candidates[0].scanPartial);
    EXPECT_FALSE(result.candidates[0].reviewedItem);
}

}  // namespace
}  // namespace sorvel
