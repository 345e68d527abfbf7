// The state and rules of the "Large & old" list: the stored filters, the list computed off the main thread
// for the latest request, the ticked files, the texts of the summary and the delete step, the cleanup
// requests and the CSV export. Plain C++; the view draws it.
#pragma once

#include "platform/LatestTask.h"
#include "SorvelApp/Explore/Logic/StoreIdentity.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/LargeFiles/LargeFileCandidate.h"
#include "model/NodeID.h"
#include "model/SizeMode.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class CleanupEngine;
class UserDefaults;

class LargeFilesController {
public:
    struct Option {
        std::string_view title;
        std::int64_t value;
    };
    static constexpr std::array<Option, 4> minimumOptions{
        {{"50 MB", 50'000'000}, {"100 MB", 100'000'000}, {"500 MB", 500'000'000}, {"1 GB", 1'000'000'000}}};
    static constexpr std::array<Option, 4> ageOptions{
        {{"Any time", 0}, {"Over 6 months ago", 182}, {"Over a year ago", 365}, {"Over 2 years ago", 730}}};

    static constexpr std::string_view minimumKey = "largeFilesMinimum";
    static constexpr std::string_view ageKey = "largeFilesAge";
    static constexpr std::string_view installersKey = "largeFilesInstallers";
    static constexpr std::int64_t defaultMinimum = 100'000'000;
    static constexpr std::size_t listLimit = 500;
    static constexpr std::string_view deletionReason = "Explicitly selected in Large & old files.";
    static constexpr std::string_view deletionMessage =
        "These files won't go to Trash. Permanent deletion cannot be undone.";
    static constexpr std::string_view exportFileName = "Large files.csv";

    // What computes the list; the key of the computation.
    struct Request {
        StoreIdentity store;
        NodeID root = invalidNodeID;
        SizeMode mode = SizeMode::physical;
        std::int64_t minimum = defaultMinimum;
        std::int64_t age = 0;  // days; 0 or less: any time
        bool installers = false;
        bool operator==(const Request&) const = default;
    };

    enum class ContentState { loading, failure, empty, list };

    struct Hooks {
        std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    };

    // The engine deletes what the person confirmed (none: nothing is deleted, nothing is called back); it must
    // outlive the controller.
    LargeFilesController(UserDefaults& defaults, CleanupEngine* cleanup, MainThreadExecutor& executor,
                         BackgroundRunner background, Hooks hooks);

    // Counts the changes of what the view draws (list, loading, failure, ticks); written here only.
    Published<std::uint64_t> revision{0};

    // The stored filters.
    std::int64_t minimum() const;
    std::int64_t age() const;
    bool installersOnly() const;
    void setMinimum(std::int64_t bytes);
    void setAge(std::int64_t days);
    void setInstallersOnly(bool on);

    Request request(const std::shared_ptr<const NodeStore>& store, NodeID root, SizeMode mode) const;
    // Computes the list for the request when it differs from the last one (`force`: always).
    void load(const Request& request, const std::shared_ptr<const NodeStore>& store, const FileURL& home,
              bool force = false);
    // The view went away: the running computation is dropped and the next load starts afresh.
    void stop();

    const std::vector<LargeFileCandidate>& files() const { return files_; }
    const std::set<NodeID>& selected() const { return selected_; }
    bool isLoading() const { return loading_; }
    const std::optional<std::string>& failure() const { return failure_; }
    ContentState contentState() const;

    bool isSelected(NodeID id) const { return selected_.count(id) != 0; }
    void setSelected(NodeID id, bool on);
    void toggleSelection(NodeID id);
    void clearSelection();
    // A scan started: nothing stays ticked.
    void scanningChanged(bool isScanning);

    std::vector<LargeFileCandidate> selectedCandidates() const;
    // "2 of 12 selected · 3 GB".
    std::string summaryText() const;
    // "Delete 2 permanently…", or "Delete permanently…" with nothing ticked.
    std::string deleteTitle() const;
    bool canExport() const { return !files_.empty(); }
    bool canDelete(bool cleanupBusy, bool isScanning) const {
        return !selected_.empty() && !cleanupBusy && !isScanning;
    }

    // The confirmation's texts for the files it lists.
    static std::string dialogTitle(const std::vector<LargeFileCandidate>& files);
    static std::string dialogSummary(const std::vector<LargeFileCandidate>& files);
    static std::vector<CleanupRequest> cleanupRequests(const std::vector<LargeFileCandidate>& files);
    // Deletes exactly `files` through the engine; whatever it reports, nothing stays ticked and `done` runs, also
    // when the controller is gone by then.
    void deleteFiles(const std::vector<LargeFileCandidate>& files, std::function<void()> done);

    // "Installer", "Archive" or nothing.
    static std::optional<std::string> badge(const LargeFileCandidate& file);

    // Writes the whole list as CSV (0600, atomically); a failure is shown in place of the list.
    bool exportList(const FileURL& destination);

private:
    void changed();

    UserDefaults& defaults_;
    CleanupEngine* cleanup_;
    LatestTask task_;
    Hooks hooks_;
    std::optional<Request> lastRequest_;
    std::vector<LargeFileCandidate> files_;
    std::set<NodeID> selected_;
    bool loading_ = false;
    std::optional<std::string> failure_;
    Lifetime lifetime_;
};

}  // namespace sorvel
