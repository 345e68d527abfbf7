/*
 * Keeps the cleanup lock while a running app closes, then hands on the reviewed requests with
 * fresh identities. `start` packs everything the later reply needs into a shared `Run` and calls
 * the quit operation; `quitFinished` takes the reply, decides between stop and cleanup, and
 * releases the lock before the stop handler or the engine is called. `waiting`, `token_` and
 * `task_` are set in `start` and cleared in `quitFinished`, which keeps it to one preparation at a
 * time.
 */
#include "AppUninstallPreparation.h"

#include "SorvelScanner/Policy/ReviewFailure.h"

#include <algorithm>
#include <utility>

namespace sorvel {

namespace {

const std::string cancelledText =
    "Uninstall cancelled. Nothing was deleted. Apps already asked to quit may still close.";

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// An item is the same when it is the same object of the same kind and owner: a data file the app rewrote while
// quitting still passes, with its new size and times.
bool sameItem(const FileIdentity& fresh, const FileIdentity& expected) {
    // Folders skip the link count, because on many file systems it changes when a subfolder comes
    // or goes. For a file, a different count means that a hard link was added or removed.
    return fresh.device == expected.device && fresh.inode == expected.inode && fresh.mode == expected.mode &&
           fresh.owner == expected.owner && fresh.flags == expected.flags &&
           (fresh.isDirectory() || fresh.links == expected.links) && !fresh.isSymbolicLink();
}

}  // namespace

// Shared with the quit callback, so the app, the requests and both handlers outlive the call to
// `start`.
struct AppUninstallPreparation::Run {
    InstalledApplication app;
    std::vector<CleanupRequest> requests;
    StopHandler stopped;
    Completion completion;
    std::stop_source stop;
};

AppUninstallPreparation::AppUninstallPreparation(CleanupCoordinator& cleanup, Quit quit)
    : cleanup_(cleanup), quit_(std::move(quit)) {}

AppUninstallPreparation::~AppUninstallPreparation() {
    // Must come first: the stop request below may make the quit operation reply at once, and by
    // then the guarded callbacks must no longer reach this object.
    lifetime_.end();
    if (task_) task_->request_stop();
    if (token_) cleanup_.endExternalOperation(*token_);
}

void AppUninstallPreparation::start(const InstalledApplication& app, std::vector<CleanupRequest> requests,
                                    StopHandler stopped, Completion completion) {
    if (waiting.get() || !app.bundleID || app.bundleID->empty()) return;
    const bool removesBundle = std::any_of(requests.begin(), requests.end(), [&](const CleanupRequest& request) {
        return request.url.path == app.url.path;
    });
    if (!removesBundle) return;
    auto token = cleanup_.beginExternalOperation("Waiting for " + app.name + " to close…");
    if (!token) return;
    token_ = token;
    waiting.set(true);
    message.set("Waiting for " + app.name + " to close… Save your work if prompted.");

    auto run = std::make_shared<Run>(Run{app, std::move(requests), std::move(stopped), std::move(completion), {}});
    // Set before `quit_` is called, because `quitOwners` replies within the call when nothing is
    // running, and `quitFinished` must then find the task to clear it. The copy shares its stop
    // state with `run->stop`, so a cancel() here is seen there.
    task_ = run->stop;
    Progress progress = lifetime_.guard([this](const std::vector<std::string>& names) {
        message.set("Waiting for " + joined(names) + " to close… Save your work if prompted.");
    });
    quit_(*app.bundleID, app.url, std::move(progress), run->stop.get_token(),
          lifetime_.guard([this, run](const CleanupQuitResult& result) { quitFinished(run, result); }));
}

void AppUninstallPreparation::cancel(std::string saying) {
    if (!waiting.get()) return;
    // Written before the stop is requested, so that the final text from `quitFinished` replaces it
    // even when the reply comes at once.
    message = std::move(saying);
    cancel();
}

void AppUninstallPreparation::dismissMessage() {
    if (!waiting.get()) message = std::nullopt;
}

void AppUninstallPreparation::cancel() {
    if (task_) task_->request_stop();
}

void AppUninstallPreparation::quitFinished(const std::shared_ptr<Run>& run, const CleanupQuitResult& result) {
    // Stays empty after a stop, a refusal or a failed identity read; only a filled value leads to
    // the cleanup.
    std::optional<std::vector<CleanupRequest>> toClean;
    // A stop wins over a result that reports everything closed.
    if (run->stop.stop_requested()) {
        message.set(cancelledText);
    } else if (result.allStopped) {
        try {
            toClean = refreshedRequests(run->requests, run->app);
        } catch (const std::exception& error) {
            message.set(error.what());
        }
    } else {
        message.set(run->app.name +
                    " or its background helpers did not close. Nothing was deleted. Finish any Save dialog, then try "
                    "again.");
    }
    // Emptying `token_` in the same step keeps the destructor from ending the operation a second
    // time.
    if (auto token = std::exchange(token_, std::nullopt)) cleanup_.endExternalOperation(*token);
    waiting.set(false);
    task_.reset();
    if (run->stop.stop_requested() || !toClean) {
        if (run->stopped) run->stopped(message.get().value_or("Uninstall cancelled. Nothing was deleted."));
        return;
    }
    message.set(std::nullopt);
    // The lock is free again, so the engine does not meet its own busy refusal.
    cleanup_.clean(std::move(*toClean), run->app.url, std::move(run->completion));
}

std::vector<CleanupRequest> AppUninstallPreparation::refreshedRequests(const std::vector<CleanupRequest>& requests,
                                                                       const InstalledApplication& application) {
    std::vector<CleanupRequest> refreshed;
    refreshed.reserve(requests.size());
    // All or nothing: one failing item throws, and no partial list reaches the engine.
    for (const auto& request : requests) {
        const FileIdentity fresh = FileIdentity::read(request.url);
        const bool bundle = request.url.path == application.url.path;
        // Example: a settings file that grew from 400 to 520 bytes passes and carries its new
        // identity, while the same kind of difference in the bundle's own identity throws.
        if (!sameItem(fresh, request.expected) || (bundle && fresh != request.expected))
            throw ReviewFailure(
                "Selected files changed while the app was closing. Nothing was deleted. Refresh the inventory and "
                "review them again.");
        CleanupRequest copy = request;
        copy.expected = fresh;
        // A rewritten file is reviewed anew by the engine before it goes.
        if (fresh != request.expected) copy.reviewedItem.reset();
        refreshed.push_back(std::move(copy));
    }
    return refreshed;
}

}  // namespace sorvel
