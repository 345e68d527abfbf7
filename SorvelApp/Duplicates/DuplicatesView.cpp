/*
 * Assembles the section from a header, a stack of four pages and a selection bar, and keeps them
 * in step with the controllers. Clicks change controller state and the observers set up in the
 * constructor bring the change back to the widgets, so the handlers here don't touch the widgets
 * directly. refreshLayout() applies what depends on the window's width and ends in refresh(),
 * which picks the page, places the header and ends in refreshSelection(). The header row is a
 * single widget that moves between this view's column and the results page.
 */
#include "SorvelApp/Duplicates/DuplicatesView.h"

#include "SorvelApp/Duplicates/Logic/SimilarPhotosController.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Duplicates/DuplicateDecorations.h"
#include "SorvelApp/Duplicates/DuplicateProgressCard.h"
#include "SorvelApp/Duplicates/DuplicateResultsPage.h"
#include "SorvelApp/Duplicates/DuplicateStartCard.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesScreenController.h"
#include "SorvelApp/Duplicates/SimilarPhotosView.h"
#include "SorvelApp/Session/Logic/DuplicatesController.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <vector>

namespace sorvel {

namespace {

QString subtitleText(bool similar) {
    return similar ? QStringLiteral("Visual suggestions can contain different moments and details. Similarity does "
                                    "not mean duplicate or safe to delete.")
                   : QStringLiteral("One copy is always kept. You choose which extra copies go.");
}

// The line under the title, as tall as the taller of the two modes' lines: switching modes moves nothing in the
// header, so the switch stays under the pointer (it sits on the header's bottom edge).
class ModeSubtitle : public Text {
public:
    // The second text is a hidden child that is never shown; it exists so that the other mode's
    // line can be measured in the same style.
    explicit ModeSubtitle(const TextStyle& style) : Text(QString(), style), other_(new Text(QString(), style, this)) {
        other_->hide();
    }
    // Both texts are swapped together, so between them they hold the two modes' lines at any time.
    void setMode(bool similar) {
        setText(subtitleText(similar));
        other_->setText(subtitleText(!similar));
    }
    // If one line needs 16 at this width and the other wraps to 32, the answer is 32 in both
    // modes.
    int heightForWidth(int width) const override {
        return std::max(Text::heightForWidth(width), other_->heightForWidth(width));
    }

private:
    Text* other_;
};

// A card page that scrolls when the section is short; the holder takes the page's padding.
ScrollView* scrolling(QWidget* card, Box*& holder) {
    // The spacer takes the height left over, so a short card stays at the top. The holder is
    // handed back through the reference because its padding is set later, in refreshLayout().
    holder = VStack(Qt::AlignLeft, 0, {fillWidth(card), Spacer{}});
    return new ScrollView(holder);
}

}  // namespace

// The services are moved into the member first, and everything after that must use services_: the
// parameter's two controller pointers are empty by then.
DuplicatesView::DuplicatesView(Services services, QWidget* parent)
    : SectionScreen(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("duplicates"));
    DuplicatesScreenController& controller = *services_.controller;

    // The header: the eyebrow, the title and its line, and the mode switch.
    auto* eyebrow = new SorvelEyebrow(QStringLiteral("Duplicates"), SorvelPalette::violet);
    title_ = new Text(QString(), TextStyle{.size = 28, .weight = FontWeight::bold, .tracking = -0.5});
    title_->setAccessibleDescription(QStringLiteral("heading"));
    // Aligned to the top, so the shorter mode's line stays right under the title and the spare
    // height falls below it.
    subtitle_ = new ModeSubtitle(TextStyle{
        .size = 13, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignLeft | Qt::AlignTop});
    auto* titles = VStack(Qt::AlignLeft, 0, {eyebrow, padded(title_, Edges{6, 0, 4, 0}), subtitle_});
    exact_ = new DuplicateChip(QStringLiteral("Exact copies"), true);
    similarChip_ = new DuplicateChip(QStringLiteral("Similar photos"), true);
    // The chips just set the mode. Their selected look follows in refresh(), through the observer
    // of similarMode, so it also stays right when the mode changes from elsewhere.
    connect(exact_, &QAbstractButton::clicked, this, [this] { services_.controller->setSimilarMode(false); });
    connect(similarChip_, &QAbstractButton::clicked, this, [this] { services_.controller->setSimilarMode(true); });
    auto* modeSwitch = HStack(Qt::AlignVCenter, 0, {exact_, similarChip_});
    modeSwitch->padding(3)->background(SorvelPalette::track, Shape::capsule());
    modeSwitch->setAccessibleName(QStringLiteral("Comparison"));
    modeSwitch_ = modeSwitch;
    headerRow_ = HStack(Qt::AlignBottom, 16, {fillWidth(titles), modeSwitch_});

    start_ = new DuplicateStartCard(controller);
    progress_ = new DuplicateProgressCard(controller);
    results_ = new DuplicateResultsPage(controller);
    similarView_ = new SimilarPhotosView(
        *services_.similar, SimilarPhotosView::Running{services_.cleanup.busy, services_.session.isScanning,
                                                       services_.duplicates.duplicateBusy});
    SorvelFadeUp::apply(start_);
    SorvelFadeUp::apply(progress_);
    startPage_ = scrolling(start_, startHolder_);
    progressPage_ = scrolling(progress_, progressHolder_);
    resultsPage_ = results_;
    similarPage_ = similarView_;
    pages_ = new QStackedWidget;
    for (QWidget* page : {startPage_, progressPage_, resultsPage_, similarPage_}) pages_->addWidget(page);

    column_ = new QWidget;
    column_->setMaximumWidth(1100 + 64);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setSpacing(20);
    columnLayout_->addWidget(headerRow_);
    // The pages take all height the header leaves, and the whole column once the header has moved
    // into the results.
    columnLayout_->addWidget(pages_, 1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The column grows with the window up to its maximum width; past that the stretch takes the
    // rest, which keeps the column at the leading side.
    row->addWidget(column_, 1);
    row->addStretch(0);

    // The selection bar under the content of the exact-copies mode, in every phase.
    summary_ =
        new Text(QString(), TextStyle{.size = 13, .weight = FontWeight::semibold, .design = FontDesign::monospaced});
    auto* note =
        new Text(QStringLiteral("Deleted copies are removed permanently. The kept copy is checked again first."),
                 TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    delete_ = new SorvelPillButton(QStringLiteral("Delete selected copies…"), true, false);
    connect(delete_, &QAbstractButton::clicked, this, [this] { services_.controller->deleteSelectedCopies(); });
    auto* barRow = HStack(Qt::AlignVCenter, 16, {fillWidth(VStack(Qt::AlignLeft, 2, {summary_, note})), delete_});
    barRow_ = barRow;
    auto* bar = VStack(Qt::AlignLeft, 0, {fillWidth(sorvelDivider(SorvelPalette::line)), fillWidth(barRow)});
    bar->background(SorvelPalette::fill.withOpacity(0.96));
    bar_ = bar;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row, 1);
    layout->addWidget(bar_);

    ScanSession& session = services_.session;
    DuplicatesController& duplicates = services_.duplicates;
    // Three observers, split by how much has to be redone. This one covers the phase, the busy
    // state and the mode, and leaves the list of groups as it is.
    Observe::changes(this, session.isScanning, session.store, session.progress, session.lastScannedURL,
                     duplicates.duplicateBusy, duplicates.duplicateAnalysisState, duplicates.duplicateProgress,
                     duplicates.comparesAfterScan, duplicates.serviceMessage, services_.cleanup.busy,
                     controller.similarMode, [this] { refresh(); });
    // New findings or another filter rebuild the chips and the list, which start over, so this is
    // kept apart from the frequent changes below.
    Observe::changes(this, duplicates.duplicates, duplicates.duplicateFilesChecked, duplicates.duplicateSkippedCount,
                     duplicates.duplicateUnreadableCount, controller.filter, [this] {
                         results_->refreshGroups();
                         refreshSelection();
                     });
    // Ticking a copy updates the ticks, the summary and the delete button without rebuilding the
    // list, which would lose the reader's place.
    Observe::changes(this, controller.selected, [this] {
        results_->refreshSelection();
        refreshSelection();
    });
    connect(this, &SectionScreen::activeChanged, this, [this] { refresh(); });
    connect(this, &SectionScreen::windowWidthChanged, this, [this] { refreshLayout(); });
    // The observers answer to later changes, so the first fill is done by hand: the groups here,
    // everything else through refreshLayout() and the refresh() at its end.
    results_->refreshGroups();
    refreshLayout();
}

// Members are destroyed before the QWidget base deletes its children. Left to the base, the
// children would outlive services_ and the controllers in it.
DuplicatesView::~DuplicatesView() {
    // The widgets read the controllers to their end (the photo page stops its comparison as it hides): they go while
    // the controllers are still here.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Deleting one child may take another with it. A QPointer turns null when its widget goes, and
    // deleting null does nothing, so no widget is deleted twice.
    for (const QPointer<QWidget>& child : std::vector<QPointer<QWidget>>(children.begin(), children.end()))
        delete child.data();
}

QWidget* DuplicatesView::shownPage() const { return pages_->currentWidget(); }

// Runs when the window's width changes and once at construction. It must end in refresh(), because
// the mascot's size and the header's margins depend on the width too.
void DuplicatesView::refreshLayout() {
    const double width = windowWidth();
    const int padding = int(DuplicatesTexts::pagePadding(width));
    for (Box* holder : {startHolder_, progressHolder_}) holder->padding(Edges{0, double(padding), 32, double(padding)});
    results_->setSidePadding(padding);
    similarPage_->setContentsMargins(padding - 24, 0, padding - 24, 0);
    barRow_->setContentsMargins(padding, 14, padding, 14);
    refresh();
}

// Brings the whole section in line with the controllers. It can run at any time and repeatedly;
// the one step that isn't repeatable, starting the photo screen over, is guarded by
// showedSimilar_.
void DuplicatesView::refresh() {
    DuplicatesScreenController& controller = *services_.controller;
    const bool similar = controller.similarMode.get();
    // Each switch to similar photos opens that screen afresh.
    if (similar && !showedSimilar_) services_.similar->startOver();
    // Remembered so that just the change from exact to similar starts over. Later refreshes in the
    // same mode, such as those from scan progress, leave the photo screen as it is.
    showedSimilar_ = similar;
    const bool busy = controller.isBusy();
    const bool wide = DuplicatesTexts::isWide(windowWidth());
    title_->setText(similar ? QStringLiteral("Similar photos") : QStringLiteral("Duplicate files"));
    // The member is declared as a plain Text because ModeSubtitle is local to this file; the
    // constructor always stores a ModeSubtitle in it, which the cast relies on.
    static_cast<ModeSubtitle*>(subtitle_)->setMode(similar);
    exact_->setSelected(!similar);
    similarChip_->setSelected(similar);
    // The mode can't be switched during a search or a deletion that counts as busy, so the page
    // being shown isn't pulled away from it.
    modeSwitch_->setEnabled(!busy);
    bar_->setVisible(!similar);

    // The photo page is the answer unless the exact mode picks another by phase. Of the two cards,
    // just the one about to show is refreshed; the other catches up when its phase comes.
    QWidget* page = similarPage_;
    if (!similar) {
        switch (controller.phase()) {
        case DuplicatesPhase::start:
            start_->refresh(wide, isActive());
            page = startPage_;
            break;
        case DuplicatesPhase::scanning:
            progress_->refresh(wide, isActive());
            page = progressPage_;
            break;
        case DuplicatesPhase::results: page = resultsPage_; break;
        }
    }
    pages_->setCurrentWidget(page);
    placeHeader(page == resultsPage_);
    results_->refreshSelection();
    refreshSelection();
}

// Moves the header only when it is in the wrong place, so frequent refreshes don't take it out of
// its layout and put it back.
void DuplicatesView::placeHeader(bool withResults) {
    // Over the results the header scrolls with them, inside the results' own padding.
    const int padding = int(DuplicatesTexts::pagePadding(windowWidth()));
    if (withResults) {
        // No side margins here: the results' padding already surrounds the header, and adding more
        // would indent it twice.
        headerRow_->setContentsMargins(0, 26, 0, 4);
        // The column being the parent means the header hasn't been handed over yet. The check
        // counts on the results page giving it another parent.
        if (headerRow_->parentWidget() == column_) results_->holdScreenHeader(headerRow_);
    } else {
        headerRow_->setContentsMargins(padding, 26, padding, 0);
        // Inserting at position 0 puts the header back above the pages and makes the column its
        // parent again.
        if (headerRow_->parentWidget() != column_) columnLayout_->insertWidget(0, headerRow_);
    }
}

// Updates the bar alone. The selection is matched against the current groups, so a selected path
// that is no longer an extra copy neither counts in the summary nor enables deletion.
void DuplicatesView::refreshSelection() {
    const DuplicatesScreenController& controller = *services_.controller;
    const auto pairs = DuplicateResults::selectedPairs(controller.groups(), controller.selected.get());
    summary_->setText(qs(DuplicateResults::selectionSummary(pairs)));
    delete_->setEnabled(!pairs.empty() && !controller.isBusy());
}

}  // namespace sorvel
