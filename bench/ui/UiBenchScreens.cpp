/*
 * Builds the home scan screen and the developer storage screen for a UI bench, with generated scan
 * results in place of a disk walk. An Engine holds the state both screens draw on: a scratch
 * folder, preferences and one cleanup coordinator. The two generator functions make results whose
 * paths, names and sizes depend only on their arguments, so runs are comparable. A screen takes
 * such a result, wraps it in a scan operation and wires the real controllers and view around it.
 * Create the Engine first and destroy it after the screens built from it.
 */
#include "bench/ui/UiBenchScreens.h"

#include "SorvelApp/Home/Logic/Scan/HomeScanClock.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/SharedTelemetry.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Telemetry/RunningAppIdentity.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

#include <array>
#include <filesystem>

namespace sorvel::ui_bench {

// The path parameter is moved into folder, so later initialisers must read folder instead. Members
// initialise in the order the class declares them, which means folder has to be declared ahead of
// defaults and cleanup.
Engine::Engine(std::string folderPath)
    : folder(std::move(folderPath)),
      defaults("local.sorvel.ui-bench", FileURL(folder + "/Preferences", true)),
      cleanup(std::make_unique<CleanupCoordinator>(
          FileURL(folder + "/home", true), FileURL(folder + "/Relocations", true), std::nullopt,
          CleanupCoordinator::Providers{}, lock, QtMainThreadExecutor::shared(), [](std::string_view) {})) {}

Engine::~Engine() {
    // The coordinator goes first, so it no longer exists when the home and Relocations folders it
    // was given are deleted.
    cleanup.reset();
    std::error_code ignored;
    // Deletes the whole tree, so the Engine must be given a scratch folder. The error_code
    // overload keeps a filesystem error from throwing out of the destructor.
    std::filesystem::remove_all(folder, ignored);
}

JunkScanResult generatedHomeResult(const std::string& home, int count, int coveragePlaces) {
    constexpr std::array categories{JunkCategory::applications, JunkCategory::browser, JunkCategory::user,
                                    JunkCategory::developer};
    JunkScanResult result;
    for (int i = 0; i < count; ++i) {
        JunkCandidate made;
        // Categories repeat every four candidates: i = 5 gives 5 % 4 = 1, the browser category.
        const JunkCategory category = categories[static_cast<std::size_t>(i) % categories.size()];
        made.url = FileURL(home + "/.cache/app-" + std::to_string(i) + "/Cache", true);
        // Sizes fall by 10,000 per candidate, so the list is already ordered largest first: i =
        // 100 gives 49,000,000. They stay positive for counts up to 5,000.
        made.bytes = 50'000'000 - static_cast<std::int64_t>(i) * 10'000;
        made.category = category;
        made.owner = "App " + std::to_string(i);
        made.evidence = "Cache folder";
        made.canReview = true;
        made.recognizedJunk = true;
        // Built from the url, category and owner set above, so the target describes the same
        // folder as its candidate.
        made.recheckTarget = JunkScanTarget(made.url, category, made.owner, {}, {}, "Cache folder", std::nullopt, true);
        result.candidates.push_back(std::move(made));
    }
    for (int i = 0; i < coveragePlaces; ++i) {
        // Every third place is partial, starting with the first: seven places give partial at 0, 3
        // and 6.
        const auto state = i % 3 == 0 ? CoverageState::partial : CoverageState::measured;
        result.coverage.emplace_back(FileURL(home + "/place-" + std::to_string(i), true), state,
                                     "Some items could not be read.");
    }
    result.scannedLocations = count;
    result.date = std::chrono::system_clock::now();
    // The total must hold a value before the loop adds through it. Three candidates give
    // 149,970,000, and none gives a measured zero.
    result.measuredBytes = 0;
    for (const auto& candidate : result.candidates) *result.measuredBytes += candidate.bytes;
    return result;
}

DeveloperScanResult generatedDeveloperResult(const std::string& home, int count, int perProject) {
    constexpr std::array tools{DeveloperTool::node, DeveloperTool::rust, DeveloperTool::python};
    constexpr std::array kinds{DeveloperStorageKind::dependencies, DeveloperStorageKind::buildOutput,
                               DeveloperStorageKind::rebuilds};
    DeveloperScanResult result;
    for (int i = 0; i < count; ++i) {
        // Findings are grouped in consecutive runs, so perProject must not be zero. With count 10
        // and perProject 4, projects 0 and 1 get four findings each and project 2 gets two.
        const int projectIndex = i / perProject;
        const std::string projectPath = home + "/code/project-" + std::to_string(projectIndex);
        if (i % perProject == 0) {
            DeveloperProject project;
            project.url = FileURL(projectPath, true);
            project.name = project.url.lastPathComponent();
            result.projects.push_back(project);
        }
        DeveloperFinding finding;
        finding.url = FileURL(projectPath + "/build-" + std::to_string(i), true);
        finding.tool = tools[static_cast<std::size_t>(i) % tools.size()];
        // Both arrays have three entries and share the index, so each tool always comes with the
        // same kind, such as rust with buildOutput.
        finding.kind = kinds[static_cast<std::size_t>(i) % kinds.size()];
        // The same path string the project's url is made from, which ties the finding to its
        // project.
        finding.projectID = projectPath;
        finding.name = finding.url.lastPathComponent();
        finding.title = "Build folder " + std::to_string(i);
        finding.consequence = "Rebuilt on the next build.";
        // Scatters sizes so findings don't arrive sorted: i = 1 gives 2,081,000,000 and i = 2
        // gives 2,162,000,000. The pattern repeats after 1,000 findings.
        finding.bytes = 3'000'000'000 - static_cast<std::int64_t>((i * 7919) % 1000) * 1'000'000;
        JunkCandidate part;
        part.url = finding.url;
        part.bytes = finding.bytes;
        part.canReview = true;
        // A single part carries the full size, so the parts add up to the finding's bytes.
        finding.parts = {part};
        finding.readiness = DeveloperFinding::Readiness::ready();
        result.findings.push_back(std::move(finding));
    }
    // Derived from the findings, so it has to follow the loop.
    result.toolsFound = result.toolsWithFindings();
    return result;
}

HomeScreen::HomeScreen(Engine& engine, const std::string& home, std::optional<JunkScanResult> result) {
    HomeScanOperations operations = HomeScanOperations::system();
    // Without a result the system operations stay in place and a scan does real work. The lambda
    // keeps its own copy, so it outlives this constructor and gives every rescan the same answer.
    if (result) {
        operations.junkScan = [result](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
            return *result;
        };
        operations.inventory = [](const std::vector<FileURL>&, const std::vector<std::string>&, std::stop_token) {
            return ApplicationInventoryResult{};
        };
    }
    controller = std::make_unique<HomeJunkScanController>(HomeJunkScanController::Services{
        .executor = QtMainThreadExecutor::shared(),
        .clock = QtHomeScanClock::shared(),
        .cleanup = *engine.cleanup,
        .skippedFolders = engine.skippedFolders,
        .home = FileURL(home, true),
        .operations = std::move(operations),
    });
    quit = std::make_unique<HomeQuitController>(
        HomeQuitController::Services{.scan = *controller, .cleanup = *engine.cleanup});
    run = std::make_unique<HomeCleanupRun>(
        HomeCleanupRun::Services{.scan = *controller, .quit = *quit, .cleanup = *engine.cleanup});
    view = std::make_unique<HomeJunkScanView>(HomeJunkScanView::Services{
        .screen = std::make_unique<HomeScreenController>(HomeScreenController::Services{
            .scan = *controller,
            .quit = *quit,
            .run = *run,
            .cleanup = *engine.cleanup,
            .telemetry = sharedTelemetry(),
            .identity = runningAppIdentity,
        }),
        .controller = *controller,
        .quit = *quit,
        .run = *run,
        .cleanup = *engine.cleanup,
        .notifications = engine.notifications,
        .telemetry = sharedTelemetry(),
        .openFullDiskAccess = [] {},
        .presentSheet =
            [this](QWidget* content, std::function<void()>) {
                // Remembered so the destructor can delete it. The lambda captures this, so the
                // screen must stay at one address while the view lives.
                sheet = content;
                content->resize(content->sizeHint());
                content->show();
            },
    });
    view->resize(1100, 800);
    view->setActive(true);
    view->show();
}

HomeScreen::~HomeScreen() {
    // Deleted ahead of the view: a Qt child destroyed first leaves its parent's list, while the
    // other order could delete it twice.
    delete sheet;
    // The rest goes in reverse order of construction, since each object was built from the ones
    // released after it.
    view.reset();
    run.reset();
    quit.reset();
    controller.reset();
}

// Blocks until the generated scan has been delivered, so the caller gets a populated screen. It
// must run on the thread whose event loop serves the controller.
DeveloperScreen::DeveloperScreen(Engine& engine, const std::string& home, DeveloperScanResult result) {
    controller = DeveloperCleanerController::make(DeveloperCleanerController::Services{
        .cleanup = *engine.cleanup,
        .defaults = engine.defaults,
        .skippedFolders = engine.skippedFolders,
        .executor = QtMainThreadExecutor::shared(),
        .telemetry = &sharedTelemetry(),
        .home = FileURL(home, true),
        .scanOperation = [result](const FileURL&, const std::vector<FileURL>&, const std::vector<std::string>&,
                                  const std::set<std::string>&, const DeveloperScan::Progress&,
                                  std::stop_token) { return result; },
        .recheckOperation = {},
        .runningBundleIDs = [] { return std::set<std::string>{}; },
        .processes = [] { return RunningProcessSnapshot{}; },
    });
    // The confirm handler ignores the action it receives, so nothing that waits for confirmation
    // proceeds.
    view = std::make_unique<DeveloperStorageView>(DeveloperStorageView::Services{
        .controller = controller,
        .telemetry = sharedTelemetry(),
        .confirm = [](const QString&, const QString&, const QString&, std::function<void()>) {},
    });
    view->resize(1100, 800);
    view->show();
    controller->startScan();
    // The scan answers from the controller's worker through the event loop.
    while (controller->scanning.get()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // One more pass handles events still queued when scanning turned false, before the constructor
    // returns.
    QCoreApplication::processEvents();
}

DeveloperScreen::~DeveloperScreen() {
    // The view was given the controller, so it is destroyed before this reference is dropped.
    view.reset();
    controller.reset();
}

}  // namespace sorvel::ui_bench
