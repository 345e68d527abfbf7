// What the Files screen keeps of its own: the mode, the list's order, whether the kinds popover is open, the node
// whose Get Info sheet is up and the file being previewed, with the commands that change them and act on the
// session's tree. The tree, the selection, the size mode and the kinds belong to the session, the name filter's
// text to its runner. Main thread only; the view renders this state and forwards clicks.
#pragma once

#include "SorvelApp/Explore/Logic/ExploreScreenRules.h"
#include "SorvelApp/Explore/Logic/OutlineSortKey.h"
#include "SorvelApp/Shared/Logic/ItemMenuAction.h"
#include "model/NodeID.h"
#include "platform/FileURL.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <functional>
#include <optional>
#include <string>

namespace sorvel {

class NameFilterRunner;
class NotificationCenter;
class ScanNavigation;
class ScanSession;
class SorvelTelemetry;
class UserDefaults;

class ExploreScreenController {
public:
    // Runs an Item menu action other than Get Info on a node of the tree, at its location.
    using Act = std::function<void(ItemMenuAction action, NodeID id, const FileURL& url)>;

    // Every reference must outlive the controller.
    struct Services {
        // The tree and where the user is in it; the text the tree is filtered by.
        ScanSession& session;
        ScanNavigation& navigation;
        NameFilterRunner& filter;
        SorvelTelemetry& telemetry;
        // Where "colour by kind" is stored.
        UserDefaults& defaults;
        // Get Info and the Item menu arrive here, the request for the open panel leaves.
        NotificationCenter& notifications;
        // Where the empty state's scan starts.
        FileURL home;
        Act act;
    };

    explicit ExploreScreenController(Services services);
    ~ExploreScreenController();
    ExploreScreenController(const ExploreScreenController&) = delete;
    ExploreScreenController& operator=(const ExploreScreenController&) = delete;

    static constexpr const char* colorByKindKey = "treemapColorByKind";

    // Assigned only through the commands below, which report each change.
    Published<ExploreMode> exploreMode{ExploreMode::treemap};
    Published<OutlineSortKey> sortKey{OutlineSortKey::size};
    Published<bool> showKinds{false};
    Published<std::optional<NodeID>> getInfoNodeID;
    Published<std::optional<FileURL>> previewURL;

    void setExploreMode(ExploreMode mode);
    const std::string& query() const;
    // False when the text is the one already filtered by.
    bool setQuery(const std::string& query);
    void setSortKey(OutlineSortKey key);
    void setShowKinds(bool show);
    // Stored across launches.
    bool colorByKind() const;
    void setColorByKind(bool colorByKind);
    void setGetInfoNodeID(std::optional<NodeID> id);
    void setPreviewURL(std::optional<FileURL> url);
    // A sheet that went away by its own means, or could not be shown: no report, and the next request opens it.
    void getInfoDismissed() { getInfoNodeID = std::nullopt; }
    void previewDismissed() { previewURL = std::nullopt; }

    // The selection, else the folder shown.
    NodeID targetNodeID() const;
    // What the content area's fade is keyed by.
    std::string contentKey() const;

    // The callbacks the hosted views are given.
    void preview(NodeID id);
    void showInfoForTarget();
    void previewTarget();
    void scanHomeFolder();
    void requestOpenPanel();

    // The application's Get Info and Item menu notifications are answered only while the screen is active.
    void setActive(bool active);
    bool isActive() const { return active_; }
    void handleShowGetInfo(NodeID node);
    void handleMenuAction(ItemMenuAction action);
    void perform(ItemMenuAction action);

private:
    // The node's location when it lies in the session's tree.
    std::optional<FileURL> urlInTree(NodeID id) const;

    Services services_;
    bool active_ = false;
    Subscription showGetInfoObservation_;
    Subscription menuActionObservation_;
};

}  // namespace sorvel
