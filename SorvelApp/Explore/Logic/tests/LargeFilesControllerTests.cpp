/*
 * Drives a LargeFilesController through filtering, selection, overlapping requests and CSV export,
 * against a small in-memory scan tree. Nothing runs in the background: computations the controller
 * asks for pile up in a vector, and their results wait in a queued executor, so a test decides
 * when each step happens. A typical test builds the tree, calls load, looks at the loading state,
 * then calls settle to run the jobs and deliver the list. Filter settings live in a scratch
 * UserDefaults and the clock is fixed, so results depend neither on the machine nor on the day.
 */
#include "SorvelApp/Explore/Logic/LargeFilesController.h"
#include "SorvelApp/Explore/Logic/tests/PanelTestTree.h"
#include "platform/MainThreadExecutor.h"
#include "platform/SharedFormatters.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace sorvel;
using sorvel::test::PanelTree;
using namespace std::chrono;

namespace {

// Declared in here, where they hide std::chrono::day instead of clashing with it.
using sorvel::test::day;
using sorvel::test::nowSeconds;

const FileURL home("/home/tester", true);

// Member order matters: folder_ refers to the path held by scratch_, so scratch_ has to be
// declared first, and the controller comes last because it is built from the members above it.
class LargeFilesControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults_ = std::make_unique<UserDefaults>("local.sorvel.test", FileURL(folder_, true));
        // The job callback merely stores the work, which keeps the controller in its loading state
        // until a test runs jobs_ itself. The hook pins the current time to nowSeconds, the same
        // instant sampleTree dates its files from.
        controller_ = std::make_unique<LargeFilesController>(
            *defaults_, nullptr, main_, [this](std::function<void()> job) { jobs_.push_back(std::move(job)); },
            LargeFilesController::Hooks{[] { return system_clock::time_point(seconds(nowSeconds)); }});
        changesObservation_ = controller_->revision.observeChanges([this](std::uint64_t) { ++changes_; });
    }
    // Ends the controller while the defaults, the executor and the fixture captured by its
    // callback still exist.
    void TearDown() override { controller_.reset(); }
    // Runs every job asked for so far and delivers the results.
    void settle() {
        // The jobs are taken out first, so a job that asks for another one appends to a fresh
        // jobs_ rather than to the vector being walked. Such a follow-up job waits for the next
        // settle.
        auto jobs = std::move(jobs_);
        jobs_.clear();
        for (auto& job : jobs) job();
        main_.runPending();
    }
    // Builds the request from the filters stored at this moment, so setters have to be called
    // before it. The list is not ready on return; settle has to follow.
    void load(const std::shared_ptr<NodeStore>& store) {
        controller_->load(controller_->request(store, store->root(), SizeMode::logical), store, home);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& file : controller_->files()) out.push_back(file.name());
        return out;
    }

    sorvel::testing::ScratchFolder scratch_;
    const std::string& folder_ = scratch_.path();
    QueuedExecutor main_;
    std::vector<std::function<void()>> jobs_;
    int changes_ = 0;
    Subscription changesObservation_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<LargeFilesController> controller_;
};

std::shared_ptr<NodeStore> sampleTree(PanelTree& tree) {
    tree.file("movie.mov", 2'000'000'000, 2'000'000'000, nowSeconds - 10 * day);
    tree.file("backup.zip", 150'000'000, 150'000'000, nowSeconds - 400 * day);
    tree.file("Setup.DMG", 120'000'000, 120'000'000, nowSeconds - 800 * day);
    tree.file("small.txt", 99'999'999, 99'999'999, nowSeconds - 800 * day);
    tree.file("say \"hi\".bin", 100'000'000, 100'000'000, nowSeconds - 200 * day);
    return tree.finish();
}

TEST_F(LargeFilesControllerTest, StoredFiltersDecideTheList) {
    PanelTree tree;
    auto store = sampleTree(tree);
    EXPECT_EQ(controller_->minimum(), 100'000'000);
    EXPECT_EQ(controller_->age(), 0);
    EXPECT_FALSE(controller_->installersOnly());

    struct Case {
        std::int64_t minimum;
        std::int64_t age;
        bool installers;
        std::vector<std::string> names;
    };
    // Expected names run from largest to smallest. With an age of 182 days, movie.mov (10 days)
    // drops out and the files of 200, 400 and 800 days stay; with 730 just Setup.DMG is left. In
    // the last row small.txt passes the lower minimum but is no archive or installer. Keep that
    // row last, since the checks after the loop read its settings and its list.
    const Case cases[] = {
        {100'000'000, 0, false, {"movie.mov", "backup.zip", "Setup.DMG", "say \"hi\".bin"}},
        {1'000'000'000, 0, false, {"movie.mov"}},
        {100'000'000, 182, false, {"backup.zip", "Setup.DMG", "say \"hi\".bin"}},
        {100'000'000, 730, false, {"Setup.DMG"}},
        {100'000'000, -5, false, {"movie.mov", "backup.zip", "Setup.DMG", "say \"hi\".bin"}},  // any time
        {50'000'000, 0, true, {"backup.zip", "Setup.DMG"}},
    };
    for (const auto& c : cases) {
        controller_->setMinimum(c.minimum);
        controller_->setAge(c.age);
        controller_->setInstallersOnly(c.installers);
        load(store);
        // Each row changes a filter, so each load is a new request and a job is waiting here. A
        // row equal to the one before it would start nothing and fail this check.
        EXPECT_TRUE(controller_->isLoading());
        settle();
        EXPECT_FALSE(controller_->isLoading());
        EXPECT_EQ(names(), c.names) << c.minimum << " " << c.age << " " << c.installers;
    }
    EXPECT_EQ(defaults_->integerForKey("largeFilesMinimum"), 50'000'000);
    EXPECT_EQ(defaults_->integerForKey("largeFilesAge"), 0);
    EXPECT_TRUE(defaults_->boolForKey("largeFilesInstallers"));
    EXPECT_EQ(LargeFilesController::badge(controller_->files()[0]), "Archive");
    EXPECT_EQ(LargeFilesController::badge(controller_->files()[1]), "Installer");

    controller_->setInstallersOnly(false);
    load(store);
    settle();
    // With the installer filter off, movie.mov is the largest file and heads the list; it is
    // neither archive nor installer, hence no badge.
    EXPECT_EQ(LargeFilesController::badge(controller_->files()[0]), std::nullopt);
}

TEST_F(LargeFilesControllerTest, SelectionSummaryAndDeletionTexts) {
    PanelTree tree;
    auto store = sampleTree(tree);
    load(store);
    settle();
    EXPECT_EQ(controller_->deleteTitle(), "Delete permanently…");
    // Nothing is ticked yet, which alone rules out deletion. Further down, with two files ticked,
    // either argument being true rules it out as well.
    EXPECT_FALSE(controller_->canDelete(false, false));

    controller_->toggleSelection(tree.id("backup.zip"));
    controller_->toggleSelection(tree.id("Setup.DMG"));
    // The total is 150'000'000 + 120'000'000. The list has four entries because small.txt is under
    // the default minimum.
    EXPECT_EQ(controller_->summaryText(), "2 of 4 selected · " + sharedByteCountFormatter().string(270'000'000));
    EXPECT_EQ(controller_->deleteTitle(), "Delete 2 permanently…");
    EXPECT_TRUE(controller_->canDelete(false, false));
    EXPECT_FALSE(controller_->canDelete(true, false));
    EXPECT_FALSE(controller_->canDelete(false, true));

    const auto chosen = controller_->selectedCandidates();
    EXPECT_EQ(LargeFilesController::dialogTitle(chosen), "Permanently delete 2 files?");
    EXPECT_EQ(LargeFilesController::dialogTitle({chosen[0]}), "Permanently delete 1 file?");
    EXPECT_EQ(LargeFilesController::dialogSummary(chosen),
              "2 selected · " + sharedByteCountFormatter().string(270'000'000));
    const auto requests = LargeFilesController::cleanupRequests(chosen);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url.path, "/scan/root/backup.zip");
    // The request carries the identity recorded in the scan tree, not just the path, so the file
    // found at deletion time can be compared with the one that was listed.
    EXPECT_EQ(requests[0].expected, *store->identity(tree.id("backup.zip")));
    EXPECT_EQ(requests[0].reason, "Explicitly selected in Large & old files.");
    EXPECT_EQ(requests[0].bytes, 150'000'000);  // as listed, so the freed space is reported

    // A ticked file missing from the next list leaves the selection; one still listed stays ticked.
    controller_->setAge(730);
    load(store);
    settle();
    // backup.zip is 400 days old and falls out of the 730-day list, taking its tick with it;
    // Setup.DMG at 800 days remains.
    EXPECT_EQ(controller_->selected(), (std::set<NodeID>{tree.id("Setup.DMG")}));
    EXPECT_EQ(controller_->deleteTitle(), "Delete 1 permanently…");

    // The end of a scan leaves the ticks alone; the start of one clears them.
    controller_->scanningChanged(false);
    EXPECT_FALSE(controller_->selected().empty());
    controller_->scanningChanged(true);
    EXPECT_TRUE(controller_->selected().empty());
}

TEST_F(LargeFilesControllerTest, OnlyTheLatestRequestsListLandsAndOldListsStayMeanwhile) {
    PanelTree tree;
    auto store = sampleTree(tree);
    EXPECT_EQ(controller_->contentState(), LargeFilesController::ContentState::empty);
    load(store);
    EXPECT_EQ(controller_->contentState(), LargeFilesController::ContentState::loading);
    settle();
    EXPECT_EQ(controller_->contentState(), LargeFilesController::ContentState::list);

    controller_->setMinimum(1'000'000'000);
    load(store);
    controller_->setMinimum(500'000'000);
    load(store);
    load(store);  // an unchanged request does not start again
    // Three loads leave two jobs, one for each distinct minimum.
    ASSERT_EQ(jobs_.size(), 2u);
    // The previous list stays on screen while the new one is computed.
    EXPECT_EQ(controller_->contentState(), LargeFilesController::ContentState::list);
    EXPECT_EQ(names().size(), 4u);
    // The newer request's job runs first and the older one finishes after it, the order in which
    // an outdated list could replace a current one.
    jobs_[1]();
    jobs_[0]();
    jobs_.clear();
    main_.runPending();
    EXPECT_EQ(names(), (std::vector<std::string>{"movie.mov"}));
    EXPECT_FALSE(controller_->isLoading());

    // No tree: the list empties and nothing is computed.
    controller_->load(controller_->request(nullptr, 0, SizeMode::logical), nullptr, home);
    EXPECT_TRUE(controller_->files().empty());
    EXPECT_TRUE(jobs_.empty());
    EXPECT_EQ(controller_->contentState(), LargeFilesController::ContentState::empty);
}

TEST_F(LargeFilesControllerTest, ExportWritesTheWholeListForTheUserOnly) {
    PanelTree tree;
    auto store = sampleTree(tree);
    load(store);
    settle();
    controller_->toggleSelection(tree.id("movie.mov"));  // ticks do not narrow the export

    const std::string path = folder_ + "/Large files.csv";
    ASSERT_TRUE(controller_->exportList(FileURL(path)));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string csv = text.str();
    // Finding the prefix at position 0 amounts to a starts-with check. It stops after the byte
    // count because the date text follows.
    EXPECT_EQ(csv.rfind("Name,Bytes,Last modified,Path\n\"movie.mov\",2000000000,", 0), 0u) << csv;
    // A quote inside a CSV field is written twice, so say "hi".bin becomes "say ""hi"".bin" with
    // its outer quotes.
    EXPECT_NE(csv.find("\"say \"\"hi\"\".bin\",100000000,"), std::string::npos) << csv;
    // One header line plus four listed files, each ended by a newline.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The parent folder does not exist, so writing fails. The message is compared by its fixed
    // beginning, as the reason after it varies.
    EXPECT_FALSE(controller_->exportList(FileURL(folder_ + "/missing/Large files.csv")));
    ASSERT_TRUE(controller_->failure());
    EXPECT_EQ(controller_->failure()->rfind("The list couldn’t be saved: ", 0), 0u);
    EXPECT_EQ(controller_->contentState(), LargeFilesController::ContentState::failure);
    // The next computation clears it.
    controller_->load(controller_->request(store, store->root(), SizeMode::physical), store, home);
    // Asking for physical sizes makes this a new request; the logical one is already loaded and
    // would start nothing. The failure goes as soon as load is called, before the job runs.
    EXPECT_FALSE(controller_->failure());
}

}  // namespace
