/*
 * Draws the screen from published state in one direction. A change in the controller or the engine
 * leads to refresh(), which asks LeftoversPresentation::make for a fresh picture, stores it in
 * shown_ and sets the widgets from it. Clicks on boxes and buttons call the controller, and their
 * effect comes back as another change; only the open groups are kept and changed here.
 * rebuildGroups() turns the groups into blocks, a slice per turn of the event loop when there are
 * many. While the screen is hidden the handlers draw nothing, and showEvent() catches up before it
 * asks for a new scan.
 */
#include "SorvelApp/Uninstall/AppLeftoversView.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Uninstall/LeftoverGroupView.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QVBoxLayout>

#include <chrono>

namespace sorvel {

using Shown = LeftoversPresentation;

// The fixed widgets are made once, with empty texts where the state decides them. refresh()
// dereferences nearly all of these pointers, so the subscriptions and the first draw come after
// the last widget is made.
AppLeftoversView::AppLeftoversView(Services services, std::set<std::string> knownIdentifiers, QWidget* parent)
    : View(parent), services_(std::move(services)), knownIdentifiers_(std::move(knownIdentifiers)) {
    setObjectName(QStringLiteral("leftovers"));
    // A paused rebuildGroups() comes back through a full refresh(), so the next slice is built
    // from the state as it is then, not as it was when the build stopped.
    buildMore_ = Observe::Coalescer(this, [this] { refresh(); });

    // The header.
    auto* title = new Text(qs(Shown::title), {.size = 20, .weight = FontWeight::semibold});
    Accessibility::setHeader(title);
    selectAll_ = new SorvelButton(QString(), false);
    connect(selectAll_, &QAbstractButton::clicked, this, [this] { toggleSelectAll(); });
    auto* explanation = new Text(qs(Shown::explanation), {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});
    summary_ = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    summary_->setObjectName(QStringLiteral("leftoversSummary"));
    Box* header =
        VStack(Qt::AlignLeft, 6,
               {fillWidth(HStack(Qt::AlignVCenter, 8, {title, Spacer{}, selectAll_})), explanation, summary_});

    auto* notice = new SorvelNotice(qs(Shown::notice), "shield");

    // What stayed after a cleanup, and a search that ended without its list.
    checkAgain_ = new SorvelButton(qs(Shown::checkAgain), false);
    connect(checkAgain_, &QAbstractButton::clicked, this, [this] { checkAgain(); });
    failureRow_ = fillWidth(HStack(
        Qt::AlignVCenter, 8,
        {new Text(qs(Shown::failureRow), {.size = 12, .color = SorvelPalette::coralInk}), Spacer{}, checkAgain_}));
    // A widget has one parent, so the second row needs a button of its own. Both call
    // checkAgain(), and refresh() enables both from the same flag.
    retry_ = new SorvelButton(qs(Shown::checkAgain), false);
    connect(retry_, &QAbstractButton::clicked, this, [this] { checkAgain(); });
    searchFailure_ = new Text({}, {.size = 12, .color = SorvelPalette::coralInk, .truncates = true});
    searchFailure_->setObjectName(QStringLiteral("searchFailure"));
    searchFailureRow_ = fillWidth(HStack(Qt::AlignVCenter, 8, {searchFailure_, Spacer{}, retry_}));

    // The three contents.
    auto* spinner = new SorvelSpinner(16, SorvelPalette::violet);
    Accessibility::setHidden(spinner);
    searching_ = HStack(Qt::AlignVCenter, 8, {spinner, new Text(qs(Shown::searching), {.size = 12})});
    searching_->setObjectName(QStringLiteral("searching"));
    auto* check = new SymbolView("checkmark.circle", 16, SorvelPalette::violet);
    Accessibility::setHidden(check);
    // Wraps rather than widening the pane past a narrow window at larger text.
    empty_ = padded(HStack(Qt::AlignVCenter, 10,
                           {check, fillWidth(new Text(qs(Shown::nothingFound), {.size = 12, .wraps = true}))}),
                    Edges::symmetric(0, 20));
    empty_->setObjectName(QStringLiteral("nothingFound"));
    list_ = VStack(Qt::AlignLeft, 0, {});

    Box* column = VStack(Qt::AlignLeft, 16,
                         {fillWidth(header), fillWidth(notice), failureRow_, searchFailureRow_, searching_,
                          fillWidth(empty_), fillWidth(list_), Spacer{}});
    column->padding(25);
    scroll_ = new ScrollView(column);

    // The pinned footer.
    auto* warning = new Text(qs(Shown::warning), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    spinner_ = new SorvelSpinner(12, SorvelPalette::violet);
    Accessibility::setHidden(spinner_);
    status_ = new Text({}, {.size = 11, .wraps = true});
    status_->setObjectName(QStringLiteral("cleanupStatus"));
    cancelCleanup_ = new SorvelButton(qs(Shown::cancelCleanup), false);
    connect(cancelCleanup_, &QAbstractButton::clicked, this, [this] { services_.leftovers.cancelCleanup(); });
    progressRow_ = fillWidth(HStack(Qt::AlignVCenter, 10, {spinner_, status_, Spacer{}, cancelCleanup_}));
    deleteSummary_ = new Text({}, {.size = 12, .weight = FontWeight::medium, .design = FontDesign::monospaced});
    deleteSummary_->setObjectName(QStringLiteral("deleteSummary"));
    delete_ = new SorvelButton(QString(), true);
    connect(delete_, &QAbstractButton::clicked, this, [this] { deleteSelected(); });
    deleteBar_ = fillWidth(HStack(Qt::AlignVCenter, 8, {deleteSummary_, Spacer{}, delete_}));
    Box* divider = VStack(Qt::AlignLeft, 0, {});
    divider->background(SorvelPalette::line);
    divider->setFixedHeight(1);
    Box* footer = VStack(Qt::AlignLeft, 10, {fillWidth(divider), warning, progressRow_, deleteBar_});
    footer->padding(20);
    footer->background(SorvelPalette::card);
    footer_ = footer;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the scroll area all spare height. The footer lies outside it, so it stays
    // in place while the list scrolls.
    layout->addWidget(scroll_, 1);
    layout->addWidget(footer_);

    AppLeftoversController& leftovers = services_.leftovers;
    CleanupEngine& cleanup = services_.cleanup;
    // Drawn once a turn however many values changed, and only while the screen can be seen (showing it draws it
    // whole): a search reports in bursts, and a run or a move on another screen tells its progress many times a
    // second. The progress alone changes only the footer's line, which is drawn without working out the list again.
    Observe::coalesced(this, leftovers.items, leftovers.sizes, leftovers.partial, leftovers.loading,
                       leftovers.measuring, leftovers.checked, leftovers.selected, leftovers.failureReasons,
                       leftovers.searchFailure, cleanup.busy, [this] {
                           // refresh() ends up in refreshStatus() as well, so a status redraw
                           // still waiting would only repeat it. Nothing is lost by dropping it
                           // while hidden, since showEvent() draws everything.
                           statusLine_.drop();
                           if (isVisible()) refresh();
                       });
    // busy is in the list above, not here: it goes into Shown::make and decides which footer row
    // shows, which needs a full refresh. The coalescer is kept so that the handler above can drop
    // it.
    statusLine_ = Observe::coalesced(this, cleanup.cancellationRequested, cleanup.externalLabel, cleanup.progress,
                                     cleanup.waitingForSystem, cleanup.fileActivity, cleanup.currentLocation, [this] {
                                         if (isVisible()) refreshStatus();
                                     });
    // The widget is not visible yet, so this sets texts and visibility but builds no rows; those
    // wait for showEvent().
    refresh();
}

AppLeftoversView::~AppLeftoversView() = default;

// Qt already reports the widget as visible when this event arrives, so refresh() passes its
// isVisible() test and builds rows. Restoring a minimized window sends a show event too, and so
// asks for another scan.
void AppLeftoversView::showEvent(QShowEvent* event) {
    View::showEvent(event);
    // Rows left unbuilt while hidden are built now.
    refresh();
    // Each showing asks for a check; one already running takes it as its next.
    services_.leftovers.scan(knownIdentifiers_);
}

// An equal set is ignored, so the host may pass its set repeatedly without starting scans. While
// hidden the new set is only stored, and the scan in showEvent() uses it.
void AppLeftoversView::setKnownIdentifiers(std::set<std::string> identifiers) {
    if (identifiers == knownIdentifiers_) return;
    knownIdentifiers_ = std::move(identifiers);
    if (isVisible()) services_.leftovers.scan(knownIdentifiers_);
}

// Drawing is coalesced, so the controller may already hold newer items than the button shows. The
// paths and the direction therefore come from the last refresh(), and only the current selection
// is read now.
void AppLeftoversView::toggleSelectAll() {
    services_.leftovers.select(
        Shown::toggledSelectAll(services_.leftovers.selected.get(), drawnReadyPaths_, drawnClears_));
}

void AppLeftoversView::checkAgain() {
    AppLeftoversController& leftovers = services_.leftovers;
    // Tested before the reasons are forgotten, so a click during a running search leaves the
    // failure row's reasons in place.
    if (leftovers.loading.get() || leftovers.measuring.get()) return;
    leftovers.forgetFailureReasons();
    leftovers.scan(knownIdentifiers_);
}

void AppLeftoversView::deleteSelected() {
    AppLeftoversController& leftovers = services_.leftovers;
    const std::vector<AppLeftover> chosen = leftovers.selectedItems();
    if (chosen.empty()) return;
    // The button may still look enabled for a moment after a run or search has started, because
    // the redraw waits for a later turn. Testing the live values here keeps a second deletion from
    // starting. Telemetry comes after these tests, so it counts only selections that are handed
    // on, and it is given their number, not their paths.
    if (services_.cleanup.busy.get() || leftovers.loading.get() || leftovers.measuring.get()) return;
    services_.telemetry.trackFeatureAction(
        SorvelFeature::applications, TelemetryAction::cleanSelection,
        {{"selected_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(chosen.size()))}});
    // The outcome comes back to the controller; the footer follows the engine meanwhile.
    leftovers.clean(chosen);
}

void AppLeftoversView::toggleExpanded(const std::string& group) {
    // erase() returns 1 when the group was open, which closes it, and 0 when it was closed, which
    // opens it. No subscription covers this set, so the redraw is asked for directly. An id stays
    // here when its group leaves the list, so the group is open if it returns.
    if (!expandedGroups_.erase(group)) expandedGroups_.insert(group);
    refresh();
}

void AppLeftoversView::refresh() {
    CleanupEngine& cleanup = services_.cleanup;
    // Comes first: everything below reads shown_, and so does refreshStatus().
    shown_ = Shown::make(services_.leftovers, cleanup.busy.get());

    selectAll_->setVisible(shown_.selectAllTitle.has_value());
    selectAll_->setText(qs(shown_.selectAllTitle.value_or("")));
    selectAll_->setEnabled(shown_.selectAllEnabled);
    // Saved in the same pass as the title, so toggleSelectAll() does what the button says.
    drawnReadyPaths_ = shown_.readyPaths;
    drawnClears_ = shown_.selectAllClears;
    summary_->setVisible(shown_.summary.has_value());
    summary_->setText(qs(shown_.summary.value_or("")));

    failureRow_->setVisible(shown_.showsFailureRow);
    checkAgain_->setEnabled(shown_.checkAgainEnabled);
    searchFailureRow_->setVisible(!shown_.searchFailure.empty());
    searchFailure_->setText(qs(shown_.searchFailure));
    retry_->setEnabled(shown_.checkAgainEnabled);

    const bool searching = shown_.content == Shown::Content::searching;
    // isHidden() is read before setVisible() changes it, so the fade runs when the search block
    // appears and not at each refresh during the search.
    if (searching && searching_->isHidden()) fadeIn(searching_);
    searching_->setVisible(searching);
    empty_->setVisible(shown_.content == Shown::Content::empty);
    list_->setVisible(shown_.content == Shown::Content::groups);
    // Rows are built only while they can be seen: a hidden list does not rebuild thousands of rows at each step
    // of a search that a Home scan runs.
    if ((shown_.groups != builtGroups_ || expandedGroups_ != builtExpanded_) && isVisible()) rebuildGroups();
    std::vector<std::string> itemPaths;
    for (const auto& item : services_.leftovers.items.get()) itemPaths.push_back(item.url.path);
    // Compares paths and their order only, so sizes arriving for the same items do not fade the
    // list again. isVisibleTo(this) asks whether the list shows within this screen, which the
    // setVisible() call above has just decided.
    if (itemPaths != drawnItemPaths_) {
        drawnItemPaths_ = std::move(itemPaths);
        if (list_->isVisibleTo(this)) fadeIn(list_);
    }

    progressRow_->setVisible(shown_.showsCleanupProgress);
    spinner_->setVisible(shown_.showsCleanupProgress);
    refreshStatus();
    // The delete bar and the progress row exclude each other, so nothing can be deleted from here
    // while a cleanup shows its progress.
    deleteBar_->setVisible(!shown_.showsCleanupProgress);
    deleteSummary_->setText(qs(shown_.deleteBarText));
    delete_->setText(qs(shown_.deleteTitle));
    delete_->setEnabled(shown_.deleteEnabled);
}

void AppLeftoversView::refreshStatus() {
    CleanupEngine& cleanup = services_.cleanup;
    status_->setText(qs(cleanup.statusText()));
    // shown_ dates from the last full refresh, while canCancel() is read live; the button needs
    // both.
    cancelCleanup_->setVisible(shown_.showsCleanupProgress && cleanup.canCancel());
}

void AppLeftoversView::fadeIn(QWidget* block) {
    // The qualifier is needed because this member hides the free function of the same name.
    sorvel::fadeIn(block, Animation::easeInOut(0.22), environment().sorvelReduceMotion);
}

// Moves each block that can stay from builtByID_ into next and builds replacements for the others,
// since a block has no way to be updated. Ids are the map keys, so the list must hold each id
// once.
void AppLeftoversView::rebuildGroups() {
    AppLeftoversController& leftovers = services_.leftovers;
    const auto started = std::chrono::steady_clock::now();
    // The clock counts only once 48 blocks are built in this pass. If 48 take 30 ms, the 49th
    // changed group waits; if they take 5 ms, building goes on until 12 ms have passed. With slow
    // blocks, 200 changed groups take five passes: four of 48 and one of 8.
    constexpr auto budget = std::chrono::milliseconds(12);
    std::map<std::string, BuiltGroup> next;
    std::vector<LeftoverGroupView*> order;
    bool complete = true;
    std::size_t builtNow = 0;
    for (const auto& group : shown_.groups) {
        const bool expanded = expandedGroups_.count(group.id) > 0;
        auto found = builtByID_.find(group.id);
        const bool current =
            found != builtByID_.end() && found->second.shown == group && found->second.expanded == expanded;
        // A few dozen blocks are built at once whatever they take; more wait once the budget is spent.
        if (!current && complete && builtNow >= 48 && std::chrono::steady_clock::now() - started >= budget)
            complete = false;
        if (current || !complete) {
            // Unchanged, or waiting for its turn: the block stays as it is until then.
            if (found == builtByID_.end()) continue;
            // A changed group that must wait keeps its old block and its old record, so the next
            // pass still sees it as out of date. A group without a block is left out of the list
            // until its turn.
            order.push_back(found->second.view);
            next.emplace(group.id, std::move(found->second));
            builtByID_.erase(found);
            continue;
        }
        // Copied because group refers into shown_, which the next refresh() replaces while the
        // block's actions live on.
        const std::string id = group.id;
        const std::set<std::string> ready = group.readyPaths;
        LeftoverGroupView::Actions actions{
            .tickGroup =
                [&leftovers, ready](bool tick) {
                    leftovers.select(Shown::toggledGroup(leftovers.selected.get(), ready, tick));
                },
            .toggleExpanded = [this, id] { toggleExpanded(id); },
            .tickItem =
                [&leftovers](const std::string& path, bool tick) {
                    // A copy of the selection at the time of the click; it is changed and handed
                    // back whole, so ticks made since the block was built are kept.
                    auto selection = leftovers.selected.get();
                    if (tick)
                        selection.insert(path);
                    else
                        selection.erase(path);
                    leftovers.select(std::move(selection));
                },
            .reveal =
                [this](const std::string& path) {
                    if (services_.reveal) services_.reveal(FileURL(path));
                },
        };
        auto* view = new LeftoverGroupView(group, expanded, std::move(actions));
        ++builtNow;
        if (found != builtByID_.end()) {
            // The widget whose click led here may be the old block: it goes once the click is over.
            found->second.view->hide();
            found->second.view->deleteLater();
            builtByID_.erase(found);
        }
        order.push_back(view);
        next.emplace(id, BuiltGroup{group, expanded, view});
    }
    // The loop above visits every group even after the budget is spent, so what remains here
    // belongs to groups no longer listed.
    for (auto& [id, gone] : builtByID_) {
        gone.view->hide();
        gone.view->deleteLater();
    }
    builtByID_ = std::move(next);
    if (order != groupViews_) {
        // Replaced and removed blocks are still alive here, because deleteLater() waits for the
        // event loop, so the old pointers can be used. When the order is unchanged the layout is
        // not touched.
        for (LeftoverGroupView* view : groupViews_) list_->layout()->removeWidget(view);
        for (LeftoverGroupView* view : order) {
            list_->add(fillWidth(view));
            view->show();
        }
        groupViews_ = std::move(order);
    }
    builtExpanded_ = expandedGroups_;
    if (complete) {
        builtGroups_ = shown_.groups;
        // A change in the data may have finished the build before a requested turn came. The
        // request must go then, because groupsBuilt() reads it as work still waiting.
        buildMore_.drop();
        return;
    }
    // An empty record cannot equal a list that has groups, so the refresh requested next enters
    // rebuildGroups() again. Blocks built in this pass count as current there, and the work moves
    // on to the ones after them.
    builtGroups_.clear();
    buildMore_.request();
}

}  // namespace sorvel
