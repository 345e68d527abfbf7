// The similar-photos comparison of one folder and the review of its pairs: the comparison runs on the
// controller's own worker under the cleanup engine's one-operation lock, stopped and joined when it goes; the user
// ticks at most one photo of a pair, and deleting it hands exactly that photo to the engine with its partner as a
// required keeper. Main thread only; nothing is ever ticked for the user.
#pragma once

#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/SimilarPhotos/SimilarPhotoAnalysis.h"
#include "platform/BackgroundRunner.h"
#include "platform/Bitmap.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/PublishedView.h"
#include "platform/WorkerThreads.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

class CleanupEngine;
class MainThreadExecutor;

class SimilarPhotosController {
public:
    static constexpr std::string_view initialMessage =
        "Choose a folder to compare photos locally. Nothing is selected automatically.";
    static constexpr std::string_view stoppedMessage = "Comparison stopped. No photos were selected or deleted.";
    static constexpr std::string_view reviewFinishedMessage =
        "Review finished. Choose the folder again for fresh results.";
    static constexpr std::string_view deletionReason =
        "Explicitly selected photo after visual comparison. Similarity is not equality or deletion eligibility.";

    using Confirm = std::function<void(std::vector<std::string> names, std::int64_t bytes, std::vector<FileURL> urls,
                                       std::function<void()> onConfirm)>;

    // Every reference must outlive the controller.
    struct Services {
        CleanupEngine& cleanup;
        MainThreadExecutor& executor;
        // Where the thumbnails are decoded.
        BackgroundRunner background;
        // A folder scan and the duplicate analysis; either running disables ticking and deleting here.
        PublishedView<bool> isScanning;
        PublishedView<bool> duplicateBusy;
        // The folders the user chose to skip.
        std::function<std::vector<std::string>()> exclusions;
        // The folder panel; nothing when dismissed.
        std::function<std::optional<FileURL>()> chooseFolder;
        Confirm confirm;
        // A preset folder the choice takes without a panel.
        std::optional<FileURL> fixtureFolder = std::nullopt;
    };

    explicit SimilarPhotosController(Services services);
    ~SimilarPhotosController();
    SimilarPhotosController(const SimilarPhotosController&) = delete;
    SimilarPhotosController& operator=(const SimilarPhotosController&) = delete;

    Published<std::optional<FileURL>> folder;
    Published<std::optional<SimilarPhotoAnalysis>> analysis;
    // A comparison runs (and holds the lock).
    Published<bool> comparing{false};
    // Per pair id, the path of its one ticked photo.
    Published<std::map<std::string, std::string>> selected;
    Published<std::string> message{std::string(initialMessage)};

    bool operationRunning() const;
    void chooseFolder();
    void cancelAnalysis();
    // Back to the first state: no folder, pairs or ticks, the first message. Never while a comparison runs.
    void startOver();
    void setTicked(const SimilarPhotoPair& pair, const std::string& path, bool on);
    bool isTicked(const SimilarPhotoPair& pair, const std::string& path) const;
    bool canDelete(const SimilarPhotoPair& pair) const;
    void requestDeletion(const SimilarPhotoPair& pair);
    void remove(const DuplicateFile& photo, const DuplicateFile& partner);

    // The summary of a finished comparison.
    static std::string summary(const SimilarPhotoAnalysis& analysis);
    static CleanupRequest request(const DuplicateFile& photo, const DuplicateFile& partner);

    // Decodes a photo's thumbnail on a background job; `done` gets it (or nothing) on the main thread unless the
    // returned source was asked to stop first. Stopping it also stops the decode.
    std::shared_ptr<std::stop_source> loadThumbnail(const DuplicateFile& file,
                                                    std::function<void(std::optional<Bitmap>)> done);

private:
    void compare(const FileURL& chosen);
    void finishReview();

    Services services_;
    std::shared_ptr<std::stop_source> comparison_;
    std::vector<Subscription> observations_;
    Lifetime lifetime_;
    WorkerThreads workers_;
};

}  // namespace sorvel
