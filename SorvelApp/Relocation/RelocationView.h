// The "Move to SSD" section's screen: the header with its guides, the drive card, the records' message, the
// candidates and the moved items side by side, and the move bar; with the move confirmation, the task sheet and
// the record details as sheets. It owns the section's controllers, draws their published state and changes files
// only through their operations.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationControllers.h"
#include "SorvelApp/Relocation/RelocationDialogs.h"
#include "SorvelApp/Shared/SectionScreen.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class Box;
class CleanupEngine;
class NotificationCenter;
class RelocationCandidateList;
class RelocationConfirmSheet;
class RelocationDriveArea;
class RelocationMovedItemsList;
class RelocationTaskSheet;
class SheetWindow;
class SorvelButton;
class SorvelNotice;
class SorvelSpinner;
class SorvelTelemetry;
class Text;

class RelocationView : public SectionScreen {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<RelocationControllers> controllers;
        CleanupEngine& cleanup;
        SorvelTelemetry& telemetry;
        NotificationCenter& notifications;
        // Each hook has the desktop's behaviour when empty.
        std::function<void(const FileURL&)> reveal = {};
        std::function<std::optional<std::vector<FileURL>>()> chooseFolders = {};
        std::function<void(const std::string& appPath)> quitApp = {};
        std::function<void(const std::string& address)> openURL = {};
        std::function<bool(const std::string& path)> exists = {};
        RelocationDialogPresenter presentDialog = {};
    };

    explicit RelocationView(Services services, QWidget* parent = nullptr);
    ~RelocationView() override;

    RelocationRecords& records() const { return *services_.controllers->records; }
    RelocationCandidates& moveCandidates() const { return *services_.controllers->candidates; }
    RelocationOperations& operations() const { return *services_.controllers->operations; }
    bool isBusy() const;

    // The screen's flags, for tests.
    bool confirming() const { return confirming_; }
    bool acknowledged() const { return acknowledged_; }
    const std::optional<RelocationJournal>& details() const { return details_; }
    bool showUnavailable() const { return showUnavailable_; }

    // The commands of its regions.
    void openMoveConfirmation();
    void cancelMoveConfirmation();
    void acceptMoveConfirmation();
    void toggleAcknowledged();
    void showDetails(const RelocationJournal& journal);
    void closeDetails();
    void showGuides();
    void undoRecord(const RelocationJournal& journal);
    void refreshDrivesAndRecords();
    void acceptDroppedURLs(const std::vector<FileURL>& urls);

    RelocationDriveArea* driveArea() const { return driveArea_; }
    RelocationCandidateList* candidates() const { return candidates_; }
    RelocationMovedItemsList* movedItems() const { return moved_; }
    SorvelButton* moveButton() const { return moveButton_; }
    Text* moveSummary() const { return summary_; }
    Text* spaceNote() const { return spaceNote_; }
    QWidget* banner() const { return banner_; }
    RelocationConfirmSheet* confirmSheet() const { return confirmSheet_; }
    RelocationTaskSheet* taskSheet() const { return taskSheet_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* header();
    QWidget* moveBar();
    void refresh();
    void updateBanner();
    void updateMoveBar();
    void updateCandidates();
    void updateTaskSheet();
    void presentConfirmation();
    void startMoveAfterConfirm();
    void presentDetails();
    void runCommand(const RelocationRecord& record, RelocationRecordRules::Command command);
    void confirmRecord(const RelocationRecordRules::Dialog& dialog,
                       const std::vector<std::pair<std::string, std::string>>& items, std::function<void()> confirmed);
    void confirmKeepDriveChanges(const RelocationJournal& journal);
    void chooseFolders();
    void reveal(const FileURL& url);
    void setDropTargeted(bool targeted);
    QWidget* dialogParent() const;

    Services services_;
    std::shared_ptr<RelocationView*> self_;
    bool confirming_ = false;
    bool acknowledged_ = false;
    std::optional<RelocationJournal> details_;
    bool showGuides_ = false;
    bool dropTargeted_ = false;
    bool showUnavailable_ = false;
    bool startAfterConfirm_ = false;

    RelocationDriveArea* driveArea_ = nullptr;
    QWidget* banner_ = nullptr;
    SorvelNotice* bannerNotice_ = nullptr;
    SorvelButton* showRecords_ = nullptr;
    QWidget* dismiss_ = nullptr;
    Box* candidatesCard_ = nullptr;
    RelocationCandidateList* candidates_ = nullptr;
    RelocationMovedItemsList* moved_ = nullptr;
    Text* summary_ = nullptr;
    Text* spaceNote_ = nullptr;
    SorvelSpinner* spinner_ = nullptr;
    SorvelButton* moveButton_ = nullptr;
    QWidget* guidesButton_ = nullptr;
    SheetWindow* confirmWindow_ = nullptr;
    RelocationConfirmSheet* confirmSheet_ = nullptr;
    SheetWindow* taskWindow_ = nullptr;
    RelocationTaskSheet* taskSheet_ = nullptr;
    SheetWindow* detailsWindow_ = nullptr;
};

}  // namespace sorvel
