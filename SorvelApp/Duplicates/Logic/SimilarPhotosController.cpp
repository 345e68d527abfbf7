/*
 * Compares the photos of a chosen folder off the main thread and carries the review through to
 * deleting one photo of a suggested pair. compare takes the engine's external-operation lock,
 * clears the old review and starts a worker; its answer comes back on the main thread, fills in
 * the analysis or a message, and then the lock is returned. Ticks are kept by pair, and a
 * confirmed deletion ends the review. Stopping is cooperative: a shared stop source is read by the
 * worker and again by the answer.
 */
#include "SorvelApp/Duplicates/Logic/SimilarPhotosController.h"

#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/SimilarPhotos/SimilarPhotoFinder.h"
#include "platform/CancellationError.h"
#include "platform/FailureText.h"
#include "platform/MainThreadExecutor.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace sorvel {

SimilarPhotosController::SimilarPhotosController(Services services) : services_(std::move(services)) {
    // A folder scan starting elsewhere ends the review; the status line stays as it was.
    observations_.push_back(services_.isScanning.observeChanges([this](bool scanning) {
        if (!scanning) return;
        selected.set({});
        analysis = std::nullopt;
        cancelAnalysis();
    }));
}

SimilarPhotosController::~SimilarPhotosController() {
    // Ended first, so an answer that is posted later no longer writes to this object.
    lifetime_.end();
    // Stopped before the workers are joined; the job still ends the lock it took, only its texts are dropped.
    cancelAnalysis();
}

bool SimilarPhotosController::operationRunning() const {
    return comparing.get() || services_.cleanup.busy.get() || services_.isScanning.get() ||
           services_.duplicateBusy.get();
}

void SimilarPhotosController::chooseFolder() {
    if (operationRunning()) return;
    // A fixture folder takes the place of the panel. A dismissed panel leaves the present review
    // untouched.
    std::optional<FileURL> chosen = services_.fixtureFolder;
    if (!chosen && services_.chooseFolder) chosen = services_.chooseFolder();
    if (chosen) compare(*chosen);
}

void SimilarPhotosController::compare(const FileURL& chosen) {
    // Without the lock nothing below runs, so the earlier folder, pairs and ticks stay on screen.
    const std::optional<OperationLock::Token> token = services_.cleanup.beginExternalOperation(std::nullopt);
    if (!token) return;
    folder = chosen;
    analysis = std::nullopt;
    selected.set({});
    comparing = true;

    // Each comparison has its own stop source, shared by the controller, the worker and the
    // answer, so it lives as long as the last of them needs it.
    auto stop = std::make_shared<std::stop_source>();
    comparison_ = stop;
    // Captured as pointers of their own because the last step may run when this controller is gone
    // and must not go through services_.
    CleanupEngine* cleanup = &services_.cleanup;
    MainThreadExecutor* executor = &services_.executor;
    // Made here, on the main thread, for the answer to check there.
    auto answer = lifetime_.guard(
        [this, stop](const std::optional<SimilarPhotoAnalysis>& found, const std::exception_ptr& error) {
            // A stop asked for after the finder returned still drops its result.
            if (stop->stop_requested()) {
                message = std::string(stoppedMessage);
            } else if (found) {
                analysis = *found;
                message = summary(*found);
            } else {
                // Reached when the finder threw. A cancellation reads the same as a stop the user
                // asked for; other errors are named in the text.
                message = isCancellationError(error) ? std::string(stoppedMessage)
                                                     : "Comparison could not finish: " + failureText(error);
            }
            // Only this run's source is cleared; a different one in comparison_ stays.
            if (comparison_ == stop) comparison_.reset();
            comparing = false;
        });
    // Read here, before the job is posted, so the worker has its own list and does not call back
    // into the services.
    std::vector<std::string> exclusions = services_.exclusions ? services_.exclusions() : std::vector<std::string>{};
    // Posted past the lifetime: the lock goes back whatever became of the controller.
    runOffMainThread<SimilarPhotoAnalysis>(
        workers_, [executor](std::function<void()> step) { executor->post(std::move(step)); },
        [chosen, exclusions = std::move(exclusions), stop] {
            return SimilarPhotoFinder::analyze(chosen, exclusions, stop->get_token());
        },
        [answer, cleanup, token = *token](std::optional<SimilarPhotoAnalysis> found, std::exception_ptr error) mutable {
            // The answer goes before the lock: the results are in and comparing is false by the
            // time another operation can take it.
            answer(found, error);
            cleanup->endExternalOperation(token);
        });
}

// Only asks. comparing stays true and the lock stays taken until the worker returns and its answer
// has run.
void SimilarPhotosController::cancelAnalysis() {
    if (comparison_) comparison_->request_stop();
}

void SimilarPhotosController::startOver() {
    // A comparison still under way would write its analysis and message over the cleared state.
    if (comparing.get()) return;
    selected.set({});
    analysis = std::nullopt;
    folder = std::nullopt;
    message = std::string(initialMessage);
}

void SimilarPhotosController::setTicked(const SimilarPhotoPair& pair, const std::string& path, bool on) {
    if (operationRunning()) return;
    std::map<std::string, std::string> ticks = selected.get();
    if (on) {
        // The map holds one path for each pair, so ticking the second photo replaces a tick on the
        // first and both can never be marked together.
        ticks[pair.id()] = path;
    } else {
        ticks.erase(pair.id());
    }
    selected = std::move(ticks);
}

bool SimilarPhotosController::isTicked(const SimilarPhotoPair& pair, const std::string& path) const {
    const auto found = selected.get().find(pair.id());
    return found != selected.get().end() && found->second == path;
}

bool SimilarPhotosController::canDelete(const SimilarPhotoPair& pair) const {
    return selected.get().contains(pair.id()) && !operationRunning();
}

void SimilarPhotosController::requestDeletion(const SimilarPhotoPair& pair) {
    const auto found = selected.get().find(pair.id());
    if (found == selected.get().end() || operationRunning()) return;
    // Only the first photo's path is compared; another ticked path is taken as the second photo.
    const bool first = found->second == pair.first.url.path;
    const DuplicateFile& photo = first ? pair.first : pair.second;
    const DuplicateFile& partner = first ? pair.second : pair.first;
    if (!services_.confirm) return;
    // A negative recorded size is shown as 0. The callback copies photo and partner, which here
    // are references into pair and may be gone when the answer comes.
    services_.confirm({photo.url.lastPathComponent()}, std::max<std::int64_t>(photo.identity.size, 0), {photo.url},
                      lifetime_.guard([this, photo, partner] { remove(photo, partner); }));
}

// The other work is tested again because it may have begun while the confirmation was open.
void SimilarPhotosController::remove(const DuplicateFile& photo, const DuplicateFile& partner) {
    // The engine refuses by itself while it is busy.
    if (comparing.get() || services_.isScanning.get() || services_.duplicateBusy.get()) return;
    // One deletion closes the whole review whatever its outcome, so the remaining pairs need a new
    // comparison.
    services_.cleanup.clean({request(photo, partner)}, std::nullopt,
                            lifetime_.guard([this](const CleanupOutcome&) { finishReview(); }));
}

// Unlike startOver, this keeps the folder.
void SimilarPhotosController::finishReview() {
    selected.set({});
    analysis = std::nullopt;
    message = std::string(reviewFinishedMessage);
}

// Gives, for example, "40 photos compared · 2 skipped · 3 suggested pairs. " with the limit note
// only when the analysis was cut short. Each part ends in a space because the next is appended
// directly.
std::string SimilarPhotosController::summary(const SimilarPhotoAnalysis& analysis) {
    std::string text = std::to_string(analysis.inspected) + " photos compared · " + std::to_string(analysis.skipped) +
                       " skipped · " + std::to_string(analysis.pairs.size()) + " suggested pairs. ";
    if (analysis.limited) text += "Limit reached; choose a smaller folder to review the rest. ";
    return text + "Compare up to " + std::to_string(SimilarPhotoFinder::candidateLimit) + " photos per scan.";
}

// The partner goes along as the required keeper, with the identity recorded for it, just as the
// photo carries its own expected identity. The size is passed on as recorded; only the
// confirmation raises a negative one to 0.
CleanupRequest SimilarPhotosController::request(const DuplicateFile& photo, const DuplicateFile& partner) {
    return CleanupRequest{
        .url = photo.url,
        .expected = photo.identity,
        .reason = std::string(deletionReason),
        .bytes = photo.identity.size,
        .requiredKeepers = {{partner.url.path, partner.identity}},
    };
}

// The caller keeps the returned source and requests a stop when the picture is no longer wanted.
// Without a stop, done runs through the executor, with an empty value if loading failed. The job
// captures no this, so it does not depend on the controller.
std::shared_ptr<std::stop_source>
SimilarPhotosController::loadThumbnail(const DuplicateFile& file, std::function<void(std::optional<Bitmap>)> done) {
    auto stop = std::make_shared<std::stop_source>();
    MainThreadExecutor* executor = &services_.executor;
    services_.background([file, stop, executor, done = std::move(done)] {
        // A request dropped while still queued costs no decoding.
        if (stop->stop_requested()) return;
        std::optional<Bitmap> image;
        try {
            image = SimilarPhotoFinder::thumbnail(file, stop->get_token());
        } catch (...) {
            // An unreadable, changed or undecodable photo keeps its placeholder.
        }
        executor->post([stop, done, image = std::move(image)]() mutable {
            // Tested again here, since the stop may come after decoding but before this step has
            // its turn.
            if (!stop->stop_requested()) done(std::move(image));
        });
    });
    return stop;
}

}  // namespace sorvel
