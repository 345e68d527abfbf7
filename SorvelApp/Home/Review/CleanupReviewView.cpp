/*
 * Shows cleanup findings as a filterable, sortable list with a category rail, totals and a footer,
 * and turns clicks into callbacks. Input reaches it through setInputs(),
 * setInputsKeepingLocations() and setState(), which end in render(); render() asks model() for a
 * snapshot and passes it to each part. The selection lives in the inputs: a tick only calls out,
 * and shows once the owner delivers new inputs. To keep a render cheap, the visible order, the
 * identifier index, the totals and the built rows are cached, guarded by locationsRevision_ and
 * rowContext_. Heights are worked out separately, by fitHeight() and fitTop().
 */
#include "SorvelApp/Home/Review/CleanupReviewView.h"

#include "platform/SharedFormatters.h"

#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelPicker.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelFieldText.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Common/HomeActionButton.h"
#include "SorvelApp/Home/Common/SorvelSizeEstimateNote.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/LazyRowList.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <QtCore/QScopeGuard>
#include <QtCore/QSignalBlocker>
#include <QtGui/QFontMetrics>

#include <algorithm>
#include <set>

namespace sorvel {

namespace {

// These two fix the rail's place in the layout and are also subtracted when the panel is measured:
// a view 900 wide leaves the panel 900 - 200 - 14 = 686.
constexpr int railWidth = 200;
constexpr int railSpacing = 14;
// Fewer rows than this is hardly a list to choose from: the summary above the list scrolls away for them.
constexpr int rowsBeforeTheSummary = 3;

// A widget with wrapping text has a height only for a given width; for others the size hint is the
// answer.
int heightAt(const QWidget* widget, int width) {
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// Makes an empty holder for content that is replaced later. The caller gets the layout as the
// result and the widget through `holder`, and has to place the widget in a parent.
QVBoxLayout* slot(QWidget*& holder) {
    holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Whether two rows differ in their tick alone, which a row shows in place.
bool differsInTickOnly(const CleanupReviewRow& shown, const CleanupReviewRow& next) {
    // Equal ticks mean the rows are either the same or differ elsewhere; syncRow() tells these
    // apart with its full comparison.
    if (shown.selected == next.selected) return false;
    CleanupReviewRow ticked = shown;
    ticked.selected = next.selected;
    return ticked == next;
}

// Repeats on a built row what rowContainer() draws for the tick, so the tint here and there must
// stay the same. setChecked() does not emit clicked(), so the selection is not changed a second
// time.
void showTick(QWidget* row, bool selected) {
    if (auto* check = row->findChild<SorvelCheckBoxToggle*>()) check->setChecked(selected);
    if (auto* box = qobject_cast<Box*>(row)) {
        if (selected) {
            box->background(SorvelPalette::violetTint.withOpacity(0.45));
        } else {
            box->clearBackground();
        }
    }
}

}  // namespace

// Creates the widgets and slots, wires the controls, then renders once. The slots and the members
// used for measuring must be filled before that render(), which relies on them.
CleanupReviewView::CleanupReviewView(Callbacks callbacks, QWidget* parent)
    : View(parent), callbacks_(std::move(callbacks)) {
    setObjectName(QStringLiteral("home-review"));

    auto* back = reviewLink("← Cleanup plan", true, [this] {
        if (callbacks_.onBack) callbacks_.onBack();
    });
    // render() finds the link by this name to enable or disable it, so both places must use the
    // same one.
    back->setObjectName(QStringLiteral("review-back"));
    auto* title = reviewText(CleanupReviewModel::title, {.size = 24, .weight = FontWeight::semibold, .tracking = -0.5});
    Accessibility::setHeader(title);
    Box* header =
        VStack(Qt::AlignLeft, 7,
               {back, title, reviewText(CleanupReviewModel::subtitle, {.size = 12, .color = SorvelPalette::inkMuted})});

    QWidget* railHolder = nullptr;
    railSlot_ = slot(railHolder);
    auto* railScroll = new ScrollView(VStack(Qt::AlignLeft, 0, {fillWidth(railHolder), Spacer{0}}));
    railScroll->setFixedWidth(railWidth);

    // The search field and the sort menu stay while the list below them follows what is typed.
    search_ = new QLineEdit;
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("Find an app, category or location…"));
    SorvelFieldText::follow(search_, 12);
    search_->setAccessibleName(QStringLiteral("Filter temporary-file findings"));
    // textChanged also fires when code sets the text. The clear button and setState() rely on this
    // to get their render.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        state_.query = typed.toStdString();
        render();
    });
    auto* clear = new PlainButton(new SymbolView("xmark.circle.fill", 12, SorvelPalette::inkMuted));
    Accessibility::setLabel(clear, QStringLiteral("Clear the findings filter"));
    connect(clear, &QAbstractButton::clicked, this, [this] { search_->clear(); });
    clearSearch_ = clear;
    auto* glass = new SymbolView("magnifyingglass", 12, SorvelPalette::inkMuted);
    Box* field = HStack(Qt::AlignVCenter, 8, {glass, fillWidth(search_), clear});
    field->padding(9)->background(SorvelPalette::fill, Shape::rounded(8));
    sort_ = new SorvelPicker;
    // The item data is the value of sortByName. setState() and startOver() select by position, so
    // index 0 must stay the size order and index 1 the name order.
    sort_->addItem(QStringLiteral("Largest first"), false);
    sort_->addItem(QStringLiteral("Name A–Z"), true);
    sort_->setAccessibleName(QStringLiteral("Sort locations"));
    // 125 wide, wider where its choices need it at a larger text size.
    sort_->setMinimumWidth(125);
    sort_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // activated() reports only the user's own choice, so setting the index from setState() does
    // not come back here.
    connect(sort_, &QComboBox::activated, this, [this](int index) {
        state_.sortByName = sort_->itemData(index).toBool();
        render();
    });

    QWidget *summaryHolder = nullptr, *segmentsHolder = nullptr, *bannersHolder = nullptr, *columnHolder = nullptr,
            *listHolder = nullptr, *footerHolder = nullptr;
    summarySlot_ = slot(summaryHolder);
    segmentsSlot_ = slot(segmentsHolder);
    bannersSlot_ = slot(bannersHolder);
    columnSlot_ = slot(columnHolder);
    listSlot_ = slot(listHolder);
    footerSlot_ = slot(footerHolder);
    Box* controls =
        VStack(Qt::AlignLeft, 10, {segmentsHolder, fillWidth(HStack(Qt::AlignVCenter, 12, {fillWidth(field), sort_}))});
    controls->padding(Edges{12, 20, 5, 20});
    Box* underSummary =
        VStack(Qt::AlignLeft, 0, {fillWidth(controls), fillWidth(bannersHolder), fillWidth(columnHolder)});

    // The parts above the list scroll inside the panel when the list and the footer leave them too little room.
    auto* top =
        new ScrollView(VStack(Qt::AlignLeft, 0, {fillWidth(summaryHolder), sorvelDivider(), fillWidth(underSummary)}));
    top->setObjectName(QStringLiteral("review-top"));
    top_ = top;
    top->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Layout requests inside the scrolled content reach that content widget, not this view, so
    // they are watched there.
    top->widget()->installEventFilter(this);
    QScrollBar* topBar = top->verticalScrollBar();
    // While the bar follows the end, a range that grows from 0–0 to 0–120 moves it to 120, which
    // keeps the list's controls in sight.
    connect(topBar, &QScrollBar::rangeChanged, this, [this, topBar](int, int end) {
        if (topFollowsEnd_) topBar->setValue(end);
    });
    // Scrolling up to 40 of 120 turns following off, and returning to 120 turns it on again. With
    // nothing to scroll, value and maximum are both 0, which counts as the end.
    connect(topBar, &QScrollBar::valueChanged, this,
            [this, topBar](int value) { topFollowsEnd_ = value == topBar->maximum(); });

    Box* panel =
        VStack(Qt::AlignLeft, 0,
               {fillWidth(top), sorvelDivider(), fillWidth(listHolder), sorvelDivider(), fillWidth(footerHolder)});
    panel->background(SorvelPalette::card, Shape::rounded(20))->border(SorvelPalette::line);
    // The list takes the height left over in the panel, while the scrolled part above it has a
    // fixed height from fitTop().
    listHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* body = HStack(Qt::AlignTop, railSpacing, {railScroll, fillWidth(panel)});
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(header);
    layout->addWidget(body, 1);
    note_ = new SorvelSizeEstimateNote;
    layout->addWidget(note_, 0, Qt::AlignLeft);
    header_ = header;
    controls_ = underSummary;
    footerHolder_ = footerHolder;
    // Last, once the slots and the measured widgets are all in place.
    render();
}

// Takes the height the surroundings offer; fitHeight() may settle on more than that.
void CleanupReviewView::setFrameHeight(int height) {
    frameHeight_ = height;
    fitHeight();
}

// Must follow rowContainer(): its 4 between the two names, its 32 tile, its 11 of padding twice
// and its 1 for the divider. Names 15 and 12 high give 31, so the tile decides and a row is 32 +
// 22 + 1 = 55; at 20 and 16 the names take 40 and the row is 63.
int CleanupReviewView::rowHeight() const {
    // The owner over its category beside a 32-point tile, padded 11 above and below, and its divider.
    const double scale = environment().sorvelTextScale;
    const int names = QFontMetrics(sorvelFont(12, FontWeight::semibold, std::nullopt, scale)).height() + 4 +
                      QFontMetrics(sorvelFont(10, std::nullopt, std::nullopt, scale)).height();
    return std::max(32, names) + 22 + 1;
}

// The smallest height that still shows the header, one row, the footer and the note. The 2 stands
// for the dividers above and below the list, and the spacing counts twice because the body sits
// between header and note.
int CleanupReviewView::leastHeight(int width) const {
    // The header above the rail and the panel, the note below them; the rail scrolls its own items, and the parts
    // above the list scroll theirs.
    const int panelWidth = std::max(0, width - railWidth - railSpacing);
    const int spacing = layout()->spacing();
    return heightAt(header_, width) + spacing + heightAt(footerHolder_, panelWidth) + 2 + rowHeight() + spacing +
           note_->sizeHint().height();
}

// Takes the frame height or the least height, whichever is larger: a frame of 500 with a least
// height of 560 gives 560, so the view outgrows its frame rather than squeeze the footer.
void CleanupReviewView::fitHeight() {
    // Without a positive frame height there is nothing to fit, and the view's size is left alone.
    if (frameHeight_ <= 0) return;
    const int height = std::max(frameHeight_, leastHeight(width()));
    // A height already in force is not set again. Setting it can cause another layout request,
    // which leads back here through event().
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
    fitTop(height);
}

// Shares the panel between the list and the parts above it. The upper parts are shown whole if
// three rows still fit below, else cut to the controls, else cut further so that one row remains.
void CleanupReviewView::fitTop(int height) {
    const int panelWidth = std::max(0, width() - railWidth - railSpacing);
    const int spacing = layout()->spacing();
    // The inverse of the sum in leastHeight(): what is left of the view after the header, the note
    // and the two gaps.
    const int panel = height - heightAt(header_, width()) - note_->sizeHint().height() - 2 * spacing;
    // What the list and the parts above it share: the panel less its footer and the two dividers around the list.
    const int room = panel - heightAt(footerHolder_, panelWidth) - 2;
    const int row = rowHeight();
    // Measured on the scrolled content, since the scroll view itself has the fixed height set at
    // the end.
    const int whole = std::max(0, heightAt(top_->widget(), panelWidth));
    // Cut, they scroll beside a scroll bar, and keep their end in view: the controls that act on the list.
    const int controls = heightAt(controls_, panelWidth - top_->verticalScrollBar()->sizeHint().width());
    int top = whole;
    // With rows of 55, a whole of 300 and controls of 150: room 500 leaves 200, at least 165, so
    // all 300 show. Room 400 leaves 100, so the top is cut to 150. Room 180 would leave the list
    // only 30, so the top gets 180 - 55 = 125.
    if (room - whole < rowsBeforeTheSummary * row) top = room - controls >= row ? controls : room - row;
    // Room smaller than one row makes the value negative, which becomes 0; nor is the top ever
    // taller than its content.
    top = std::clamp(top, 0, whole);
    if (top_->minimumHeight() != top || top_->maximumHeight() != top) top_->setFixedHeight(top);
}

void CleanupReviewView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    // Its sentences wrap onto more lines at a narrower width.
    fitHeight();
}

bool CleanupReviewView::event(QEvent* event) {
    // The base class handles the event first, and its answer is returned unchanged.
    const bool handled = View::event(event);
    // A part that grew, footer lines that wrap further or another text size, changes what it needs.
    if (event->type() == QEvent::LayoutRequest) fitHeight();
    return handled;
}

// Only observes: the event is passed on to the base class whether or not it led to a new fit.
bool CleanupReviewView::eventFilter(QObject* watched, QEvent* event) {
    // The parts above the list are a scroll view's content: a banner, or a text size that reaches them, is told here.
    if (watched == top_->widget() && event->type() == QEvent::LayoutRequest) fitHeight();
    return View::eventFilter(watched, event);
}

// Returns a model over the current inputs and state, refreshing its caches only where their keys
// are out of date. Callers such as click handlers can therefore ask for a fresh model instead of
// holding on to an older one.
CleanupReviewModel CleanupReviewView::model() const {
    // Everything the visible order depends on. The selection is left out, so ticking a row does
    // not filter and sort again.
    VisibleKey key{locationsRevision_, state_.query, state_.filter, state_.sortByName, state_.activeCategory};
    const auto& shared = inputs_.shared;
    if (visibleKey_ != key) {
        const bool unfiltered = state_.query.empty() && state_.filter == CleanupReviewState::all &&
                                !state_.sortByName && !state_.activeCategory;
        // With no query, filter, name sort or category, the order prepared in the shared data is
        // used as it is; otherwise a temporary model works it out.
        visible_ = shared && unfiltered ? shared->opening : CleanupReviewModel(inputs_, state_).visibleCandidates();
        visibleKey_ = std::move(key);
    }
    // Two levels of refresh: without a tally everything is counted, while a tally that only has
    // another visible set is told about that set and keeps the rest.
    if (!tally_) {
        tally_.emplace(inputs_, visible_, &byIdentifier());
        tallyVisible_ = visibleKey_;
    } else if (tallyVisible_ != visibleKey_) {
        tally_->setVisible(inputs_, visible_);
        tallyVisible_ = visibleKey_;
    }
    return CleanupReviewModel(inputs_, state_, visible_, &byIdentifier(), &*tally_);
}

// Locations ordered by identifier, which the tick handler's binary search needs. Shared data
// brings the index along; otherwise it is built once for each locationsRevision_.
const std::vector<const JunkCandidate*>& CleanupReviewView::byIdentifier() const {
    if (inputs_.shared) return inputs_.shared->byID;
    if (byIDFor_ != locationsRevision_) {
        byID_ = CleanupReviewModel::byIdentifier(inputs_);
        byIDFor_ = locationsRevision_;
    }
    return byID_;
}

// Runs a selection callback while pending_ notes which locations it may touch and how large the
// selection was before. If the owner answers with setInputsKeepingLocations() during the callback,
// adjustTally() uses the note to update the totals without a full count.
void CleanupReviewView::changeSelection(std::vector<std::size_t> locations, const std::function<void()>& change) {
    pending_ = PendingChange{std::move(locations), inputs_.selection().size()};
    // Drops the note on leaving, even if no inputs came back. Inputs that arrive later then find
    // none and cause a full count, instead of being matched to an old change.
    const auto done = qScopeGuard([this] { pending_.reset(); });
    change();
}

// For new locations. Both counters move on, so the cached order and index are out of date, and
// each built row is compared with its new content before it is kept.
void CleanupReviewView::setInputs(CleanupReviewInputs inputs) {
    ++rowContext_;
    ++locationsRevision_;
    inputs_ = std::move(inputs);
    // The tally is kept by index into the locations just replaced, so its counts cannot be carried
    // over.
    tally_.reset();
    render();
}

// For new inputs over the same locations: the candidates and shared data passed in are replaced by
// those already held. They are moved rather than copied, because visible_, byID_ and shownOrder_
// hold pointers to the locations.
void CleanupReviewView::setInputsKeepingLocations(CleanupReviewInputs inputs) {
    inputs.candidates = std::move(inputs_.candidates);
    inputs.shared = std::move(inputs_.shared);
    // Compared before inputs_ is overwritten below.
    const bool otherQuitCover = inputs.eligibleQuitIDs != inputs_.eligibleQuitIDs;
    // These values can affect any row, so a change makes syncRow() look at each one again. A
    // change of selection alone leaves the counter, and rows whose tick stayed the same are passed
    // over quickly.
    if (inputs.busy != inputs_.busy || inputs.needsRescan != inputs_.needsRescan ||
        inputs.canRecheck != inputs_.canRecheck || otherQuitCover)
        ++rowContext_;
    inputs_ = std::move(inputs);
    // Has to come after the new inputs are stored, as it reads the new selection, and before
    // render(), whose model() uses the tally.
    adjustTally(otherQuitCover);
    render();
}

// Brings the totals in line with the new selection. Where it cannot do so from pending_, it drops
// the tally and model() counts afresh at the next render.
void CleanupReviewView::adjustTally(bool recount) {
    if (!tally_) return;
    // Any other change of the selection, or of what may be selected, is not known in detail: counted again.
    if (recount || !pending_) {
        tally_.reset();
        return;
    }
    const auto& selection = inputs_.selection();
    const auto& locations = inputs_.locations();
    // Net change in selected locations among the noted ones. With 5 selected before and two
    // locations noted, of which one becomes chosen and the other stays as it was, `joined` is 1
    // and the new selection should hold 6.
    std::int64_t joined = 0;
    for (const std::size_t index : pending_->locations) {
        if (index >= locations.size()) continue;
        const bool chosen = selection.count(locations[index].id()) != 0;
        // Only a location whose state really changed counts; one the owner left alone adds
        // nothing.
        if (chosen != tally_->isChosen(index)) joined += chosen ? 1 : -1;
        tally_->set(inputs_, index, chosen);
    }
    // A selection that changed elsewhere too would differ in size from the one expected.
    if (static_cast<std::int64_t>(selection.size()) != static_cast<std::int64_t>(pending_->selectionSize) + joined)
        tally_.reset();
    // The note serves one delivery of inputs. A second one within the same callback is counted in
    // full.
    pending_.reset();
}

void CleanupReviewView::setState(const CleanupReviewState& state) {
    // Stored before the field is touched, because setText() renders at once and that render must
    // already see the whole new state.
    state_ = state;
    if (search_->text() != qs(state_.query)) search_->setText(qs(state_.query));  // renders through the field
    sort_->setCurrentIndex(state_.sortByName ? 1 : 0);
    render();
}

// Returns to the first state and the top of the list. It does not render: the field's signal is
// blocked, so the reset state shows at the next render().
void CleanupReviewView::startOver() {
    if (state_ != CleanupReviewState{}) {
        state_ = CleanupReviewState{};
        const QSignalBlocker quiet(search_);
        search_->clear();
        sort_->setCurrentIndex(0);
    }
    if (list_) list_->scrollToRow(0);
}

// Brings all parts up to date from one snapshot. The column header must come before the list,
// which takes its button as the tab anchor.
void CleanupReviewView::render() {
    const CleanupReviewModel shown = model();
    clearSearch_->setVisible(!state_.query.empty());
    // Segments and banners are built again when their key changes, unlike the parts that update in
    // place. `busy` is in the banners' key because it enables the "Scan again" link.
    PartKeys parts{
        .segments = shown.segments(),
        .banners = {inputs_.rechecking, inputs_.needsRescan, inputs_.busy},
    };
    // Also true for both parts at the first render, when builtParts_ is still empty.
    const auto changed = [&](auto PartKeys::*part) { return !builtParts_ || (*builtParts_).*part != parts.*part; };
    // The next state is a copy, so the query, filter, sort order and expanded rows carry over when
    // only the category changes.
    rail_.update(shown, railSlot_, this, [this](std::optional<JunkCategory> category) {
        CleanupReviewState next = state_;
        next.activeCategory = category;
        setState(next);
    });
    summary_.update(shown, summarySlot_);
    if (changed(&PartKeys::segments)) replaceSlotContent(segmentsSlot_, segments(shown));
    if (changed(&PartKeys::banners)) replaceSlotContent(bannersSlot_, banners());
    columnHeader_.update(shown, columnSlot_, this, [this] {
        if (callbacks_.onSelectAll) callbacks_.onSelectAll();
        if (!callbacks_.select) return;
        // Asked for at the click, as this handler is connected once and the first render's model
        // would be out of date.
        const CleanupReviewModel current = model();
        std::vector<std::size_t> ready;
        for (const JunkCandidate* each : current.visibleCandidates()) {
            if (CleanupReviewModel::isReady(*each))
                ready.push_back(static_cast<std::size_t>(each - inputs_.locations().data()));
        }
        changeSelection(std::move(ready), [&] { callbacks_.select(current.toggledVisibleReady()); });
    });
    updateList(shown);
    footer_.update(
        shown, inputs_, footerSlot_, this,
        [this] {
            // Not sent through changeSelection(), so the totals are counted in full after a clear.
            if (callbacks_.select) callbacks_.select({});
        },
        [this] {
            if (!callbacks_.onClean) return;
            // The chosen locations are copied out, so the callback owns its list and does not
            // depend on inputs_, which it may cause to be replaced.
            std::vector<JunkCandidate> chosen;
            const CleanupReviewModel shown = model();
            const auto& selected = shown.selectedReady();
            chosen.reserve(selected.size());
            for (const JunkCandidate* candidate : selected) chosen.push_back(*candidate);
            callbacks_.onClean(std::move(chosen));
        });
    // Recorded only after both comparisons above, since the key is moved away here.
    builtParts_ = std::move(parts);
    findChild<QWidget*>(QStringLiteral("review-back"))->setEnabled(!inputs_.busy);
}

QWidget* CleanupReviewView::segments(const CleanupReviewModel& shown) {
    auto* row = HStack(Qt::AlignVCenter, 6, {});
    for (const auto& segment : shown.segments()) {
        const DynamicColor color = segment.selected ? SorvelPalette::violet : SorvelPalette::inkMuted;
        const FontWeight weight = segment.selected ? FontWeight::semibold : FontWeight::regular;
        Box* face =
            HStack(Qt::AlignVCenter, 8,
                   {reviewText(segment.title, {.size = 11, .weight = weight, .color = color}),
                    reviewText(groupedNumber(segment.count),
                               {.size = 10, .weight = weight, .design = FontDesign::monospaced, .color = color})});
        face->padding(Edges::symmetric(11, 7));
        if (segment.selected) face->background(SorvelPalette::violetTint, Shape::rounded(7));
        auto* button = new PlainButton(face);
        button->setCheckable(true);
        button->setChecked(segment.selected);
        button->setFocusPolicy(Qt::StrongFocus);
        Accessibility::setLabel(button, qs(segment.title));
        // The render that follows may replace this very button. replaceSlotContent() defers its
        // deletion, so the click can finish first.
        connect(button, &QAbstractButton::clicked, this, [this, value = segment.value](bool) {
            CleanupReviewState next = state_;
            next.filter = value;
            setState(next);
        });
        row->add(button);
    }
    return row;
}

// Both banners can show at once, the recheck above the rescan; with neither flag set the stack
// stays empty.
QWidget* CleanupReviewView::banners() {
    auto* stack = VStack(Qt::AlignLeft, 0, {});
    if (inputs_.rechecking) {
        Box* row = HStack(Qt::AlignVCenter, 8,
                          {new SorvelSpinner(11, SorvelPalette::violet),
                           reviewText(CleanupReviewModel::recheckBanner, {.size = 11}), Spacer{},
                           reviewLink("Stop recheck", true, [this] {
                               if (callbacks_.onStopRecheck) callbacks_.onStopRecheck();
                           })});
        row->padding(Edges::symmetric(20, 8));
        stack->add(fillWidth(row));
    }
    if (inputs_.needsRescan) {
        Box* row = HStack(Qt::AlignVCenter, 8,
                          {reviewText(CleanupReviewModel::changedBanner, {.size = 11}), Spacer{},
                           reviewLink("Scan again", !inputs_.busy, [this] {
                               if (callbacks_.onScan) callbacks_.onScan();
                           })});
        row->padding(Edges{0, 20, 10, 20});
        stack->add(fillWidth(row));
    }
    return stack;
}

// Creates the list and the empty text once, then hands the list the current order and shows one of
// the two.
void CleanupReviewView::updateList(const CleanupReviewModel& shownModel) {
    if (!list_) {
        list_ = new LazyRowList([this](std::size_t index, QWidget* built) { return syncRow(index, built); });
        list_->setObjectName(QStringLiteral("review-list"));
        list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        listSlot_->addWidget(list_);
        auto* text = reviewText(shownModel.emptyText(), {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});
        // Packed at the top of the room the list would take.
        empty_ = VStack(Qt::AlignLeft, 0, {fillWidth(padded(text, Edges::all(30))), Spacer{}});
        empty_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        listSlot_->addWidget(empty_);
    }
    // The button exists by now because render() updates the column header first.
    list_->setTabAnchor(columnHeader_.button());
    std::vector<const JunkCandidate*> visible = shownModel.visibleCandidates();
    if (visible != shownOrder_) shownOrder_ = std::move(visible);
    // A row's key is the address of its location, so a row keeps its key through filtering and
    // sorting as long as the locations stay in place.
    list_->setRows(std::vector<LazyRowList::Key>(shownOrder_.begin(), shownOrder_.end()));
    // The rows the list let go are forgotten.
    std::set<QWidget*> built;
    for (QWidget* row : list_->builtRows()) built.insert(row);
    // Without this, shown_ would keep pointers to widgets the list has already given up. erase()
    // returns the next entry, so the loop can go on after removing one.
    for (auto it = shown_.begin(); it != shown_.end();)
        it = built.count(it->second.widget) != 0 ? std::next(it) : shown_.erase(it);

    const bool none = shownOrder_.empty();
    list_->setVisible(!none);
    empty_->setVisible(none);
    if (none) {
        if (auto* text = empty_->findChild<Text*>()) text->setText(qs(shownModel.emptyText()));
    }
}

// Decides whether a built row can stay. It is returned untouched if nothing relevant moved, given
// a new tick if only that differs, and otherwise replaced by a new row.
QWidget* CleanupReviewView::syncRow(std::size_t index, QWidget* built) {
    const JunkCandidate& candidate = *shownOrder_[index];
    const CleanupReviewModel shownModel(inputs_, state_);  // a row needs no visible order
    const std::string& id = candidate.id();
    const bool selected = inputs_.selection().count(id) != 0;
    const bool expanded = state_.expanded.count(id) != 0;
    const auto found = shown_.find(&candidate);
    if (built != nullptr && found != shown_.end() && found->second.widget == built) {
        ShownRow& shown = found->second;
        // The cheap way out: these three are compared before the row's content is worked out.
        if (shown.selected == selected && shown.expanded == expanded && shown.context == rowContext_) return built;
        CleanupReviewRow row = shownModel.row(candidate);
        // rowContainer() reads these two flags straight from the inputs to enable links, so equal
        // row content alone does not show that the links are still right.
        const bool sameLinks = shown.busy == inputs_.busy && shown.needsRescan == inputs_.needsRescan;
        if (sameLinks && differsInTickOnly(shown.row, row)) {
            showTick(built, row.selected);
            // With the tick now equal, the comparison below succeeds and the widget is kept.
            shown.row.selected = row.selected;
        }
        if (sameLinks && shown.row == row) {
            // Brings the record up to date, so the next render can take the cheap way out above.
            shown.selected = selected;
            shown.expanded = expanded;
            shown.context = rowContext_;
            return built;
        }
    }
    CleanupReviewRow row = shownModel.row(candidate);
    QWidget* widget = fillWidth(rowContainer(candidate, row));
    // Replaces any earlier record for this location, so the next pass recognises the new widget as
    // the current one.
    shown_[&candidate] =
        ShownRow{std::move(row), inputs_.busy, inputs_.needsRescan, selected, expanded, rowContext_, widget};
    return widget;
}

// Builds one row, with its details if expanded. Handlers copy what they need from the location,
// because the widget may outlive the inputs it was built from.
QWidget* CleanupReviewView::rowContainer(const JunkCandidate& candidate, const CleanupReviewRow& row) {
    auto* check = new SorvelCheckBoxToggle(QString(), row.selected);
    check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    check->setEnabled(row.checkBoxEnabled);
    Accessibility::setLabel(check, qs(row.accessibilityLabel));
    check->setToolTip(qs(row.path));
    // The row stays when its tick changes, so the click reads what it changes from the selection it finds.
    connect(check, &QAbstractButton::clicked, this, [this, candidate] {
        const bool on = inputs_.selection().count(candidate.id()) == 0;
        // The location as the inputs hold it now, for the totals.
        const auto& order = byIdentifier();
        // lower_bound() gives the first identifier not below the wanted one: looking for "b" among
        // "a" and "c" lands on "c". Hence the equality test before the index is used; a location
        // that is not found leaves `ticked` empty.
        const auto found =
            std::lower_bound(order.begin(), order.end(), candidate.id(),
                             [](const JunkCandidate* each, const std::string& id) { return each->id() < id; });
        std::vector<std::size_t> ticked;
        if (found != order.end() && (*found)->id() == candidate.id())
            ticked.push_back(static_cast<std::size_t>(*found - inputs_.locations().data()));
        changeSelection(std::move(ticked), [&] {
            // A tick callback takes precedence and gets just this one change, if the model allows
            // it. Without one, the whole resulting selection is passed on.
            if (callbacks_.tick) {
                if (CleanupReviewModel(inputs_, state_).maySet(candidate)) callbacks_.tick(candidate.id(), on);
            } else if (callbacks_.select) {
                callbacks_.select(model().settingSelected(candidate, on));
            }
        });
    });
    Box* tile = HStack(Qt::AlignCenter, 0, {new SymbolView(row.symbol, 15, SorvelPalette::violet)});
    tile->background(SorvelPalette::violetTint, Shape::rounded(8));
    fixedSize(tile, 32, 32);
    auto* owner = reviewText(row.owner, {.size = 12, .weight = FontWeight::semibold, .truncates = true});
    owner->setToolTip(qs(row.owner));
    Box* names = VStack(Qt::AlignLeft, 4,
                        {owner, reviewText(row.categoryLabel, {.size = 10, .color = SorvelPalette::inkMuted})});
    // Shared by the short link in the row and the longer one in the details, with its own copy of
    // the set to quit.
    auto quit = [this, set = row.quitSet] {
        if (callbacks_.onQuit) callbacks_.onQuit(set);
    };
    QWidget* quitLink = nullptr;
    if (row.showsQuitLink) {
        auto* button = reviewLink("Quit & rescan", row.quitEnabled, quit, 10);
        Accessibility::setLabel(button, qs("Quit " + row.owner + " and scan again"));
        quitLink = button;
    }
    auto* chip = new SorvelStatusChip(qs(row.status),
                                      row.readyTone ? SorvelStatusChip::Tone::ready : SorvelStatusChip::Tone::attention,
                                      std::nullopt, SorvelStatusChip::Size::cell);
    auto* size = reviewText(row.size, {.size = 12,
                                       .weight = FontWeight::semibold,
                                       .design = FontDesign::monospaced,
                                       .alignment = Qt::AlignRight | Qt::AlignVCenter});
    // A common minimum width lets the right-aligned sizes line up from row to row.
    size->setMinimumWidth(78);
    size->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* chevron = new SymbolView(row.expanded ? "chevron.down" : "chevron.right", 11, SorvelPalette::inkMuted);
    auto* disclosure = new PlainButton(HStack(Qt::AlignCenter, 0, {chevron}));
    fixedSize(disclosure, 22, 26);
    disclosure->setFocusPolicy(Qt::StrongFocus);
    Accessibility::setLabel(disclosure, qs("Details for " + row.owner));
    disclosure->setAccessibleDescription(row.expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    connect(disclosure, &QAbstractButton::clicked, this, [this, id = row.id] {
        CleanupReviewState next = state_;
        // erase() returns 0 when the identifier was not there, so this one line collapses an
        // expanded row and expands a collapsed one.
        if (!next.expanded.erase(id)) next.expanded.insert(id);
        setState(next);
    });
    Box* line = HStack(Qt::AlignVCenter, 12, {check, tile, fillWidth(names), quitLink, chip, size, disclosure});
    line->padding(Edges::symmetric(20, 11));

    Box* container = VStack(Qt::AlignLeft, 0, {fillWidth(line)});
    container->setObjectName(qs("review-row:" + row.id));
    // Details exist only in an expanded row, so toggling one needs a new widget from syncRow()
    // rather than a change in place.
    if (row.expanded) {
        const TextStyle muted{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true};
        Box* details = VStack(Qt::AlignLeft, 8, {fillWidth(reviewText(row.evidence, muted))});
        Box* path = HStack(Qt::AlignVCenter, 0,
                           {fillWidth(reviewText(row.path, {.size = 10,
                                                            .design = FontDesign::monospaced,
                                                            .color = SorvelPalette::inkMuted,
                                                            .wraps = true,
                                                            .selectable = true}))});
        path->padding(8)->background(SorvelPalette::fill, Shape::rounded(6));
        details->add(fillWidth(path));
        if (row.blockReason) details->add(fillWidth(reviewText(*row.blockReason, muted)));
        if (row.toolsNote) details->add(fillWidth(reviewText(*row.toolsNote, muted)));
        if (row.quitNote) details->add(fillWidth(reviewText(*row.quitNote, muted)));
        Box* links = HStack(Qt::AlignVCenter, 15, {});
        for (CleanupReviewLink each : row.links) {
            // There is no default case, so a compiler can warn when a new kind of link is not
            // handled here.
            switch (each) {
            case CleanupReviewLink::quitAndRescan:
                links->add(reviewLink("Quit app & rescan", row.quitEnabled, quit));
                break;
            case CleanupReviewLink::recheck:
                // Needs more than the links below: it is also disabled when a rescan is due, while
                // "Scan again" and "Review file access" only wait for running work to end.
                links->add(
                    reviewLink("Recheck this location", !inputs_.busy && !inputs_.needsRescan, [this, candidate] {
                        if (callbacks_.onRecheck) callbacks_.onRecheck(candidate);
                    }));
                break;
            case CleanupReviewLink::scanAgain:
                links->add(reviewLink("Scan again", !inputs_.busy, [this] {
                    if (callbacks_.onScan) callbacks_.onScan();
                }));
                break;
            case CleanupReviewLink::reviewFileAccess:
                links->add(reviewLink("Review file access", !inputs_.busy, [this] {
                    if (callbacks_.onAccess) callbacks_.onAccess();
                }));
                break;
            }
        }
        if (!row.links.empty()) details->add(links);
        if (row.showsSaveWorkNote) details->add(fillWidth(reviewText(CleanupReviewModel::saveWorkNote, muted)));
        details->padding(Edges{0, 76, 14, 20});
        container->add(fillWidth(details));
    }
    container->add(sorvelDivider());
    // The same tint that showTick() sets and clears, so a row ticked in place looks like one built
    // ticked.
    if (row.selected) container->background(SorvelPalette::violetTint.withOpacity(0.45));
    return container;
}

}  // namespace sorvel
