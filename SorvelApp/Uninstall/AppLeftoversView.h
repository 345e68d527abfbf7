// "Leftovers from removed apps": the settings and data folders in the user's Library that no installed app owns,
// grouped by identifier, to tick and delete permanently through the cleanup engine. It keeps only which groups are
// open; everything else is the leftovers controller's and the engine's published state. Shown inside the
// Applications screen's detail area, which hands it the identifiers of the apps it knows to be installed or running.
#pragma once

#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/View.h"
#include "SorvelApp/Uninstall/Logic/LeftoversPresentation.h"
#include "platform/FileURL.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class AppLeftoversController;
class Box;
class CleanupEngine;
class LeftoverGroupView;
class SorvelButton;
class SorvelSpinner;
class SorvelTelemetry;
class Text;

class AppLeftoversView : public View {
    Q_OBJECT

public:
    // What the host builds the screen with; every reference must outlive it.
    struct Services {
        AppLeftoversController& leftovers;
        CleanupEngine& cleanup;
        SorvelTelemetry& telemetry;
        // Shows a leftover in the file manager.
        std::function<void(const FileURL&)> reveal;
    };

    AppLeftoversView(Services services, std::set<std::string> knownIdentifiers, QWidget* parent = nullptr);
    ~AppLeftoversView() override;

    // A new set starts a new check while the screen is shown.
    void setKnownIdentifiers(std::set<std::string> identifiers);
    const std::set<std::string>& knownIdentifiers() const { return knownIdentifiers_; }

    // The buttons' operations.
    void toggleSelectAll();
    void checkAgain();
    void deleteSelected();
    void toggleExpanded(const std::string& group);
    const std::set<std::string>& expandedGroups() const { return expandedGroups_; }

    const LeftoversPresentation& shown() const { return shown_; }
    const std::vector<LeftoverGroupView*>& groupViews() const { return groupViews_; }
    // Whether every group's block shows its group, or some wait for their turn.
    bool groupsBuilt() const { return !buildMore_.isPending(); }
    SorvelButton* selectAllButton() const { return selectAll_; }
    SorvelButton* checkAgainButton() const { return checkAgain_; }
    SorvelButton* searchRetryButton() const { return retry_; }
    SorvelButton* deleteButton() const { return delete_; }
    SorvelButton* cancelCleanupButton() const { return cancelCleanup_; }
    // The list and the pinned footer.
    QWidget* content() const { return scroll_; }
    QWidget* searchProgress() const { return searching_; }
    QWidget* footer() const { return footer_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshStatus();
    // Each group's block shows its presentation: blocks whose group is unchanged stay, the others are built in list
    // order for a frame's time at a turn of the event loop, the rest at the next turns.
    void rebuildGroups();
    // The search spinner fades in; at once under reduced motion.
    void fadeIn(QWidget* block);

    Services services_;
    std::set<std::string> knownIdentifiers_;
    std::set<std::string> expandedGroups_;
    LeftoversPresentation shown_;
    std::vector<LeftoverGroupPresentation> builtGroups_;
    std::set<std::string> builtExpanded_;
    // The leftover paths last drawn: a change fades the list in.
    std::vector<std::string> drawnItemPaths_;
    // The select-all button acts on what it showed when it was drawn.
    std::set<std::string> drawnReadyPaths_;
    bool drawnClears_ = false;

    Text* summary_ = nullptr;
    SorvelButton* selectAll_ = nullptr;
    QWidget* failureRow_ = nullptr;
    SorvelButton* checkAgain_ = nullptr;
    QWidget* searchFailureRow_ = nullptr;
    Text* searchFailure_ = nullptr;
    SorvelButton* retry_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* searching_ = nullptr;
    QWidget* empty_ = nullptr;
    Box* list_ = nullptr;
    std::vector<LeftoverGroupView*> groupViews_;
    struct BuiltGroup {
        LeftoverGroupPresentation shown;
        bool expanded = false;
        LeftoverGroupView* view = nullptr;
    };
    std::map<std::string, BuiltGroup> builtByID_;
    // The groups left for the next turn of the event loop.
    Observe::Coalescer buildMore_;
    // The footer's progress line alone.
    Observe::Coalescer statusLine_;
    QWidget* footer_ = nullptr;
    QWidget* progressRow_ = nullptr;
    SorvelSpinner* spinner_ = nullptr;
    Text* status_ = nullptr;
    SorvelButton* cancelCleanup_ = nullptr;
    QWidget* deleteBar_ = nullptr;
    Text* deleteSummary_ = nullptr;
    SorvelButton* delete_ = nullptr;
};

}  // namespace sorvel
