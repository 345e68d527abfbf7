// The interface thread's time for what a person does on the real screens, offscreen, on generated results: ticking
// a row of a review list of 2,000 locations, opening a review list of 70,000 locations and ticking a row in it, opening the coverage sheet with 100 places, re-sorting a Developer
// list of 500 findings, switching sections in the application's window, the longest stall of the interface thread
// while a Home scan of a fixture home of 200,000 files runs, and again with 70,000 more locations in that home (its
// result drawn included), "Scan again" over that result (and the longest stall until its result is drawn), and
// deleting it (the longest stall from the click to the outcome shown, and the memory the process keeps before and
// after); Move to SSD shown with a move record of 20,000 files while 20 mount-table changes arrive, and a move's
// progress reports while the Applications screen shows a large leftovers list. An interaction's time runs from the input to the event loop's one paint of what changed, with everything
// the input left for it done; a grab afterwards, not timed, checks that the screen then shows the whole page. One
// line a measurement, with its goal.
#include "SorvelApp/DesignSystem/SorvelControlStyle.h"
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Frame/SorvelShell.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Review/CleanupReviewView.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Uninstall/AppLeftoversView.h"
#include "SorvelApp/Relocation/Logic/RelocationSteps.h"
#include "SorvelScanner/Applications/tests/ApplicationsFixture.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "platform/UserDefaults.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelScanner/JunkScan/tests/FixtureHome.h"
#include "bench/ui/UiBenchScreens.h"
#include "platform/HeapGrowth.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace sorvel;
using Clock = std::chrono::steady_clock;

constexpr double interactionGoal = 16;
constexpr double stallGoal = 50;
constexpr int leftoverCount = 3000;

// Runs what the last input left for the event loop: deferred deletions, layout, and the one paint of the changed
// area the event loop does, as it does after a real input.
void drain() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A clean start for the next measurement: everything drained and the whole window painted.
void settle(QWidget* window) {
    drain();
    window->repaint();
}

// Whether the screen shows what the window would paint now: the timed span left nothing unpainted.
bool paintedOnScreen(QWidget* window) {
    QScreen* screen = window->screen();
    if (screen == nullptr) return false;
    const QImage shown = screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown.size() == fresh.size() && shown == fresh;
}

// The interface thread's own processor time: on a shared machine the time it waited for a core shows apart.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// How long the interface thread stood ready while another thread had its core (the kernel's run delay), in ms.
double waitedForCoreMilliseconds() {
    std::ifstream stat("/proc/thread-self/schedstat");
    double running = 0;
    double waiting = 0;
    if (!(stat >> running >> waiting)) return 0;
    return waiting / 1e6;
}

// The process's resident memory, in MB.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    }
    return 0;
}

struct Sample {
    double wall = 0;
    double processor = 0;
    double waited = 0;
};

Sample timed(QWidget* window, const std::function<void()>& action) {
    settle(window);
    const auto start = Clock::now();
    const double startProcessor = threadMilliseconds();
    const double startWaited = waitedForCoreMilliseconds();
    action();
    drain();
    return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
            threadMilliseconds() - startProcessor, waitedForCoreMilliseconds() - startWaited};
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Figures {
    std::vector<double> samples;
    std::vector<double> processor;
    std::vector<double> waited;
    void add(Sample sample) {
        samples.push_back(sample.wall);
        processor.push_back(sample.processor);
        waited.push_back(sample.waited);
    }
    double median() const { return medianOf(samples); }
    double worst() const { return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end()); }
};

void report(const char* name, const Figures& figures, double goal) {
    const double median = figures.median();
    std::printf("%-34s median %8.1f ms  worst %8.1f ms  goal <= %.0f ms  %s  (thread's processor time: median %.1f ms, "
                "worst %.1f ms; waited for a core: median %.1f ms)\n",
                name, median, figures.worst(), goal, median <= goal ? "ok" : "OVER", medianOf(figures.processor),
                figures.processor.empty() ? 0 : *std::max_element(figures.processor.begin(), figures.processor.end()),
                medianOf(figures.waited));
    std::fflush(stdout);
}

// Drives the event loop until `done`, or `seconds` pass.
bool runUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

template <class T>
T* findIn(QWidget* root, const std::function<bool(T*)>& matches = {}) {
    for (T* found : root->findChildren<T*>()) {
        if (found->isVisibleTo(root) && (!matches || matches(found))) return found;
    }
    return nullptr;
}

// The review list of `count` generated locations: opening it from the result (with `timeOpen`), then ticking a row.
void reviewList(ui_bench::Engine& engine, int count, int runs, bool timeOpen) {
    const std::string home = engine.folder + "/home";
    const std::string size = count >= 10'000 ? std::to_string(count / 1000) + "k" : std::to_string(count);
    ui_bench::HomeScreen screen(engine, home, ui_bench::generatedHomeResult(home, count, 0));
    screen.controller->startScan();
    runUntil([&] { return screen.controller->result.get().has_value() && !screen.controller->scanning.get(); }, 60);
    settle(screen.view.get());
    if (timeOpen) {
        // "Review details" from the result, and back to the result before the next run.
        Figures opening;
        for (int run = 0; run < runs; ++run) {
            opening.add(timed(screen.view.get(), [&] { screen.view->screenController().reviewSelection(); }));
            if (run + 1 < runs) screen.view->screenController().setChoosingFiles(false);
        }
        report(("review_list_open_" + size).c_str(), opening, interactionGoal);
    } else {
        screen.view->screenController().reviewSelection();
    }
    settle(screen.view.get());
    CleanupReviewView* review = screen.view->reviewList();
    const std::string tick = "review_list_tick_" + size;
    if (review == nullptr) {
        std::printf("%s: no review list\n", tick.c_str());
        return;
    }
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        auto* box = findIn<SorvelCheckBoxToggle>(review);
        if (box == nullptr) {
            std::printf("%s: no row check box\n", tick.c_str());
            return;
        }
        figures.add(timed(screen.view.get(), [box] { box->click(); }));
    }
    report(tick.c_str(), figures, interactionGoal);
}

void coverageSheet(ui_bench::Engine& engine, int runs) {
    const std::string home = engine.folder + "/home";
    ui_bench::HomeScreen screen(engine, home, ui_bench::generatedHomeResult(home, 40, 100));
    screen.controller->startScan();
    runUntil([&] { return screen.controller->result.get().has_value() && !screen.controller->scanning.get(); }, 60);
    settle(screen.view.get());
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        figures.add(timed(screen.view.get(), [&] {
            screen.view->openCoverage();
            if (screen.sheet) screen.sheet->repaint();
        }));
        screen.view->closeCoverage();
        delete screen.sheet;
        screen.sheet = nullptr;
        settle(screen.view.get());
    }
    report("coverage_sheet_open_100", figures, interactionGoal);
}

void developerResort(ui_bench::Engine& engine, int runs) {
    const std::string home = engine.folder + "/home";
    ui_bench::DeveloperScreen screen(engine, home, ui_bench::generatedDeveloperResult(home, 500, 50));
    DeveloperStorageView& view = *screen.view;
    view.setTab(DeveloperScreenRules::Tab::projects);
    // Every project open, so all 500 findings are rows of the list.
    if (const auto& result = screen.controller->result.get()) {
        for (const auto& project : result->projects) {
            if (!view.expanded().contains(project.url.path)) view.toggleExpanded(project.url.path);
        }
    }
    settle(&view);
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        const auto order =
            run % 2 == 0 ? DeveloperScreenRules::ProjectOrder::name : DeveloperScreenRules::ProjectOrder::size;
        figures.add(timed(&view, [&] { view.setOrder(order); }));
    }
    report("developer_resort_500", figures, interactionGoal);
}

struct ScanStall {
    double longest = 0;
    double longestProcessor = 0;  // the interface thread's processor time within the longest stall
    double mostProcessor = 0;  // the most processor time between two turns: the stall on a machine of its own
    double endedAt = 0;  // the monotonic clock's seconds at the end of the longest stall, for `perf report --time`
    double seconds = 0;
    bool finished = false;
    // Every turn over the goal: its end in seconds from the start, its length, the thread's processor time in it and
    // how long it stood ready for a core; the rest of the turn it was blocked.
    struct Turn {
        double at = 0;
        double milliseconds = 0;
        double processor = 0;
        double waited = 0;
    };
    std::vector<Turn> over;
    double startedAt = 0;  // the monotonic clock's seconds at the start
};

// The longest the interface thread went without turning its event loop, from `start` until `done` and what it drew
// then: a timer that fires every millisecond notes the largest gap between two of its firings.
ScanStall stallUntil(const std::function<void()>& start, const std::function<bool()>& done) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 longestEnd = 0;
    double lastProcessor = threadMilliseconds();
    double lastWaited = waitedForCoreMilliseconds();
    double longestProcessor = 0;
    double mostProcessor = 0;
    std::vector<ScanStall::Turn> over;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double processor = threadMilliseconds();
        const double waited = waitedForCoreMilliseconds();
        if (now - last > longest) {
            longest = now - last;
            longestEnd = now;
            longestProcessor = processor - lastProcessor;
        }
        mostProcessor = std::max(mostProcessor, processor - lastProcessor);
        if (static_cast<double>(now - last) / 1e6 > stallGoal)
            over.push_back({static_cast<double>(now) / 1e9, static_cast<double>(now - last) / 1e6,
                            processor - lastProcessor, waited - lastWaited});
        last = now;
        lastProcessor = processor;
        lastWaited = waited;
    });
    clock.start();
    beat.start();
    const auto started = Clock::now();
    start();
    ScanStall stall;
    stall.finished = runUntil(done, 600);
    // The page drawn after the end belongs to the work too.
    runUntil([&] { return false; }, 0.5);
    beat.stop();
    stall.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    stall.longest = static_cast<double>(longest) / 1e6;
    stall.longestProcessor = longestProcessor;
    stall.mostProcessor = mostProcessor;
    stall.over = std::move(over);
    stall.startedAt = static_cast<double>(clock.msecsSinceReference()) / 1e3;
    stall.endedAt = static_cast<double>(clock.msecsSinceReference()) / 1e3 + static_cast<double>(longestEnd) / 1e9;
    return stall;
}

// The same from the start of a Home scan until it ended and its result was drawn.
ScanStall scanStall(HomeJunkScanController& home, const std::function<void()>& start) {
    return stallUntil(start, [&] { return !home.scanning.get() && !home.hasTask(); });
}

void reportStall(const char* name, const ScanStall& stall) {
    std::printf(
        "%-34s longest %7.1f ms  scan %.1f s%s  goal <= %.0f ms  %s  (ended at %.3f s of the monotonic clock; the "
        "thread's processor time in it %.1f ms, at most %.1f ms between two turns)\n",
        name, stall.longest, stall.seconds, stall.finished ? "" : " (did not finish)", stallGoal,
        stall.longest <= stallGoal ? "ok" : "OVER", stall.endedAt, stall.longestProcessor, stall.mostProcessor);
    for (const ScanStall::Turn& turn : stall.over)
        std::printf("  a turn over the goal at %.3f s: %.1f ms (processor %.1f ms, waited for a core %.1f ms; ended at "
                    "%.3f s of the monotonic clock)\n",
                    turn.at, turn.milliseconds, turn.processor, turn.waited, stall.startedAt + turn.at);
    std::fflush(stdout);
}

// `count` folders of three small files each under the home's caches folder, each a location of its own.
void addCacheLocations(const std::string& home, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string folder = home + "/Library/Caches/local.bench.cache-" + std::to_string(i);
        std::filesystem::create_directories(folder);
        for (int file = 0; file < 3; ++file)
            sorvel::testing::writeFile(folder + "/f" + std::to_string(file), static_cast<size_t>(300 + file * 700));
    }
}

// A move record of `files` files that ended on a drive not connected now, as a move of an app of that many files
// writes it: both inventories, every entry with its times and a digest.
void writeLargeMoveRecord(const std::string& home, int files) {
    RelocationJournal journal;
    journal.id = Uuid::random();
    journal.name = "Large App";
    journal.kind = RelocationKind::folder;
    journal.source = FileURL(home + "/Large App", true);
    journal.destination = FileURL("/media/bench-drive-not-connected/Sorvel/Large App", true);
    journal.backup = FileURL(home + "/Large App (backup)", true);
    journal.destinationVolume = "bench-drive-not-connected";
    journal.destinationVolumeName = "Bench Drive";
    journal.phase = RelocationPhase::active;
    journal.createdAt = std::chrono::system_clock::now();
    RelocationInventory inventory;
    for (int i = 0; i < files; ++i) {
        RelocationEntry entry;
        entry.size = 1000 + i;
        entry.permissions = 0644;
        entry.inode = 100000 + static_cast<std::uint64_t>(i);
        entry.modifiedSeconds = 1700000000 + i;
        entry.modifiedNanoseconds = 123456789;
        entry.statusChanged = std::int64_t{1700000000123456789} + i;
        entry.contentDigest = std::string(64, 'a' + static_cast<char>(i % 6));
        inventory["Contents/Resources/folder-" + std::to_string(i / 100) + "/file-" + std::to_string(i)] = entry;
    }
    journal.sourceInventory = inventory;
    journal.destinationInventory = std::move(inventory);
    Relocation::save(journal, Relocation::journalsDirectory());
    std::error_code ignored;
    std::printf("  move record of %d files: %.2f MB\n", files,
                static_cast<double>(std::filesystem::file_size(
                    Relocation::journalsDirectory().appending(journal.id.uuidString() + ".json").path, ignored)) /
                    1e6);
}

// `count` leftovers of removed apps in the home's Library, each its own group, unused for a month.
void addLeftovers(const std::string& home, int count) {
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < count; ++i) {
        const std::string folder = home + "/Library/Application Support/org.bench.gone" + std::to_string(i) + ".app";
        std::filesystem::create_directories(folder);
        sorvel::testing::writeFile(folder + "/blob", static_cast<size_t>(100 + i));
        sorvel::testing::age(folder, now, 30);
    }
}

// Move to SSD shown over a large move record, then 20 changes of the mount table in 10 s (a tmpfs mounted and
// unmounted ten times, as root), and the longest stall until the screen settled after them.
void moveToSSDWithMountChanges(QWidget* window, SorvelShell& shell, const std::string& root) {
    Figures opening;
    opening.add(timed(window, [&] { shell.selectSection(SorvelSection::ssd); }));
    report("move_to_ssd_open_20k_record", opening, interactionGoal);
    // The drives listed and the record read after the screen came up.
    const auto opened = Clock::now();
    const ScanStall shown = stallUntil([] {}, [&] { return Clock::now() - opened > std::chrono::seconds(3); });
    reportStall("move_to_ssd_shown_20k_record", shown);
    if (::geteuid() != 0) {
        std::printf("move_to_ssd_20k_record_20_mount_changes: needs root to mount\n");
        return;
    }
    const std::string place = root + "/mount-changes";
    std::filesystem::create_directories(place);
    std::atomic<bool> done = false;
    std::thread changes;
    const ScanStall stall = stallUntil(
        [&] {
            changes = std::thread([&] {
                for (int round = 0; round < 10; ++round) {
                    std::system(("mount -t tmpfs ui-bench '" + place + "'").c_str());
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    std::system(("umount '" + place + "'").c_str());
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                }
                done = true;
            });
        },
        [&] { return done.load(); });
    changes.join();
    // What the last changes started is answered within the half second stallUntil waits after the end.
    runUntil([] { return false; }, 2.0);
    reportStall("move_to_ssd_20k_record_20_mount_changes", stall);
}

// A move's progress as its reports reach the engine's label, many a turn for five seconds, while the Applications
// screen shows `count` leftovers; then the same with Move to SSD shown and the leftovers out of sight.
void moveProgressOverLeftovers(QWidget* window, SorvelShell& shell, SorvelMainApp& app, int count) {
    shell.selectSection(SorvelSection::applications);
    settle(window);
    if (auto* toggle = findIn<QAbstractButton>(window, [](QAbstractButton* found) {
            return found->text() == QStringLiteral("Leftovers from removed apps");
        }))
        toggle->click();
    else
        std::printf("move_progress: no \"Leftovers from removed apps\" button\n");
    AppLeftoversController& leftovers = app.leftovers();
    runUntil([&] { return !leftovers.loading.get() && !leftovers.measuring.get() && !leftovers.items.get().empty(); },
             120);
    // Every row built, a few dozen a turn, before the move starts.
    const auto built = Clock::now();
    runUntil(
        [&] {
            auto* view = findIn<AppLeftoversView>(window);
            return view != nullptr && view->groupsBuilt() && !view->groupViews().empty();
        },
        300);
    std::printf("  leftovers listed: %zu, their rows built in %.1f s\n", leftovers.items.get().size(),
                std::chrono::duration<double>(Clock::now() - built).count());
    for (const SorvelSection section : {SorvelSection::applications, SorvelSection::ssd}) {
        shell.selectSection(section);
        settle(window);
        CleanupCoordinator& cleanup = app.cleanup();
        auto token = cleanup.beginExternalOperation(std::string("Preparing Move to SSD\u2026"));
        if (!token) {
            std::printf("move_progress: the engine is busy\n");
            return;
        }
        const auto until = Clock::now() + std::chrono::seconds(5);
        int report = 0;
        // Reports come from the move's worker through the main thread's queue, each a step of its own.
        std::function<void()> next = [&] {
            if (Clock::now() > until) return;
            for (int each = 0; each < 20; ++each, ++report) {
                const auto stage = static_cast<RelocationProgress::Stage>(report / 20 % 3 + 1);
                cleanup.updateExternalLabel(
                    RelocationSteps::label(stage, "Item " + std::to_string(report / 60), false));
            }
            QTimer::singleShot(0, next);
        };
        const ScanStall stall = stallUntil([&] { next(); }, [&] { return Clock::now() > until; });
        cleanup.endExternalOperation(*token);
        reportStall(section == SorvelSection::applications ? "move_progress_leftovers_shown"
                                                           : "move_progress_leftovers_hidden",
                    stall);
        std::printf("  progress reports: %d\n", report);
    }
    (void)count;
}

// The application's window with its shell; the sections a person moves between, then the Home scans: the fixture
// home, and with `locations` the same home with that many more locations.
void sectionsAndScan(bool sections, bool relocation, bool leftoversBench, bool scan, int locations, int runs, bool keep,
                     bool deleteResult, const std::string& root) {
    QApplication::setApplicationName("Sorvel");
    // A person past the first-run guide, which would otherwise cover the sections.
    UserDefaults::standard().set(TelemetryConsent::onboardingCompletedKey, 1);
    SorvelMainApp app(SorvelMainApp::standardServices(1, std::vector<char*>{const_cast<char*>("ui_bench")}.data()));
    app.run();
    QWidget* window = nullptr;
    SorvelShell* shell = nullptr;
    runUntil(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* found = top->findChild<SorvelShell*>(); found && top->isVisible()) {
                    window = top;
                    shell = found;
                }
            }
            return shell != nullptr;
        },
        30);
    if (shell == nullptr) {
        std::printf("section_switch: no main window\n");
        return;
    }
    if (!shell->isVisible()) {
        std::printf("section_switch: the sections are not on screen\n");
        return;
    }
    window->resize(1280, 820);
    runUntil([&] { return false; }, 1.0);  // the launch work

    if (sections) {
        const std::vector<SorvelSection> visited{SorvelSection::overview, SorvelSection::applications,
                                                 SorvelSection::developer, SorvelSection::explore};
        Figures firstVisits;
        std::string each;
        int unpainted = 0;  // interactions whose timed span ended with the screen not yet showing the page
        for (const SorvelSection section : visited) {
            if (shell->section() == section) continue;
            const bool madeBefore = shell->page(section) != nullptr;  // built on an idle turn after launch
            firstVisits.add(timed(window, [&] { shell->selectSection(section); }));
            const bool painted = paintedOnScreen(window);
            unpainted += painted ? 0 : 1;
            char figure[128];
            std::snprintf(figure, sizeof figure, "  %s %.1f (processor %.1f%s)%s",
                          SorvelSections::rawValue(section).data(), firstVisits.samples.back(),
                          firstVisits.processor.back(), madeBefore ? ", page made before" : "",
                          painted ? "" : " NOT PAINTED");
            each += figure;
        }
        Figures switches;
        for (int run = 0; run < runs; ++run) {
            for (const SorvelSection section : visited) {
                switches.add(timed(window, [&] { shell->selectSection(section); }));
                unpainted += paintedOnScreen(window) ? 0 : 1;
            }
        }
        report("section_first_visit", firstVisits, interactionGoal);
        std::printf("  first visits (ms):%s\n", each.c_str());
        report("section_switch", switches, interactionGoal);
        std::printf("  painted on screen at the end of the timed span: %zu of %zu\n",
                    firstVisits.samples.size() + switches.samples.size() - static_cast<std::size_t>(unpainted),
                    firstVisits.samples.size() + switches.samples.size());
    }
    if (relocation) moveToSSDWithMountChanges(window, *shell, root);
    if (leftoversBench) moveProgressOverLeftovers(window, *shell, app, leftoverCount);
    if (!scan && locations == 0) return;

    // The Home scans of the fixture home, with the Home screen in view.
    shell->selectSection(SorvelSection::overview);
    settle(window);
    HomeJunkScanController* home = app.homeController();
    if (home == nullptr) {
        std::printf("home_scan_stall: no Home scan controller\n");
        return;
    }
    if (scan) {
        const ScanStall stall = scanStall(*home, [&] { home->startScan(); });
        reportStall("home_scan_stall_200k", stall);
    }
    if (locations == 0) return;

    // A result of many locations: every folder under the caches folder is one. Its scan's stall includes drawing it.
    std::printf("  resident before the large result: %.0f MB\n", residentMegabytes());
    const auto made = Clock::now();
    // A kept folder keeps its locations from the run that made them.
    const std::string madeMark = home->home().path + "/../cache_locations_made";
    if (!keep || !std::filesystem::exists(madeMark)) {
        addCacheLocations(home->home().path, locations);
        if (keep) sorvel::testing::writeFile(madeMark, 0);
    }
    std::printf("cache_locations %d made in %.1f s\n", locations,
                std::chrono::duration<double>(Clock::now() - made).count());
    const std::string name = "home_result_stall_" + std::to_string(locations / 1000) + "k_locations";
    const ScanStall stall = scanStall(*home, [&] { home->startScan(); });
    reportStall(name.c_str(), stall);
    if (const auto& result = home->result.get())
        std::printf("  locations in the result: %zu\n", result->candidates.size());
    std::printf("  resident with the large result: %.0f MB\n", residentMegabytes());

    // "Scan again" over that result: the click until the screen shows the scan under way. Each run waits for its
    // scan and the result drawn again before the next.
    Figures again;
    for (int run = 0; run < std::max(1, runs / 2); ++run) {
        auto* button = findIn<QAbstractButton>(window, [](QAbstractButton* found) {
            return found->text() == QStringLiteral("Scan again") && found->isEnabled();
        });
        if (button == nullptr) {
            std::printf("home_scan_again: no \"Scan again\" button\n");
            return;
        }
        timespec clicked{};
        clock_gettime(CLOCK_MONOTONIC, &clicked);
        const double clickedAt = static_cast<double>(clicked.tv_sec) + static_cast<double>(clicked.tv_nsec) / 1e9;
        again.add(timed(window, [button] { button->click(); }));
        std::printf("  scan again %d: %.1f ms (processor %.1f ms, waited for a core %.1f ms) from %.3f s of the "
                    "monotonic clock\n",
                    run, again.samples.back(), again.processor.back(), again.waited.back(), clickedAt);
        // Its scan, until its result is drawn: the engine already knows what the last one inspected.
        const ScanStall rescan = scanStall(*home, [] {});
        std::printf("  scan again %d's result: longest stall %.1f ms (the thread's processor time in it %.1f ms)\n",
                    run, rescan.longest, rescan.longestProcessor);
    }
    report(("home_scan_again_" + std::to_string(locations / 1000) + "k_locations").c_str(), again, interactionGoal);

    // "Review details" over that result, the first opening of its list, and back to the plan before the cleanup.
    if (auto* details = findIn<QAbstractButton>(window, [](QAbstractButton* found) {
            return found->text() == QStringLiteral("Review details") && found->isEnabled();
        })) {
        Figures opening;
        opening.add(timed(window, [details] { details->click(); }));
        report(("review_details_open_" + std::to_string(locations / 1000) + "k_locations").c_str(), opening,
               interactionGoal);
        if (auto* back = findIn<QAbstractButton>(window, [](QAbstractButton* found) {
                return found->objectName() == QStringLiteral("review-back") && found->isEnabled();
            }))
            back->click();
        settle(window);
    } else {
        std::printf("review_details_open: no \"Review details\" button\n");
    }
    if (!deleteResult) return;

    // Deleting the whole result: the run checks each location once more and deletes it, telling its progress each
    // time. The locations are gone after it: a kept folder makes them again on its next run.
    auto* remove = findIn<QAbstractButton>(window, [](QAbstractButton* found) {
        return found->text().startsWith(QStringLiteral("Delete ")) &&
               found->text().endsWith(QStringLiteral(" permanently")) && found->isEnabled();
    });
    if (remove == nullptr) {
        std::printf("home_cleanup: no \"Delete … permanently\" button\n");
        return;
    }
    const HomeCleanupRun* run = app.homeRun();
    std::filesystem::remove(madeMark);
    double clickTurn = 0;  // the click's own turn, within the stall
    const ScanStall cleanup = stallUntil(
        [&] {
            const auto clicked = Clock::now();
            remove->click();
            clickTurn = std::chrono::duration<double, std::milli>(Clock::now() - clicked).count();
        },
        [run] { return run == nullptr || (!run->state->cleaning && run->state->cleanupOutcome != nullptr); });
    reportStall(("home_cleanup_stall_" + std::to_string(locations / 1000) + "k_locations").c_str(), cleanup);
    std::printf("  the click's own turn: %.1f ms\n", clickTurn);
    if (run != nullptr && run->state->cleanupOutcome)
        std::printf("  deleted %lld locations\n", static_cast<long long>(run->state->cleanupOutcome->deletedCount()));
    // What the process keeps after the cleanup, a few seconds on; then with the free pages of every heap given back,
    // which tells freed memory the heaps kept from memory still held.
    runUntil([&] { return false; }, 5);
    std::printf("  resident after the cleanup: %.0f MB\n", residentMegabytes());
    HeapGrowth::giveBackFreePages();
    runUntil([&] { return false; }, 5);
    std::printf("  resident after the cleanup with the heaps' free pages given back: %.0f MB\n", residentMegabytes());
}

int usage() {
    std::fprintf(stderr,
                 "usage: ui_bench FOLDER [--files N] [--locations N] [--runs N] [--keep]\n"
                 "                [--only review|coverage|developer|sections|relocation|leftovers|scan|locations]\n"
                 "                [--no-cleanup]\n"
                 "  FOLDER holds the run's scratch folder (its fixture home and the app's data) until it ends\n"
                 "  --keep works in FOLDER itself and keeps the fixture there for the next run with --keep\n"
                 "  --no-cleanup ends the locations' measurements before deleting the result\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    HeapGrowth::useLargeSteps();  // as the application does
    long long files = 200000;
    int runs = 7;
    int locations = 70000;
    std::string root;
    std::string only;  // one measurement alone, for a profile: review, coverage, developer, sections, scan, locations
    bool keep = false;  // the fixture made once and kept in FOLDER, for a quick loop of measurements
    bool deleteResult = true;  // the large result deleted at the end; its deletion takes minutes

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--files" && i + 1 < argc)
            files = std::strtoll(argv[++i], nullptr, 10);
        else if (arg == "--locations" && i + 1 < argc)
            locations = std::atoi(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--keep")
            keep = true;
        else if (arg == "--no-cleanup")
            deleteResult = false;
        else if (!arg.empty() && arg[0] != '-' && root.empty())
            root = arg;
        else
            return usage();
    }
    if (root.empty() || !std::filesystem::is_directory(root)) return usage();
    // Everything of this run lives in a scratch folder of its own inside FOLDER, removed at the end, so the same
    // folder serves the next run; with --keep FOLDER itself holds it and keeps it.
    if (keep) {
        root = std::filesystem::canonical(root).string();
    } else {
        std::string scratch = std::filesystem::canonical(root).string() + "/ui_bench-XXXXXX";
        if (::mkdtemp(scratch.data()) == nullptr) {
            std::fprintf(stderr, "ui_bench: couldn't make a scratch folder in %s\n", root.c_str());
            return 1;
        }
        root = scratch;
    }
    const std::string fixtureMark = root + "/fixture_made";
    std::string fixtureHome = root + "/fixture/home";
    if (!keep || !std::filesystem::exists(fixtureMark)) {
        // The fixture home, scaled to about `files` files as junk_scan_bench builds it.
        int perFolder = 1;
        {
            const sorvel::testing::FixtureHome small(root + "/probe", 1);
            const long long fixed = small.filesWritten() - small.scaledFolders();
            perFolder =
                static_cast<int>(std::max(1LL, (files - fixed + small.scaledFolders() - 1) / small.scaledFolders()));
            std::filesystem::remove_all(root + "/probe");
        }
        const sorvel::testing::FixtureHome fixture(root + "/fixture", perFolder);
        std::printf("fixture_files %lld\n", static_cast<long long>(fixture.filesWritten()));
        fixtureHome = fixture.home().path;
        if (keep) sorvel::testing::writeFile(fixtureMark, 0);
    }
    // The application reads its defaults and data beside the fixture, and takes the fixture as the user's home.
    for (const char* folder : {"config", "data", "state"}) {
        std::filesystem::remove_all(root + "/" + folder);  // a kept folder's run starts as a fresh one
        std::filesystem::create_directories(root + "/" + folder);
    }
    setenv("HOME", fixtureHome.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication application(argc, argv);
    SorvelControlStyle::install();  // as the application does
    const auto chosen = [&](std::string_view name) { return only.empty() || only == name; };
    {
        std::filesystem::create_directories(root + "/screens");
        ui_bench::Engine engine(root + "/screens");
        if (chosen("review")) {
            reviewList(engine, 2000, runs, false);
            reviewList(engine, locations, runs, true);
        }
        if (chosen("coverage")) coverageSheet(engine, runs);
        if (chosen("developer")) developerResort(engine, runs);
    }
    if (chosen("relocation")) writeLargeMoveRecord(fixtureHome, 20000);
    if (chosen("leftovers")) addLeftovers(fixtureHome, leftoverCount);
    if (chosen("sections") || chosen("relocation") || chosen("leftovers") || chosen("scan") || chosen("locations")) {
        sectionsAndScan(chosen("sections"), chosen("relocation"), chosen("leftovers"), chosen("scan"),
                        chosen("locations") ? locations : 0, runs, keep, deleteResult, root);
    }
    if (!keep) std::filesystem::remove_all(root);
    return 0;
}
