// The "Move to SSD" section's screen: the header with its guides, the drive card, the records' message, the
// candidates and the moved items side by side, and the move bar; with the move confirmation, the task sheet and
// the record details as sheets. It owns the section's controllers, draws their published state and changes files
// only through their operations.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationControllers.h"
#include "SorvelApp/Relocation/RelocationDialogs.h"
#include "SorvelApp/Relocation/RelocationSheets.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "platform/Lifetime.h"
#include "platform/PublishedView.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

class Box;
class CleanupEngine;
class NotificationCenter;
class RelocationCandidateList;
class RelocationDriveArea;
class RelocationMovedItemsList;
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
        // False when the app still runs and nothing could ask it to quit.
        std::function<bool(const std::string& appPath)> quitApp = {};
        std::function<void(const std::string& address)> openURL = {};
        RelocationDialogPresenter presentDialog = {};
    };

    explicit RelocationView(Services services, QWidget* parent = nullptr);
    ~RelocationView() override;

    RelocationRecords& records() const { return *services_.controllers->records; }
    RelocationCandidates& moveCandidates() const { return *services_.controllers->candidates; }
    RelocationOperations& operations() const { return *services_.controllers->operations; }
    bool isBusy() const;

    // The screen's flags, for tests.
    bool confirming() const { return sheets_->confirming(); }
    bool acknowledged() const { return sheets_->acknowledged(); }
    const std::optional<RelocationJournal>& details() const { return sheets_->details(); }
    bool showUnavailable() const { return showUnavailable_; }

    // The commands of its regions.
    void openMoveConfirmation() { sheets_->openMoveConfirmation(); }
    void cancelMoveConfirmation() { sheets_->cancelMoveConfirmation(); }
    void acceptMoveConfirmation() { sheets_->acceptMoveConfirmation(); }
    void toggleAcknowledged() { sheets_->toggleAcknowledged(); }
    void showDetails(const RelocationJournal& journal) { sheets_->showDetails(journal); }
    void closeDetails() { sheets_->closeDetails(); }
    void showGuides();
    void undoRecord(const RelocationJournal& journal) { sheets_->undoRecord(journal); }
    void refreshDrivesAndRecords();
    void acceptDroppedURLs(const std::vector<FileURL>& urls);

    RelocationDriveArea* driveArea() const { return driveArea_; }
    RelocationCandidateList* candidates() const { return candidates_; }
    RelocationMovedItemsList* movedItems() const { return moved_; }
    SorvelButton* moveButton() const { return moveButton_; }
    Text* moveSummary() const { return summary_; }
    Text* spaceNote() const { return spaceNote_; }
    QWidget* banner() const { return banner_; }
    RelocationConfirmSheet* confirmSheet() const { return sheets_->confirmSheet(); }
    RelocationTaskSheet* taskSheet() const { return sheets_->taskSheet(); }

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
    void chooseFolders();
    void reveal(const FileURL& url);
    void setDropTargeted(bool targeted);

    // The controllers' published state the screen only reads and follows.
    struct Shown {
        PublishedView<std::vector<RelocationDrive>> drives;
        PublishedView<std::vector<RelocationRecord>> records;
        PublishedView<bool> corrupt;
        PublishedView<std::optional<std::string>> message;
        PublishedView<RelocationCandidates::Tab> tab;
        PublishedView<std::string> search;
        PublishedView<bool> loadingApps;
        PublishedView<bool> loadingFolders;
        PublishedView<std::set<std::string>> selection;
        PublishedView<std::optional<RelocationTask>> task;
        PublishedView<bool> busy;
    };

    Services services_;
    Shown shown_;
    Lifetime lifetime_;
    std::unique_ptr<RelocationSheets> sheets_;
    bool showGuides_ = false;
    bool dropTargeted_ = false;
    bool showUnavailable_ = false;
    // What "Quit" said about an app it could not ask (its path and the words); it goes once the app has quit.
    std::optional<std::pair<std::string, std::string>> quitNotice_;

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
};

}  // namespace sorvel
