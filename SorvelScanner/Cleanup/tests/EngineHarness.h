// A cleanup engine over real folders in a temporary tree, driven by a queue the test drains.
#pragma once

#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorvel::testing {

// Supplies what the engine asks for from public fields and counts the questions. home, remove,
// manifest and privilegedRemoval are copied by make(), so they must be set before the first call
// to engine(). apps, processes, developer, clock and the two hooks are read through the harness at
// every question and may change in the middle of a run.
class EngineHarness {
public:
    EngineHarness() {
        tree.folder("home");
        tree.folder("journals");
    }

    // Builds the engine on first use, so a test can still set the copied fields after creating the
    // harness.
    CleanupCoordinator& engine() {
        if (!coordinator) make();
        return *coordinator;
    }

    // Replaces the current engine with a new one. The counters, events and lock log belong to the
    // harness and carry on from where they were.
    void make() {
        CleanupCoordinator::Providers providers;
        providers.runningApplications = [this] {
            noteListingThread();
            ++appListings;
            // Runs before apps is copied, so the hook can change the very listing it is told
            // about.
            if (onAppListing) onAppListing(appListings);
            // The counter has already gone up, so the first listing is number 1 and the default of
            // 0 matches none.
            if (appListings == unreadableAppListing)
                throw RunningApplicationsUnreadable("The running apps could not be listed: No memory.");
            return apps;
        };
        providers.runningProcesses = [this] {
            noteListingThread();
            ++processSnapshots;
            return processes;
        };
        providers.developerProcesses = [this] {
            noteListingThread();
            ++developerSnapshots;
            return developer;
        };
        providers.forgetProcesses = [this] {
            ++forgets;
            if (onForget) onForget();
        };
        providers.exclusions = [] { return std::vector<std::string>{}; };
        providers.remove = remove;
        providers.manifest = manifest;
        providers.now = [this] { return clock; };
        providers.watchInterval = std::chrono::milliseconds(0);
        providers.privilegedRemoval = privilegedRemoval;
        // The last argument writes posted names into events, where clean() also adds "completion",
        // so a test can check the order of the two.
        coordinator = std::make_unique<CleanupCoordinator>(
            home.value_or(tree.url("home", true)), tree.url("journals", true), tree.url("history", true),
            std::move(providers), lock, executor,
            [this](std::string_view name) { events.push_back("post " + std::string(name)); });
    }

    void noteListingThread() {
        // Listings may be read away from the test's own thread, so the record needs a lock.
        const std::lock_guard guard(listingMutex);
        listingThreads.push_back(std::this_thread::get_id());
    }

    // Runs the queue until `done` holds; background steps post their results meanwhile.
    template <class Done>
    void drainUntil(Done done) {
        // Gives up after 200000 rounds, about 20 seconds of sleep when the queue stays idle. It
        // returns without failing the test, so the caller has to check that the result arrived.
        for (int spins = 0; !done() && spins < 200000; ++spins) {
            if (executor.runPending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    CleanupOutcome clean(std::vector<CleanupRequest> requests, std::optional<FileURL> application = std::nullopt) {
        std::optional<CleanupOutcome> outcome;
        engine().clean(std::move(requests), std::move(application), [&](const CleanupOutcome& result) {
            events.push_back("completion");
            outcome = result;
        });
        drainUntil([&] { return outcome.has_value(); });
        // An outcome that never arrived turns into an empty one, which shows up as missing
        // entries.
        return outcome.value_or(CleanupOutcome{});
    }

    CleanupRequest request(const std::string& relative, std::int64_t bytes = 0) {
        // Asks the disk so that the URL's directory flag fits what is there; a missing path counts
        // as a file. The identity is also read now, so a later replacement can be noticed.
        const bool folder = std::filesystem::is_directory(tree / relative);
        const FileURL url = tree.url(relative, folder);
        CleanupRequest request{url, FileIdentity::read(url), "Explicitly selected in Explore."};
        request.bytes = bytes;
        return request;
    }

    // A candidate of `bytes` measured at a real location of the tree, ready to clean as reviewed.
    JunkCandidate candidate(const std::string& relative, std::int64_t bytes) {
        // The size is the number the test passes in, not one taken from the disk.
        JunkCandidate candidate;
        candidate.url = tree.url(relative, std::filesystem::is_directory(tree / relative));
        candidate.identity = FileIdentity::read(candidate.url);
        candidate.bytes = bytes;
        candidate.canReview = true;
        return candidate;
    }

    ReviewTree tree;
    std::optional<FileURL> home;  // the engine's home; the tree's "home" folder when none
    QueuedExecutor executor;
    std::vector<std::string> lockLog;
    OperationLock lock{[this](std::string_view line) { lockLog.emplace_back(line); }};
    std::vector<std::string> events;
    std::vector<RunningApplication> apps;
    int appListings = 0;
    int unreadableAppListing = 0;  // the listing of running apps, counted from 1, that cannot be read whole
    std::function<void(int)> onAppListing;  // told each listing's number, counted from 1, as it is read
    int forgets = 0;
    std::function<void()> onForget;  // told each time the engine asks for a fresh listing
    RunningProcessSnapshot processes{{}, true};
    int processSnapshots = 0;
    std::mutex listingMutex;
    std::vector<std::thread::id> listingThreads;  // where each listing of apps, processes or tools was read
    DeveloperProcessSnapshot developer = DeveloperProcessSnapshot::testing({}, true);
    int developerSnapshots = 0;
    std::function<void(const ReviewedItem&, const FilePolicy&)> remove;
    std::function<ReviewedItem(const CleanupRequest&, const FilePolicy&)> manifest;
    std::optional<CleanupCoordinator::PrivilegedRemoval> privilegedRemoval;  // the helper's, set before make()
    CleanupCoordinator::Clock::time_point clock = CleanupCoordinator::Clock::now();
    // Declared last so that it is destroyed first, while the fields, lock and executor that its
    // callbacks use still exist.
    std::unique_ptr<CleanupCoordinator> coordinator;
};

// Writes an entry as "cache/a deleted 4: message". A path below base loses that prefix and the
// slash after it, and other paths stay whole. No entry may be base itself, since nothing follows
// it to cut.
inline std::vector<std::string> describe(const CleanupOutcome& outcome, const std::string& base) {
    std::vector<std::string> lines;
    for (const auto& entry : outcome.entries) {
        std::string path = entry.url.path.rfind(base, 0) == 0 ? entry.url.path.substr(base.size() + 1) : entry.url.path;
        lines.push_back(path + " " + std::string(rawValue(entry.status)) + " " + std::to_string(entry.bytes) + ": " +
                        entry.message);
    }
    return lines;
}

// These texts must equal the engine's messages to the letter, so a change of wording there has to
// be repeated here.
inline const std::string deletedText =
    "Permanently deleted. This cannot be undone. Shared blocks and snapshots may still occupy space.";
inline const std::string notReadyText = "Selection changed or is not ready to clean. Scan again.";

}  // namespace sorvel::testing
