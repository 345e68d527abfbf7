// What the Duplicates screen does: its own state (the exact-copies or similar-photos mode, the type filter and
// the selected extra copies) and its commands, which start searches through the session's analysis, change
// keepers and hand selected copies to the cleanup engine. Main thread only; the view renders this state and
// forwards clicks.
#pragma once

#include "SorvelApp/Duplicates/Logic/DuplicateResults.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesTexts.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class CleanupCoordinator;
class DuplicatesController;
class ScanSession;
class SorvelTelemetry;
class UserDefaults;

class DuplicatesScreenController {
public:
    // The permanent-delete confirmation: names, their total bytes, their locations, and what confirming runs.
    using Confirm = std::function<void(std::vector<std::string> names, std::int64_t bytes, std::vector<FileURL> urls,
                                       std::function<void()> onConfirm)>;
    // The folder panel, starting in the given folder when there is one; nothing when dismissed.
    using ChooseFolder = std::function<std::optional<FileURL>(const std::optional<std::string>& start)>;

    // Every reference must outlive the controller.
    struct Services {
        ScanSession& session;
        DuplicatesController& duplicates;
        CleanupCoordinator& cleanup;
        SorvelTelemetry& telemetry;
        UserDefaults& defaults;
        ChooseFolder chooseFolder;
        Confirm confirm;
        std::function<void(const FileURL&)> reveal;
    };

    explicit DuplicatesScreenController(Services services);
    ~DuplicatesScreenController();
    DuplicatesScreenController(const DuplicatesScreenController&) = delete;
    DuplicatesScreenController& operator=(const DuplicatesScreenController&) = delete;

    Published<bool> similarMode{false};
    Published<std::string> filter{std::string(DuplicateResults::allFiles)};
    Published<DuplicateResults::Selection> selected;

    // Read from the session and the engine.
    bool isBusy() const;
    DuplicatesPhase phase() const;
    std::string scopeName() const;
    std::optional<std::string> statusMessage() const;
    DuplicatesTexts::SearchState searchState() const;
    const std::vector<DuplicateGroup>& groups() const;
    std::vector<std::size_t> visibleGroups() const;
    std::int64_t filesChecked() const;
    std::int64_t skippedCount() const;
    std::int64_t unreadableCount() const;
    std::string homePath() const;
    // A tree is there to compare and no scan runs.
    bool hasScannedTree() const;

    // The start card, the progress card and the results header.
    void setSimilarMode(bool on);
    void scanHome();
    void chooseFolder();
    void compareCurrentScan();
    void cancelSearch();
    void scanAgain();
    void selectFilter(const std::string& name);
    void toggleVisibleExtraCopies();

    // A group card.
    void setCopySelected(const std::string& path, bool on);
    void keepInstead(const DuplicateGroup& group, const std::string& path);
    void reveal(const FileURL& url);

    // The selection bar.
    bool canDelete() const;
    void deleteSelectedCopies();
    void removeConfirmedCopies(const std::vector<DuplicateResults::DeletionPair>& pairs);

private:
    bool operationRunning() const;

    Services services_;
    std::vector<Subscription> observations_;
    Lifetime lifetime_;
};

}  // namespace sorvel
