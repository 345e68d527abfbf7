/*
 * Puts the scan comparisons and the cleanup log on one screen behind a two-way picker and connects
 * them to the session, navigation, telemetry and notification services. Its own state is the
 * current tab and the id of the chosen baseline; scan data is read from the session when needed.
 * setTab() and selectBaseline() change that state and then call refresh(), which also runs when an
 * observed session or navigation value changes. Baseline choices are left to ScanBaseline and
 * drill-in decisions to ExploreJumps.
 */
#include "SorvelApp/History/HistoryView.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/History/CleanupLogCard.h"
#include "SorvelApp/History/Logic/ScanBaseline.h"
#include "SorvelApp/History/Logic/ScanComparison.h"
#include "SorvelApp/History/ScanComparisonsTab.h"
#include "SorvelApp/DesignSystem/SegmentedPicker.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtWidgets/QVBoxLayout>

namespace sorvel {

HistoryView::HistoryView(Services services, QWidget* parent) : SectionScreen(parent), services_(services) {
    setObjectName(QStringLiteral("history"));
    header_ = new SorvelPageHeader(qs(title), qs(subtitle));
    picker_ = new SegmentedPicker(QStringLiteral("History"), {qs(comparisonsTab), qs(cleanupLogTab)});
    picker_->setFixedWidth(320);
    connect(picker_, &SegmentedPicker::picked, this, [this](const QString& tag) { setTab(tag.toStdString()); });

    // The tab hands the user's choices back through these callbacks; the view keeps the selected
    // baseline and returns it to the tab through display().
    comparisons_ = new ScanComparisonsTab(ScanComparisonsTab::Actions{
        .selectBaseline = [this](const ScanSummary& summary) { selectBaseline(summary); },
        .openInExplore = [this](std::optional<NodeID> target) { openInExplore(target); },
    });
    cleanupLog_ = new CleanupLogCard(services_.cleanup);
    // The log keeps its height at the top of the scroll view.
    auto* scroll = new ScrollView(VStack(Qt::AlignLeft, 0, {cleanupLog_, Spacer{}}));
    cleanupScroll_ = scroll;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(padded(header_, Edges{19, 30, 25, 30}));
    layout->addWidget(padded(picker_, Edges{0, 30, 18, 30}), 0, Qt::AlignLeft);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(23, 0, 23, 23);
    contentLayout->setSpacing(0);
    // Both tabs share this layout with equal stretch. A hidden widget takes no room in a Qt
    // layout, so the one refresh() leaves visible gets the whole area.
    contentLayout->addWidget(comparisons_, 1);
    contentLayout->addWidget(cleanupScroll_, 1);
    layout->addWidget(content, 1);

    // Every published member the screen reads redraws it.
    ScanSession& session = services_.session;
    // Registered after the widgets exist, because refresh() uses the picker and both tabs. The
    // cleanup engine is not in the list: the log card observes it on its own.
    Observe::changes(this, session.history, session.currentSummaryID, session.isScanning, session.unreadableCount,
                     session.store, services_.navigation.sizeMode, session.scanRootID, [this] { refresh(); });
    // Sets the first state; until this runs neither tab has been hidden and the comparisons have
    // nothing to display.
    refresh();
}

HistoryView::~HistoryView() = default;

// Expects one of the two tab labels, which also serve as the picker's tags. Any other text shows
// the comparisons, since only cleanupLogTab is tested for.
void HistoryView::setTab(std::string tab) {
    tab_ = std::move(tab);
    refresh();
}

std::optional<ScanSummary> HistoryView::latestSummary() const {
    return ScanBaseline::latestSummary(services_.session.history.get());
}

std::vector<ScanSummary> HistoryView::baselineCandidates() const {
    return ScanBaseline::baselineCandidates(services_.session.history.get());
}

// selected_ may name a scan that is no longer in the history or is now the latest one.
// ScanBaseline then falls back to a default choice, so the id need not be cleared when the history
// changes.
std::optional<ScanSummary> HistoryView::effectiveBaseline() const {
    return ScanBaseline::effectiveBaseline(services_.session.history.get(), selected_);
}

// Only the id is kept, so later lookups find the summary in the current history. A baseline that
// is not compatible with the latest scan is accepted as well; the flag goes to telemetry and does
// not block the choice.
void HistoryView::selectBaseline(const ScanSummary& summary) {
    selected_ = summary.id;
    const bool compatible = ScanBaseline::comparableWithLatest(services_.session.history.get(), summary);
    services_.telemetry.trackFeatureAction(SorvelFeature::history, TelemetryAction::compare,
                                           {{"compatible", SorvelTelemetryProperty::flag(compatible)}});
    refresh();
}

std::vector<std::string> HistoryView::changedFolderNames(const ScanSummary& latest, const ScanSummary& baseline) {
    return sorvel::changedFolderNames(latest, baseline);
}

std::optional<NodeID> HistoryView::drillInTarget(std::string_view folderName, const ScanSummary& latest) const {
    return ExploreJumps::drillInTarget(folderName, latest, loadedScan());
}

void HistoryView::openInExplore(std::optional<NodeID> target) {
    const std::optional<ExploreJump> jump = ExploreJumps::jump(target, loadedScan());
    if (!jump) return;
    services_.telemetry.trackFeatureAction(SorvelFeature::history, TelemetryAction::inspect);
    // The root and selection are set before the notification is posted, so that whatever reacts to
    // it by opening Explore finds the new target already in place.
    services_.navigation.jump(jump->treemapRoot, jump->selection);
    services_.notifications.post(Notifications::Navigate{"Explore"});
}

// Built afresh for each call, so a decision rests on the values of that moment. The store is held
// by shared pointer, which keeps the tree alive for as long as the returned value exists, even if
// the session moves on to another one.
LoadedScan HistoryView::loadedScan() const {
    const ScanSession& session = services_.session;
    return LoadedScan{
        .isScanning = session.isScanning.get(),
        .currentSummaryID = session.currentSummaryID.get(),
        .store = session.store.get(),
        .unreadableCount = session.unreadableCount.get(),
        .sizeMode = services_.navigation.sizeMode.get(),
        .scanRootID = session.scanRootID.get(),
    };
}

QWidget* HistoryView::shownTab() const { return tab_ == cleanupLogTab ? cleanupScroll_ : comparisons_; }

// Brings the widgets in line with tab_, selected_ and the session. The picker is set here too, so
// a tab chosen in code and one chosen by a click end in the same state.
void HistoryView::refresh() {
    picker_->setSelected(qs(tab_));
    const bool showsLog = tab_ == cleanupLogTab;
    cleanupScroll_->setVisible(showsLog);
    comparisons_->setVisible(!showsLog);
    // Updated even while the log is shown, so the comparisons are already current when the user
    // switches back.
    comparisons_->display(services_.session.history.get(), selected_, loadedScan());
}

}  // namespace sorvel
