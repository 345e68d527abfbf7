/*
 * Runs SimilarPhotosController against real image files: the fixture writes three photos to a
 * scratch folder, starts comparisons on real threads, and the tests follow the result through
 * ticking, confirming and deleting. Work posted to the queued executor runs when the test thread
 * empties that queue, mostly through waitFor. The confirm service only stores its callback, which
 * lets a test act between a deletion request and the deletion itself. The last test uses no
 * fixture and checks the summary text alone.
 */
#include "SorvelApp/Duplicates/Logic/SimilarPhotosController.h"

#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "model/ScanHistory.h"
#include "platform/MainThreadExecutor.h"
#include "platform/UserDirectories.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

// A real photo, re-encoded: the same picture in another file is what the comparison should pair.
const char* const sourcePhoto = "/usr/share/backgrounds/mate/nature/Garden.jpg";
const char* const otherPhoto = "/usr/share/backgrounds/mate/abstract/Elephants.jpg";

// The arguments go through a shell, so callers put quotes around paths themselves. Error output is
// dropped; an exit status of zero is the one sign of success.
bool convert(const std::string& arguments) {
    return std::system(("convert " + arguments + " 2>/dev/null").c_str()) == 0;
}

// Jobs on threads of their own, all joined before the test ends.
struct Threads {
    // A std::thread destroyed while still joinable ends the program. Joining one twice throws, so
    // a test that joins these threads itself must also empty the vector.
    ~Threads() {
        for (std::thread& thread : threads) thread.join();
    }
    BackgroundRunner runner() {
        // The runner holds a pointer to this object, so the object must stay in place for as long
        // as the controller may start jobs.
        return [this](std::function<void()> job) { threads.emplace_back(std::move(job)); };
    }
    std::vector<std::thread> threads;
};

class SimilarPhotos : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp before the controller exists. TearDown still runs then, and
        // resetting an empty unique_ptr does nothing.
        if (!fs::exists(sourcePhoto) || !fs::exists(otherPhoto) || std::system("command -v convert >/dev/null") != 0)
            GTEST_SKIP() << "needs ImageMagick and the desktop backgrounds";
        folder = fs::canonical(scratch.path()).string() + "/photos";
        fs::create_directories(folder);
        ASSERT_TRUE(convert(std::string("'") + sourcePhoto + "' -resize 640x '" + folder + "/garden.jpg'"));
        // Made from garden.jpg rather than from the source, so both files hold the same 640-wide
        // picture and differ by compression.
        ASSERT_TRUE(convert("'" + folder + "/garden.jpg' -quality 55 '" + folder + "/garden again.jpg'"));
        // A different picture that has to stay unpaired: three photos go in and one pair comes
        // out.
        ASSERT_TRUE(convert(std::string("'") + otherPhoto + "' -resize 640x '" + folder + "/elephants.png'"));
        // The chooser answers nullopt, yet chooseFolder() still starts a comparison, because the
        // folder comes from fixtureFolder. The two flags belong to the fixture, so a test can
        // raise them by assignment.
        controller = std::make_unique<SimilarPhotosController>(SimilarPhotosController::Services{
            .cleanup = *cleanup,
            .executor = executor,
            .background = threads.runner(),
            .isScanning = isScanning,
            .duplicateBusy = duplicateBusy,
            .exclusions = [] { return std::vector<std::string>{}; },
            .chooseFolder = [] { return std::nullopt; },
            .confirm =
                [this](std::vector<std::string> names, std::int64_t bytes, std::vector<FileURL>,
                       std::function<void()> onConfirm) {
                    confirmedNames = names;
                    confirmedBytes = bytes;
                    // Kept instead of called, so nothing is deleted until a test calls it. While
                    // it is empty, no request has got through.
                    confirm = std::move(onConfirm);
                },
            .fixtureFolder = FileURL(folder, true),
        });
    }

    void TearDown() override {
        // The controller goes while the services it refers to still exist. The queue is emptied
        // afterwards to run what its ending posted.
        controller.reset();
        executor.runPending();
    }

    // Runs posted work until `done` holds.
    void waitFor(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is tested before the queue is run, so one that already holds returns at
        // once. The deadline keeps a lost job from hanging the test run.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            executor.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // This fails after a timeout. A fatal assertion returns from this helper only, so the
        // calling test carries on.
        ASSERT_TRUE(done());
    }

    void compare() {
        controller->chooseFolder();
        // Both flags are checked before any queued work runs: chooseFolder() has to raise them
        // itself. The lock must be back by the time comparing falls.
        EXPECT_TRUE(controller->comparing.get());
        EXPECT_TRUE(cleanup->busy.get());
        waitFor([this] { return !controller->comparing.get(); });
        EXPECT_FALSE(cleanup->busy.get());
    }

    // Members are destroyed in reverse order: the controller, then the threads, which joins their
    // jobs, and only later the coordinator, lock and executor. Moving threads above executor would
    // let a late job post to a destroyed queue.
    testing::ScratchFolder scratch;
    std::string folder;
    QueuedExecutor executor;
    OperationLock lock{[](std::string_view) {}};
    std::unique_ptr<CleanupCoordinator> cleanup = std::make_unique<CleanupCoordinator>(
        homeDirectory(), ScanHistory::directory().appending("Relocations", true), std::nullopt,
        CleanupCoordinator::Providers{}, lock, executor, [](std::string_view) {});
    Published<bool> isScanning{false};
    Published<bool> duplicateBusy{false};
    Threads threads;
    std::unique_ptr<SimilarPhotosController> controller;
    std::vector<std::string> confirmedNames;
    std::int64_t confirmedBytes = 0;
    std::function<void()> confirm;
};

TEST_F(SimilarPhotos, AReEncodedPhotoPairsWithItsOriginalAndNothingIsTicked) {
    compare();
    ASSERT_TRUE(controller->analysis.get());
    const auto& analysis = *controller->analysis.get();
    ASSERT_EQ(analysis.pairs.size(), 1u);
    const SimilarPhotoPair& pair = analysis.pairs[0];
    // Compared as a set, because the test does not depend on which photo of the pair comes first.
    EXPECT_EQ((std::set<std::string>{pair.first.url.lastPathComponent(), pair.second.url.lastPathComponent()}),
              (std::set<std::string>{"garden.jpg", "garden again.jpg"}));
    EXPECT_TRUE(controller->selected->empty());
    EXPECT_FALSE(controller->canDelete(pair));
    EXPECT_EQ(controller->message.get(),
              "3 photos compared · 0 skipped · 1 suggested pairs. Compare up to 250 photos per scan.");
}

TEST_F(SimilarPhotos, OnePhotoOfAPairIsDeletedWithItsPartnerKept) {
    compare();
    // A copy, because the analysis is dropped once the deletion has finished and the checks below
    // still need the pair.
    const SimilarPhotoPair pair = controller->analysis.get()->pairs.at(0);
    controller->setTicked(pair, pair.first.url.path, true);
    // Ticking the second photo takes the tick off the first, so the pair cannot lose both.
    controller->setTicked(pair, pair.second.url.path, true);
    EXPECT_FALSE(controller->isTicked(pair, pair.first.url.path));
    EXPECT_TRUE(controller->isTicked(pair, pair.second.url.path));
    controller->setTicked(pair, pair.second.url.path, false);
    EXPECT_FALSE(controller->canDelete(pair));
    // With nothing ticked the controller drops the request itself, without relying on a disabled
    // button.
    controller->requestDeletion(pair);
    EXPECT_FALSE(confirm);

    controller->setTicked(pair, pair.second.url.path, true);
    controller->requestDeletion(pair);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirmedNames, std::vector<std::string>{pair.second.url.lastPathComponent()});
    // The size of the ticked photo alone, not of the pair together.
    EXPECT_EQ(confirmedBytes, pair.second.identity.size);
    confirm();
    waitFor([this] { return controller->message.get() == SimilarPhotosController::reviewFinishedMessage; });
    EXPECT_FALSE(fs::exists(pair.second.url.path));
    EXPECT_TRUE(fs::exists(pair.first.url.path));
    // The finished review drops the analysis along with the ticks, so no pair naming a deleted
    // file is left to act on.
    EXPECT_FALSE(controller->analysis.get());
    EXPECT_TRUE(controller->selected->empty());
    ASSERT_TRUE(cleanup->lastOutcome.get());
    EXPECT_EQ(cleanup->lastOutcome.get()->entries.at(0).status, CleanupStatus::deleted);
    EXPECT_EQ(cleanup->lastOutcome.get()->entries.at(0).bytes, pair.second.identity.size);

    controller->startOver();
    EXPECT_FALSE(controller->folder.get());
    EXPECT_EQ(controller->message.get(), SimilarPhotosController::initialMessage);
}

TEST_F(SimilarPhotos, AnEditedPhotoIsRefusedAndTheReviewStillEnds) {
    compare();
    const SimilarPhotoPair pair = controller->analysis.get()->pairs.at(0);
    controller->setTicked(pair, pair.first.url.path, true);
    controller->requestDeletion(pair);
    // The edit falls between request and confirmation. Six more bytes mean the file no longer
    // matches the identity recorded by the comparison. The stream is a temporary, so it is closed
    // and written out before confirm() runs.
    std::ofstream(pair.first.url.path, std::ios::app) << "edited";
    confirm();
    waitFor([this] { return controller->message.get() == SimilarPhotosController::reviewFinishedMessage; });
    EXPECT_TRUE(fs::exists(pair.first.url.path));
    // The finishing message is the same for a refusal; the entry's status tells them apart.
    EXPECT_NE(cleanup->lastOutcome.get()->entries.at(0).status, CleanupStatus::deleted);
}

TEST_F(SimilarPhotos, TheRequestKeepsThePartner) {
    compare();
    const SimilarPhotoPair pair = controller->analysis.get()->pairs.at(0);
    const CleanupRequest request = SimilarPhotosController::request(pair.first, pair.second);
    EXPECT_EQ(request.url, pair.first.url);
    EXPECT_EQ(request.expected, pair.first.identity);
    EXPECT_EQ(request.bytes, pair.first.identity.size);
    // The partner is named with its identity as well as its path, so a different file at that path
    // does not count as the kept photo.
    EXPECT_EQ(request.requiredKeepers, (FilePolicy::Keepers{{pair.second.url.path, pair.second.identity}}));
    EXPECT_EQ(request.reason, SimilarPhotosController::deletionReason);
    EXPECT_FALSE(request.reviewedItem);
}

TEST_F(SimilarPhotos, AStopOrAScanEndsTheComparison) {
    controller->chooseFolder();
    // The queue has not been run since chooseFolder(), so even a very quick worker's result has
    // not been taken up when the stop arrives.
    controller->cancelAnalysis();
    waitFor([this] { return !controller->comparing.get(); });
    EXPECT_EQ(controller->message.get(), SimilarPhotosController::stoppedMessage);
    EXPECT_FALSE(controller->analysis.get());
    EXPECT_FALSE(cleanup->busy.get());

    compare();
    ASSERT_TRUE(controller->analysis.get());
    const std::string summary = controller->message.get();
    controller->setTicked(controller->analysis.get()->pairs.at(0), controller->analysis.get()->pairs[0].first.url.path,
                          true);
    // The assignment takes effect at once, with no queue run in between: analysis and ticks go,
    // while the summary message stays.
    isScanning = true;
    EXPECT_FALSE(controller->analysis.get());
    EXPECT_TRUE(controller->selected->empty());
    EXPECT_EQ(controller->message.get(), summary);
    // No comparison starts while a scan runs.
    controller->chooseFolder();
    EXPECT_FALSE(controller->comparing.get());
}

TEST_F(SimilarPhotos, ReleasedMidComparisonStopsAndWaitsForItAndTheLockComesBack) {
    // Called directly because compare() would wait for the end, and the controller has to go while
    // the comparison is running.
    controller->chooseFolder();
    ASSERT_TRUE(cleanup->busy.get());
    controller.reset();
    // Its worker was joined, so the lock's return is already queued.
    executor.runPending();
    EXPECT_FALSE(cleanup->busy.get());
}

TEST_F(SimilarPhotos, ThumbnailsLoadOffTheMainThreadAndAStoppedLoadAnswersNothing) {
    compare();
    const SimilarPhotoPair pair = controller->analysis.get()->pairs.at(0);
    std::optional<Bitmap> image;
    bool answered = false;
    controller->loadThumbnail(pair.first, [&](std::optional<Bitmap> loaded) {
        image = std::move(loaded);
        answered = true;
    });
    waitFor([&] { return answered; });
    ASSERT_TRUE(image);
    // The photos are 640 wide, so a longer side of at most 512 shows that the picture was scaled
    // down.
    EXPECT_LE(std::max(image->width(), image->height()), 512);

    bool late = false;
    const auto stop = controller->loadThumbnail(pair.second, [&](std::optional<Bitmap>) { late = true; });
    // The stop comes before the queue is run, so a load that has already finished must stay silent
    // too.
    stop->request_stop();
    // Every job has ended and posted what it had.
    for (std::thread& thread : threads.threads) thread.join();
    // Without this, the destructor would join the same threads a second time.
    threads.threads.clear();
    executor.runPending();
    EXPECT_FALSE(late);
}

TEST(SimilarPhotosSummary, NumbersWithoutGroupingAndTheLimit) {
    SimilarPhotoAnalysis analysis;
    // Set by hand, since only the wording is tested: 1250 would show a thousands separator if the
    // text used one.
    analysis.inspected = 1250;
    analysis.skipped = 1;
    analysis.limited = true;
    EXPECT_EQ(SimilarPhotosController::summary(analysis),
              "1250 photos compared · 1 skipped · 0 suggested pairs. Limit reached; choose a smaller folder to review "
              "the rest. Compare up to 250 photos per scan.");
}

}  // namespace
}  // namespace sorvel
