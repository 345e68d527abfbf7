// The review page's parts above and below the rows: the category rail, the totals, the select-visible box and the
// footer, each built once and showing each render's values.
#include "SorvelApp/Home/Review/CleanupReviewView.h"

#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Common/HomeActionButton.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

// Two steps: the first builds the items when their number differs from the built one, the second
// writes the present values into each entry of rail_. Entries and items are paired by index, so
// rail_[2] takes the texts and mark of items[2], which is why both must keep the same order.
void CleanupReviewView::updateRail(const CleanupReviewModel& shown) {
    // The same categories in the same order every time: built once, then each item's texts and mark change.
    const auto items = shown.railItems();
    if (rail_.size() != items.size()) {
        auto* stack = VStack(Qt::AlignLeft, 6, {});
        // The entries hold bare pointers into the widgets of the old stack, so they are dropped
        // together with it.
        rail_.clear();
        for (const auto& item : items) {
            RailEntry entry;
            entry.status = reviewText(item.status, {.size = 11, .color = SorvelPalette::inkMuted});
            entry.size = reviewText(item.size.value_or(""),
                                    {.size = 12, .weight = FontWeight::medium, .design = FontDesign::monospaced});
            Box* texts = VStack(
                Qt::AlignLeft, 4,
                {reviewText(item.label, {.size = 12, .weight = FontWeight::semibold}), entry.status, entry.size});
            auto* symbol = new SymbolView(item.symbol, 16, SorvelPalette::ink);
            entry.face = HStack(Qt::AlignVCenter, 8, {applyFrame(symbol, {.width = 22}), fillWidth(texts)});
            entry.face->padding(12);
            entry.button = new PlainButton(entry.face);
            entry.button->setCheckable(true);
            entry.button->setFocusPolicy(Qt::StrongFocus);
            Accessibility::setLabel(entry.button, qs(item.label));
            // The category is captured by value, because `item` refers into a list that ends with
            // this call. The handler copies the whole state and changes one field, so the search
            // text and the other filters stay as they are.
            connect(entry.button, &QAbstractButton::clicked, this, [this, category = item.category](bool) {
                CleanupReviewState next = state_;
                next.activeCategory = category;
                setState(next);
            });
            stack->add(fillWidth(entry.button));
            rail_.push_back(entry);
        }
        replace(railSlot_, stack);
    }
    for (std::size_t index = 0; index < items.size(); ++index) {
        const CleanupReviewRailItem& item = items[index];
        RailEntry& entry = rail_[index];
        entry.status->setText(qs(item.status));
        entry.size->setText(qs(item.size.value_or("")));
        // An item without a size hides its label instead of showing an empty line.
        entry.size->setVisible(item.size.has_value());
        // A checkable button flips its own mark when clicked, so the mark is set from the model at
        // each render. setChecked() does not emit clicked(), so this cannot run the handler above.
        entry.button->setChecked(item.active);
        // The face is repainted only when the active mark changed. `drawn` makes the first pass
        // paint too: a new inactive item may already match entry.active and would otherwise get no
        // card background.
        if (entry.active == item.active && entry.drawn) continue;
        entry.active = item.active;
        entry.drawn = true;
        entry.face->clearBackground();
        entry.face->background(item.active ? SorvelPalette::violetTint : SorvelPalette::card, Shape::rounded(12));
        if (item.active) entry.face->border(SorvelPalette::violet);
    }
}

// The first call builds the row with the present values and returns; later calls change only the
// two texts. The note is a constant of the model, so no pointer to it is kept.
void CleanupReviewView::updateSummary(const CleanupReviewModel& shown) {
    if (!summaryTotal_) {
        auto* tile = new SymbolView("doc.text", 22, SorvelPalette::violet);
        Box* icon = HStack(Qt::AlignCenter, 0, {tile});
        icon->background(SorvelPalette::violetTint, Shape::rounded(10));
        fixedSize(icon, 38, 38);
        summaryTotal_ = reviewText(shown.summaryTotal(),
                                   {.size = 21, .weight = FontWeight::semibold, .design = FontDesign::monospaced});
        summaryCount_ = reviewText(shown.summaryCountLine(), {.size = 10, .color = SorvelPalette::inkMuted});
        Box* totals = VStack(Qt::AlignLeft, 3, {summaryTotal_, summaryCount_});
        auto* note = reviewText(CleanupReviewModel::summaryNote,
                                {.size = 10, .color = SorvelPalette::inkMuted, .lineSpacing = 4});
        Box* row = HStack(Qt::AlignVCenter, 12, {icon, totals, Spacer{}, note});
        row->padding(Edges::symmetric(20, 13));
        replace(summarySlot_, row);
        return;
    }
    summaryTotal_->setText(qs(shown.summaryTotal()));
    summaryCount_->setText(qs(shown.summaryCountLine()));
}

// Unlike the summary, the first call goes on to the lines below the build, because the description
// and the enabled state are set only there.
void CleanupReviewView::updateColumnHeader(const CleanupReviewModel& shown) {
    if (!selectVisible_) {
        selectSymbol_ = new SymbolView(shown.selectionSymbol(), 12, SorvelPalette::inkMuted);
        Box* face = HStack(
            Qt::AlignVCenter, 6,
            {selectSymbol_, reviewText("Select visible ready items", {.size = 10, .color = SorvelPalette::inkMuted})});
        selectVisible_ = new PlainButton(face);
        selectVisible_->setObjectName(QStringLiteral("review-select-visible"));
        selectVisible_->setFocusPolicy(Qt::StrongFocus);
        Accessibility::setLabel(selectVisible_, QStringLiteral("Select visible ready items"));
        connect(selectVisible_, &QAbstractButton::clicked, this, [this] {
            // onSelectAll runs first, so the host hears of the click while the old selection still
            // stands. model() is asked afterwards and at click time; capturing `shown` would tie
            // the handler to the model of the first render.
            if (callbacks_.onSelectAll) callbacks_.onSelectAll();
            if (callbacks_.select) callbacks_.select(model().toggledVisibleReady());
        });
        Box* row =
            HStack(Qt::AlignVCenter, 8,
                   {selectVisible_, Spacer{}, reviewText("Size", {.size = 10, .color = SorvelPalette::inkMuted})});
        row->padding(Edges::symmetric(20, 9));
        replace(columnSlot_, row);
    }
    selectSymbol_->setName(shown.selectionSymbol());
    // The value is what a screen reader tells beyond the label. It is set only when it differs, so
    // a render that changes nothing here leaves the button's description alone.
    if (const QString value = qs(shown.selectionValue()); selectVisible_->accessibleDescription() != value)
        selectVisible_->setAccessibleDescription(value);
    selectVisible_->setEnabled(shown.selectionBoxEnabled());
}

void CleanupReviewView::updateFooter(const CleanupReviewModel& shown) {
    if (!clean_) {
        footerSummary_ = reviewText(shown.footerSummary(), {.size = 13, .weight = FontWeight::semibold});
        footerHint_ = reviewText(shown.footerHint(), {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true});
        Box* texts = VStack(Qt::AlignLeft, 5, {footerSummary_, footerHint_});
        // Clear hands on an empty set and changes nothing here itself; the row stays as it is
        // until new inputs arrive.
        clear_ = link("Clear", true, [this] {
            if (callbacks_.select) callbacks_.select({});
        });
        clean_ = new HomeActionButton(qs(inputs_.actionLabel), true);
        connect(clean_, &QAbstractButton::clicked, this, [this] {
            if (!callbacks_.onClean) return;
            std::vector<JunkCandidate> chosen;
            // The chosen locations are worked out at the click, from the inputs of that moment.
            // They are copied out of the model's pointers, so the list stays valid even if the
            // callback leads to new inputs.
            for (const JunkCandidate* candidate : model().selectedReady()) chosen.push_back(*candidate);
            callbacks_.onClean(chosen);
        });
        Box* row = HStack(Qt::AlignVCenter, 12, {fillWidth(texts), Spacer{4}, clear_, clean_});
        row->padding(Edges::symmetric(20, 15));
        replace(footerSlot_, row);
    }
    footerSummary_->setText(qs(shown.footerSummary()));
    footerHint_->setText(qs(shown.footerHint()));
    // Whether the link is there and whether it works are separate: while the page is busy it can
    // stay visible but disabled, so the footer does not shift.
    clear_->setVisible(shown.showsClear());
    clear_->setEnabled(!inputs_.busy);
    // The label comes from the inputs and may change between renders. The spoken name has to
    // follow the text, and updateGeometry() has the layout ask for the button's size again, since
    // a longer label needs more width.
    if (const QString label = qs(inputs_.actionLabel); clean_->text() != label) {
        clean_->setText(label);
        clean_->setAccessibleName(label);
        clean_->updateGeometry();
    }
    clean_->setEnabled(shown.cleanEnabled());
}

}  // namespace sorvel
