/*
 * Builds and refreshes the fixed parts of a review page from a CleanupReviewModel. Each part's
 * update() builds its widgets into the given slot while its own pointers or entries are still
 * empty, and later calls write new values into those same widgets, so the widgets stay in place
 * across renders. A click calls back to the owner, which is expected to change its state and call
 * update() again. The connections are made only while building, so callbacks passed to later calls
 * go unused: a callback has to look up the current state when it runs.
 */
#include "SorvelApp/Home/Review/CleanupReviewParts.h"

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

#include <QtWidgets/QVBoxLayout>

namespace sorvel {

// Empties the slot before adding, so it never holds more than the new content; a null content
// leaves it empty.
void replaceSlotContent(QVBoxLayout* slot, QWidget* content) {
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // The old widget may contain the very button whose click led here. It is hidden at
            // once, but deleted only when control is back in the event loop.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget it wrapped, so it
        // can go right away.
        delete item;
    }
    if (content != nullptr) slot->addWidget(content);
}

Text* reviewText(const std::string& value, TextStyle style) { return new Text(qs(value), style); }

// The button is its own connection context, so the action is dropped together with the link.
SorvelLinkButton* reviewLink(const char* title, bool enabled, const std::function<void()>& action, double size) {
    auto* button = SorvelLinkButton::textLink(QString::fromUtf8(title), SorvelPalette::violet, size);
    button->setAccessibleName(QString::fromUtf8(title));
    button->setEnabled(enabled);
    QObject::connect(button, &QAbstractButton::clicked, button, action);
    return button;
}

void CleanupReviewRail::update(const CleanupReviewModel& shown, QVBoxLayout* slot, QObject* context,
                               const std::function<void(std::optional<JunkCategory>)>& choose) {
    const auto items = shown.railItems();
    // True at the first update that has items, since entries_ starts empty. Later only a different
    // number of items builds the rail again; otherwise items and entries are paired by index,
    // which needs a stable order.
    if (entries_.size() != items.size()) {
        auto* stack = VStack(Qt::AlignLeft, 6, {});
        entries_.clear();
        for (const auto& item : items) {
            Entry entry;
            entry.status = reviewText(item.status, {.size = 11, .color = SorvelPalette::inkMuted});
            entry.size = reviewText(item.size.value_or(""),
                                    {.size = 12, .weight = FontWeight::medium, .design = FontDesign::monospaced});
            // With larger text a label wraps rather than widen the item under the rail's scroll bar.
            Box* texts =
                VStack(Qt::AlignLeft, 4,
                       {fillWidth(reviewText(item.label, {.size = 12, .weight = FontWeight::semibold, .wraps = true})),
                        entry.status, entry.size});
            auto* symbol = new SymbolView(item.symbol, 16, SorvelPalette::ink);
            entry.face = HStack(Qt::AlignVCenter, 8, {applyFrame(symbol, {.width = 22}), fillWidth(texts)});
            entry.face->padding(12);
            entry.button = new PlainButton(entry.face);
            // A button keeps the height of one line; the item grows when its label wraps.
            entry.button->setSizePolicy(entry.button->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
            entry.button->setCheckable(true);
            entry.button->setFocusPolicy(Qt::StrongFocus);
            Accessibility::setLabel(entry.button, qs(item.label));
            // The category is copied into the handler because `items` is gone by the time a click
            // arrives.
            QObject::connect(entry.button, &QAbstractButton::clicked, context,
                             [choose, category = item.category](bool) { choose(category); });
            stack->add(fillWidth(entry.button));
            entries_.push_back(entry);
        }
        replaceSlotContent(slot, stack);
    }
    for (std::size_t index = 0; index < items.size(); ++index) {
        const CleanupReviewRailItem& item = items[index];
        Entry& entry = entries_[index];
        entry.status->setText(qs(item.status));
        entry.size->setText(qs(item.size.value_or("")));
        entry.size->setVisible(item.size.has_value());
        // Set on every update, before the early exit below. A checkable button flips itself when
        // clicked, so clicking the item that is already active would otherwise leave it unchecked.
        entry.button->setChecked(item.active);
        // `drawn` is needed beside `active`: a new entry starts with active false, so an inactive
        // item would match here and never get its first background.
        if (entry.active == item.active && entry.drawn) continue;
        entry.active = item.active;
        entry.drawn = true;
        entry.face->clearBackground();
        entry.face->background(item.active ? SorvelPalette::violetTint : SorvelPalette::card, Shape::rounded(12));
        if (item.active) entry.face->border(SorvelPalette::violet);
    }
}

void CleanupReviewSummary::update(const CleanupReviewModel& shown, QVBoxLayout* slot) {
    // total_ doubles as the mark that the panel has been built. The first call creates both texts
    // with current values and can return; later calls only rewrite them.
    if (!total_) {
        auto* tile = new SymbolView("doc.text", 22, SorvelPalette::violet);
        Box* icon = HStack(Qt::AlignCenter, 0, {tile});
        icon->background(SorvelPalette::violetTint, Shape::rounded(10));
        fixedSize(icon, 38, 38);
        total_ = reviewText(shown.summaryTotal(),
                            {.size = 21, .weight = FontWeight::semibold, .design = FontDesign::monospaced});
        count_ = reviewText(shown.summaryCountLine(), {.size = 10, .color = SorvelPalette::inkMuted});
        Box* totals = VStack(Qt::AlignLeft, 3, {total_, count_});
        // Its lines wrap further where the page is narrow, rather than push the panel past the window.
        auto* note = reviewText(CleanupReviewModel::summaryNote,
                                {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 4});
        Box* row = HStack(Qt::AlignVCenter, 12, {icon, totals, Spacer{}, note});
        row->padding(Edges::symmetric(20, 13));
        replaceSlotContent(slot, row);
        return;
    }
    total_->setText(qs(shown.summaryTotal()));
    count_->setText(qs(shown.summaryCountLine()));
}

void CleanupReviewColumnHeader::update(const CleanupReviewModel& shown, QVBoxLayout* slot, QObject* context,
                                       const std::function<void()>& selectVisible) {
    // Unlike the summary, the first call goes on past this block, because the enabled state and
    // the accessible description are set only below it.
    if (!selectVisible_) {
        symbol_ = new SymbolView(shown.selectionSymbol(), 12, SorvelPalette::inkMuted);
        Box* face =
            HStack(Qt::AlignVCenter, 6,
                   {symbol_, reviewText("Select visible ready items", {.size = 10, .color = SorvelPalette::inkMuted})});
        selectVisible_ = new PlainButton(face);
        selectVisible_->setObjectName(QStringLiteral("review-select-visible"));
        selectVisible_->setFocusPolicy(Qt::StrongFocus);
        Accessibility::setLabel(selectVisible_, QStringLiteral("Select visible ready items"));
        QObject::connect(selectVisible_, &QAbstractButton::clicked, context, selectVisible);
        Box* row =
            HStack(Qt::AlignVCenter, 8,
                   {selectVisible_, Spacer{}, reviewText("Size", {.size = 10, .color = SorvelPalette::inkMuted})});
        row->padding(Edges::symmetric(20, 9));
        replaceSlotContent(slot, row);
    }
    symbol_->setName(shown.selectionSymbol());
    // Written only when it differs, so a render that leaves the selection alone gives assistive
    // tools no change to announce.
    if (const QString value = qs(shown.selectionValue()); selectVisible_->accessibleDescription() != value)
        selectVisible_->setAccessibleDescription(value);
    selectVisible_->setEnabled(shown.selectionBoxEnabled());
}

// Null until the first update(), so a caller has to update the header before it asks for the
// button.
QWidget* CleanupReviewColumnHeader::button() const { return selectVisible_; }

void CleanupReviewFooter::update(const CleanupReviewModel& shown, const CleanupReviewInputs& inputs, QVBoxLayout* slot,
                                 QObject* context, const std::function<void()>& clear,
                                 const std::function<void()>& clean) {
    // clean_ marks whether the footer exists. `clear` and `clean` are connected here once and
    // serve all later renders.
    if (!clean_) {
        summary_ = reviewText(shown.footerSummary(), {.size = 13, .weight = FontWeight::semibold, .wraps = true});
        hint_ = reviewText(shown.footerHint(), {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true});
        Box* texts = VStack(Qt::AlignLeft, 5, {summary_, hint_});
        clear_ = reviewLink("Clear", true, clear);
        clean_ = new HomeActionButton(qs(inputs.actionLabel), true);
        QObject::connect(clean_, &QAbstractButton::clicked, context, clean);
        Box* row = HStack(Qt::AlignVCenter, 12, {fillWidth(texts), Spacer{4}, clear_, clean_});
        row->padding(Edges::symmetric(20, 15));
        replaceSlotContent(slot, row);
    }
    summary_->setText(qs(shown.footerSummary()));
    hint_->setText(qs(shown.footerHint()));
    // Two separate rules: the link is hidden when the model has no use for it, and shown but
    // disabled while work is running.
    clear_->setVisible(shown.showsClear());
    clear_->setEnabled(!inputs.busy);
    // A changed label, such as a longer one, needs other room, so the layout is asked to measure
    // the button again. With the same label the text, name and geometry are left alone.
    if (const QString label = qs(inputs.actionLabel); clean_->text() != label) {
        clean_->setText(label);
        clean_->setAccessibleName(label);
        clean_->updateGeometry();
    }
    clean_->setEnabled(shown.cleanEnabled());
}

}  // namespace sorvel
