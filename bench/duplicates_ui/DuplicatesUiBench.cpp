// The interface thread's time for the Duplicates screen's results on 20,000 generated groups, offscreen: from the
// analysis publishing its groups to the window painted with the first cards, the longest pause of the event loop
// while the rest of the list is laid out, and a page of scrolling. One line a measurement, with its goal.
#include "SorvelApp/Duplicates/Logic/SimilarPhotosController.h"
#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/DesignSystem/SorvelControlStyle.h"
#include "SorvelApp/Duplicates/DuplicateGroupList.h"
#include "SorvelApp/Duplicates/DuplicateResultsPage.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesScreenController.h"
#include "SorvelApp/Duplicates/DuplicatesView.h"
#include "SorvelApp/Session/Logic/DuplicatesController.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "model/ScanHistory.h"
#include "platform/UserDefaults.h"
#include "platform/UserDirectories.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sorvel;
using Clock = std::chrono::steady_clock;

// Limits in milliseconds that report() compares with the medians; they decide the printed word
// only, not the exit status.
constexpr double openGoal = 100;
constexpr double stallGoal = 50;
constexpr double scrollGoal = 16;

double milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The second round gives work queued by the first its turn, and repaint() paints before returning,
// so a timing that ends after this call includes the painting.
void settle(QWidget* window) {
    for (int round = 0; round < 2; ++round) QCoreApplication::processEvents(QEventLoop::AllEvents);
    window->repaint();
}

// Groups of two to six copies of a photo, a document or a download, with paths as long as real ones.
std::vector<DuplicateGroup> generatedGroups(int count) {
    static const char* const kinds[] = {"jpg", "pdf", "zip", "mp3", "mov", "docx", "dat"};
    std::vector<DuplicateGroup> groups;
    groups.reserve(std::size_t(count));
    for (int index = 0; index < count; ++index) {
        DuplicateGroup group{.id = "group-" + std::to_string(index), .files = {}};
        // Cycles through 2 to 6 copies: index 0 gives 2, index 4 gives 6 and index 5 gives 2
        // again. Over 20,000 groups that averages 4, so the list holds 80,000 files.
        const int copies = 2 + index % 5;
        const std::string name = "IMG_" + std::to_string(10000 + index) + "." + kinds[index % 7];
        for (int copy = 0; copy < copies; ++copy) {
            FileIdentity identity;
            identity.size = 4096 + index * 37;
            // Eight numbers are set aside for each group and at most six are used, so no two files
            // share an inode: group 1 has 8, 9 and 10, and group 2 starts at 16.
            identity.inode = std::uint64_t(index) * 8 + std::uint64_t(copy);
            // Copy 0 lies in the pictures folder and later ones in numbered backup folders, so
            // paths within a group differ while the file name stays the same. Nothing is created
            // on disk for them.
            const std::string folder =
                copy == 0 ? "/home/me/Pictures/Trips/" : "/home/me/Downloads/Old backup " + std::to_string(copy) + "/";
            group.files.emplace_back(FileURL(folder + name), identity);
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// A value equal to its goal still counts as ok. Flushing shows each line at once even when the
// output goes to a pipe.
void report(const char* name, double value, double goal) {
    std::printf("%-34s %8.1f ms  goal <= %.0f ms  %s\n", name, value, goal, value <= goal ? "ok" : "OVER");
    std::fflush(stdout);
}

}  // namespace

// Builds the screen on a real session with a tiny scanned folder, then writes generated groups
// straight into the duplicates controller, so no duplicate search is part of the timings. Each run
// measures opening, layout, one tick and ten pages of scrolling; the medians are reported at the
// end.
int main(int argc, char** argv) {
    // The process number keeps benches running at the same time out of each other's folders.
    const std::string root =
        std::filesystem::temp_directory_path() / ("duplicates-ui-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root + "/tree");
    std::ofstream(root + "/tree/one.txt") << "one";
    // Has to precede QApplication, which picks its platform plugin when constructed; the 1
    // replaces a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    SorvelControlStyle::install();
    int runs = 5;
    // Read only as the first argument. Zero or text that is no number becomes 1, which keeps the
    // sample lists from being empty when their medians are taken.
    if (argc > 2 && std::string_view(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));
    {
        // The objects in this block hold references to ones declared above them, so their order
        // matters: they are destroyed in reverse, and all are gone before the folder is removed.
        UserDefaults defaults("local.sorvel.duplicates-ui-bench", FileURL(root + "/prefs", true));
        SorvelTelemetry telemetry(
            nullptr, nullptr, defaults, [] { return 1.0; }, [](std::string_view) {});
        MainThreadExecutor& executor = QtMainThreadExecutor::shared();
        OperationLock lock{[](std::string_view) {}};
        CleanupCoordinator cleanup(homeDirectory(), ScanHistory::directory().appending("Relocations", true),
                                   std::nullopt, CleanupCoordinator::Providers{}, lock, executor,
                                   [](std::string_view) {});
        ScanNavigation navigation(telemetry);
        SkippedFolders skippedFolders(defaults, executor);
        ScanSession session(ScanSession::Services{.executor = executor,
                                                  .cleanup = cleanup,
                                                  .navigation = navigation,
                                                  .defaults = defaults,
                                                  .skippedFolders = skippedFolders,
                                                  .telemetry = telemetry,
                                                  .scanner = VolumeScanner(2),
                                                  .historyDirectory = std::nullopt});
        DuplicatesController duplicates(DuplicatesController::Services{.executor = executor,
                                                                       .session = session,
                                                                       .cleanup = cleanup,
                                                                       .skippedFolders = skippedFolders,
                                                                       .telemetry = telemetry});
        session.startScan(FileURL(root + "/tree", true));
        // Turns the event loop instead of blocking, because this is the interface thread. Waits
        // until scanning has stopped and a tree is present, for at most 30 seconds.
        for (const auto deadline = Clock::now() + std::chrono::seconds(30);
             (session.isScanning.get() || !session.store.get()) && Clock::now() < deadline;)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        auto controller = std::make_unique<DuplicatesScreenController>(DuplicatesScreenController::Services{
            .session = session,
            .duplicates = duplicates,
            .cleanup = cleanup,
            .telemetry = telemetry,
            .defaults = defaults,
            .chooseFolder = {},
            .confirm = {},
            .reveal = {},
        });
        // The background function drops the work it is given, so no photo comparison handed to it
        // competes with the measurements.
        auto similar = std::make_unique<SimilarPhotosController>(SimilarPhotosController::Services{
            .cleanup = cleanup,
            .executor = executor,
            .background = [](std::function<void()>) {},
            .isScanning = session.isScanning,
            .duplicateBusy = duplicates.duplicateBusy,
            .exclusions = {},
            .chooseFolder = {},
            .confirm = {},
        });
        DuplicatesView view(DuplicatesView::Services{.controller = std::move(controller),
                                                     .similar = std::move(similar),
                                                     .session = session,
                                                     .duplicates = duplicates,
                                                     .cleanup = cleanup});
        view.setWindowWidth(1400);
        view.setActive(true);
        view.resize(1184, 820);
        view.show();
        // Pays for the first showing of the window before any clock starts.
        settle(&view);

        const std::vector<DuplicateGroup> groups = generatedGroups(20000);
        std::vector<double> opens, stalls, scrolls, ticks;
        for (int run = 0; run < runs; ++run) {
            // Returns to an empty, unstarted screen and settles it, so clearing the previous run's
            // cards is not counted in the next opening.
            duplicates.duplicates = std::vector<DuplicateGroup>{};
            duplicates.duplicateAnalysisState = DuplicateAnalysisState::notStarted;
            settle(&view);

            const auto start = Clock::now();
            // The groups are set before the state turns completed, so whatever reacts to the
            // completed state finds the list already filled.
            duplicates.duplicates = groups;
            duplicates.duplicateAnalysisState = DuplicateAnalysisState::completed;
            settle(&view);
            opens.push_back(milliseconds(start));

            // The batches that lay out the rest of the list, each one turn of the event loop.
            DuplicateGroupList* list = view.results()->list();
            double longest = 0;
            const auto layoutEnd = Clock::now() + std::chrono::milliseconds(1500);
            while (Clock::now() < layoutEnd) {
                const auto turn = Clock::now();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                // Keeps the worst single turn, not the sum: turns of 3, 42 and 7 ms leave 42. The
                // loop watches for the full 1.5 seconds even if the layout finishes sooner.
                longest = std::max(longest, milliseconds(turn));
            }
            stalls.push_back(longest);

            // Ticking one copy redraws the bar, the toggle and the cards in view.
            DuplicatesScreenController& screen = view.controller();
            // Index 1 exists because each group has at least two copies. Each run ticks a file of
            // another group: run 2 takes the one in "Old backup 1" of group 2.
            const std::string copy = groups[std::size_t(run)].files[1].url.path;
            const auto tick = Clock::now();
            screen.setCopySelected(copy, true);
            settle(&view);
            ticks.push_back(milliseconds(tick));
            // Unticked outside the timing, so the selection does not grow from run to run.
            screen.setCopySelected(copy, false);

            QScrollBar* bar = list->verticalScrollBar();
            for (int page = 0; page < 10; ++page) {
                const auto scroll = Clock::now();
                // The scroll bar limits the value to its maximum, and the direct viewport repaint
                // puts the drawing of that page inside the sample. Ten pages a run give 50 samples
                // with the default five runs.
                bar->setValue(bar->value() + bar->pageStep());
                list->viewport()->repaint();
                scrolls.push_back(milliseconds(scroll));
            }
        }
        // Sorts its own copy and needs at least one value. An even count takes the upper of the
        // two middle ones: 4, 6, 9 and 20 give 9.
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        report("duplicates_open_20000_groups", median(opens), openGoal);
        // The median of each run's longest turn, so a single run with a long pause does not decide
        // the result.
        report("duplicates_layout_longest_turn", median(stalls), stallGoal);
        report("duplicates_scroll_page", median(scrolls), scrollGoal);
        report("duplicates_tick_copy", median(ticks), scrollGoal);
    }
    std::filesystem::remove_all(root);
    return 0;
}
