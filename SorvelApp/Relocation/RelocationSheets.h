// The "Move to SSD" screen's sheets and the record commands that ask first: the move confirmation, the task sheet
// that follows the operations' task, the record details, and the record dialogs. Each sheet's buttons act only
// while this object lives; it ends the sheets it shows when it goes.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationControllers.h"
#include "SorvelApp/Relocation/RelocationDialogs.h"
#include "platform/Lifetime.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace sorvel {

class RelocationConfirmSheet;
class RelocationTaskSheet;
class SheetWindow;
class SorvelTelemetry;

class RelocationSheets {
public:
    struct Services {
        RelocationRecords& records;
        RelocationCandidates& candidates;
        RelocationOperations& operations;
        SorvelTelemetry& telemetry;
        RelocationDialogPresenter presentDialog;
        // The widget whose window carries the sheets.
        QWidget* host;
        std::function<bool()> busy;
        std::function<void(const FileURL&)> reveal;
    };

    explicit RelocationSheets(Services services);
    ~RelocationSheets();
    RelocationSheets(const RelocationSheets&) = delete;
    RelocationSheets& operator=(const RelocationSheets&) = delete;

    bool confirming() const { return confirming_; }
    bool acknowledged() const { return acknowledged_; }
    const std::optional<RelocationJournal>& details() const { return details_; }
    RelocationConfirmSheet* confirmSheet() const { return confirmSheet_; }
    RelocationTaskSheet* taskSheet() const { return taskSheet_; }

    void openMoveConfirmation();
    void cancelMoveConfirmation();
    void acceptMoveConfirmation();
    void toggleAcknowledged();
    // Shows, updates or ends the task sheet as the operations' task stands.
    void updateTaskSheet();
    void showDetails(const RelocationJournal& journal);
    void closeDetails();
    void undoRecord(const RelocationJournal& journal);
    void runCommand(const RelocationRecord& record, RelocationRecordRules::Command command);

private:
    void presentConfirmation();
    void startMoveAfterConfirm();
    void presentDetails();
    void confirmRecord(const RelocationRecordRules::Dialog& dialog,
                       const std::vector<std::pair<std::string, std::string>>& items, std::function<void()> confirmed);
    void confirmKeepDriveChanges(const RelocationJournal& journal);
    QWidget* dialogParent() const;

    Services services_;
    Lifetime lifetime_;
    bool confirming_ = false;
    bool acknowledged_ = false;
    std::optional<RelocationJournal> details_;
    bool startAfterConfirm_ = false;
    SheetWindow* confirmWindow_ = nullptr;
    RelocationConfirmSheet* confirmSheet_ = nullptr;
    SheetWindow* taskWindow_ = nullptr;
    RelocationTaskSheet* taskSheet_ = nullptr;
    SheetWindow* detailsWindow_ = nullptr;
};

}  // namespace sorvel
