/*
 * Turns clicks and application notifications into published state, usage reports and calls on the
 * session's objects. The setters for mode, sort order and kinds return early on an unchanged
 * value, so a report stands for a real change and goes out before the new value is published.
 * Previews and Item menu actions first resolve their node through urlInTree(), and an id outside
 * the current tree ends there without effect. Notifications reach the same commands, but only
 * between setActive(true) and setActive(false).
 */
#include "SorvelApp/Explore/Logic/ExploreScreenController.h"

#include "SorvelApp/Explore/Logic/ExploreTelemetry.h"
#include "SorvelApp/Explore/Logic/NameFilterRunner.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "model/NodeStore.h"
#include "platform/UserDefaults.h"

#include <utility>

namespace sorvel {

ExploreScreenController::ExploreScreenController(Services services) : services_(std::move(services)) {}

ExploreScreenController::~ExploreScreenController() = default;

void ExploreScreenController::setExploreMode(ExploreMode mode) {
    if (mode == exploreMode.get()) return;
    trackExploreAction(services_.telemetry, TelemetryAction::filter);
    exploreMode = mode;
}

const std::string& ExploreScreenController::query() const { return services_.filter.query(); }

// Compares with the runner's own text, as no copy is kept here that could drift from it.
bool ExploreScreenController::setQuery(const std::string& query) {
    if (query == services_.filter.query()) return false;
    services_.filter.setQuery(query);
    return true;
}

void ExploreScreenController::setSortKey(OutlineSortKey key) {
    if (key == sortKey.get()) return;
    trackExploreAction(services_.telemetry, TelemetryAction::sort);
    sortKey = key;
}

// Opening and closing are both changes, so each sends a report, under the same action as a mode
// change.
void ExploreScreenController::setShowKinds(bool show) {
    if (show == showKinds.get()) return;
    trackExploreAction(services_.telemetry, TelemetryAction::filter);
    showKinds = show;
}

bool ExploreScreenController::colorByKind() const { return services_.defaults.boolForKey(colorByKindKey); }

// Writes straight to the defaults without comparing or reporting. colorByKind() reads the same key
// on each call, so there is no cached value to keep in step.
void ExploreScreenController::setColorByKind(bool colorByKind) {
    services_.defaults.set(colorByKindKey, PropertyListValue(colorByKind));
}

// Reports only the step from no sheet to a sheet. Going from node 5 to node 9 while the sheet is
// up replaces the id without a second report, and nullopt closes it without one.
void ExploreScreenController::setGetInfoNodeID(std::optional<NodeID> id) {
    if (id && !getInfoNodeID.get()) trackExploreAction(services_.telemetry, TelemetryAction::inspect);
    getInfoNodeID = id;
}

// Counts like Get Info: a report when a preview opens, none when one file replaces another. The
// test has to come before the assignment, which moves the URL away and overwrites the old state.
void ExploreScreenController::setPreviewURL(std::optional<FileURL> url) {
    if (url && !previewURL.get()) trackExploreAction(services_.telemetry, TelemetryAction::preview);
    previewURL = std::move(url);
}

NodeID ExploreScreenController::targetNodeID() const {
    return ExploreScreenRules::targetNodeID(services_.navigation.selection.get(),
                                            services_.navigation.treemapRootID.get());
}

std::string ExploreScreenController::contentKey() const {
    const ScanSession& session = services_.session;
    return ExploreScreenRules::contentKey(session.isScanning.get(), session.store.get() != nullptr, exploreMode.get(),
                                          query());
}

// Valid ids run from 0 to count() - 1. The check keeps a negative id, or one left over from a
// larger tree, from reaching url().
std::optional<FileURL> ExploreScreenController::urlInTree(NodeID id) const {
    const auto& store = services_.session.store.get();
    if (!store || id < 0 || id >= store->count()) return std::nullopt;
    return store->url(id);
}

// The location is resolved before anything changes, so an id outside the tree leaves both the
// selection and the current preview as they were.
void ExploreScreenController::preview(NodeID id) {
    auto url = urlInTree(id);
    if (!url) return;
    services_.navigation.select(id);
    setPreviewURL(std::move(url));
}

void ExploreScreenController::showInfoForTarget() { setGetInfoNodeID(targetNodeID()); }

// Unlike preview(), this leaves the selection alone: the target may be the folder shown, with
// nothing selected.
void ExploreScreenController::previewTarget() {
    if (auto url = urlInTree(targetNodeID())) setPreviewURL(std::move(url));
}

void ExploreScreenController::scanHomeFolder() {
    trackExploreAction(services_.telemetry, TelemetryAction::chooseFolder);
    services_.session.startScan(services_.home);
}

void ExploreScreenController::requestOpenPanel() { services_.notifications.post(Notifications::RequestOpenPanel{}); }

// The callbacks capture this, so their subscriptions are held as members and must not outlast the
// controller. Deactivating cancels both, and activating again replaces them with new ones.
void ExploreScreenController::setActive(bool active) {
    active_ = active;
    if (!active) {
        showGetInfoObservation_.cancel();
        menuActionObservation_.cancel();
        return;
    }
    using namespace Notifications;
    NotificationCenter& center = services_.notifications;
    showGetInfoObservation_ =
        center.observe<ShowGetInfo>([this](const ShowGetInfo& note) { handleShowGetInfo(note.node); });
    menuActionObservation_ =
        center.observe<MenuAction>([this](const MenuAction& note) { handleMenuAction(note.action); });
}

// The handler is public and can be called without a notification, so it checks the flag itself.
void ExploreScreenController::handleShowGetInfo(NodeID node) {
    if (active_) setGetInfoNodeID(node);
}

void ExploreScreenController::handleMenuAction(ItemMenuAction action) {
    if (active_) perform(action);
}

// The URL is looked up before the action is examined, so Get Info also needs a node inside the
// tree. It is answered here by publishing the id; the other actions go to the act callback, and
// nothing happens when that is empty.
void ExploreScreenController::perform(ItemMenuAction action) {
    const NodeID id = targetNodeID();
    const auto url = urlInTree(id);
    if (!url) return;
    if (action == ItemMenuAction::getInfo) return setGetInfoNodeID(id);
    if (services_.act) services_.act(action, id, *url);
}

}  // namespace sorvel
