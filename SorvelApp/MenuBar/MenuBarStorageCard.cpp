/*
 * Builds the storage card once and then only rewrites it. The constructor lays out both faces of
 * the card, the figures and the unavailable note, and show() picks one by the card's hasStatus
 * flag. The texts and colour flags are decided by the presenter beforehand; this code maps them to
 * widgets. The two buttons are not connected here, so their owner does that through the accessors.
 * showChip() is shared with the memory section, which keeps both chips alike.
 */
#include "SorvelApp/MenuBar/MenuBarStorageCard.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/MenuBar/MenuBarButton.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

namespace {

Text* cardNote(double size, bool wraps = false) {
    return new Text({}, TextStyle{.size = size, .color = SorvelPalette::inkMuted, .wraps = wraps});
}

}  // namespace

// Sets the whole look on each call, so a chip can pass between raised and calm without leftovers
// from its last state. The label for assistive technology is set from the same text as the visible
// one, so the two cannot drift apart.
void showChip(SorvelStatusChip* chip, const MenuBarPresenter::Chip& state) {
    const auto tone = state.raised ? SorvelStatusChip::Tone::attention : SorvelStatusChip::Tone::ready;
    chip->text()->setStyle(
        TextStyle{.size = 10, .weight = FontWeight::semibold, .color = SorvelStatusChip::textColor(tone)});
    chip->text()->setText(qs(state.text));
    chip->padding(Edges::symmetric(7, 3));
    chip->background(SorvelStatusChip::backgroundColor(tone), Shape::capsule());
    Accessibility::setLabel(chip, qs(state.text));
}

MenuBarStorageCard::MenuBarStorageCard(QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 10, parent),
      title_(new Text({}, TextStyle{.size = 10,
                                    .weight = FontWeight::bold,
                                    .tracking = 1,
                                    .color = SorvelPalette::inkMuted,
                                    .truncates = true,
                                    .truncationMode = Qt::ElideMiddle})),
      chip_(new SorvelStatusChip({}, SorvelStatusChip::Tone::ready)),
      free_(new Text(
          {}, TextStyle{.size = 30, .weight = FontWeight::semibold, .design = FontDesign::monospaced, .tracking = -1})),
      total_(new Text({}, TextStyle{.size = 12, .color = SorvelPalette::inkMuted})),
      bar_(new SorvelProgressBar(std::nullopt, 8, SorvelPalette::violet)),
      used_(new Text({}, TextStyle{.size = 10, .color = SorvelPalette::violet})),
      available_(new Text({}, TextStyle{.size = 10, .color = SorvelPalette::inkMuted})),
      unavailable_(new Text(QStringLiteral("Storage information is unavailable."),
                            TextStyle{.size = 12, .color = SorvelPalette::inkMuted})),
      review_(new MenuBarButton(QStringLiteral("Review cleanup"), true, false)),
      scan_(new MenuBarButton(QStringLiteral("Full scan"), false, false)),
      lastScan_(cardNote(11, true)) {
    padding(14);
    background(SorvelPalette::fill, Shape::rounded(12));
    add(fillWidth(HStack(Qt::AlignVCenter, 0, {title_, Spacer{4}, chip_})));
    // Kept as a member, like legend_ below, so that show() can hide the whole line at once. Both
    // are assigned here and not in the initialiser list because they wrap widgets made there.
    figures_ = HStack(Qt::AlignBottom, 6, {free_, padded(total_, Edges{0, 0, 6, 0}), Spacer{}});
    add(fillWidth(figures_));
    add(fillWidth(bar_));
    auto* dot = new SymbolView("circle.fill", 7, SorvelPalette::violet);
    // The dot only repeats the bar's colour as a key to the used figure, so assistive technology
    // skips it.
    Accessibility::setHidden(dot);
    legend_ = HStack(Qt::AlignVCenter, 4, {dot, used_, Spacer{}, available_});
    add(fillWidth(legend_));
    add(unavailable_);
    add(fillWidth(HStack(Qt::AlignVCenter, 8, {review_, scan_})));
    add(fillWidth(lastScan_));
    // The text never changes, so no member holds this label.
    auto* promise = cardNote(11, true);
    promise->setText(QStringLiteral("Nothing is cleaned from the menu bar."));
    add(fillWidth(promise));
}

// Expects a full card each time, since every field is written whether or not it is visible. The
// review button is left as it is: scanDisabled applies to the scan button alone.
void MenuBarStorageCard::show(const MenuBarPresenter::StorageCard& card, const QString& lastScan, bool scanning,
                              bool scanDisabled) {
    title_->setText(qs(card.title));
    showChip(chip_, card.chip);
    // The figures, bar and legend appear together and the note takes their place, so exactly one
    // of the two faces is shown.
    figures_->setVisible(card.hasStatus);
    bar_->setVisible(card.hasStatus);
    legend_->setVisible(card.hasStatus);
    unavailable_->setVisible(!card.hasStatus);
    free_->setText(qs(card.free));
    free_->setColor(card.lowSpace ? SorvelPalette::coralInk : SorvelPalette::ink);
    total_->setText(qs(card.total));
    bar_->setFraction(card.usedFraction);
    Accessibility::setLabel(bar_, qs(card.barAccessibility));
    used_->setText(qs(card.used));
    available_->setText(qs(card.available));
    scan_->setText(qs(MenuBarPresenter::scanButtonTitle(scanning)));
    // Follows the title set just above; moved before it, the accessible name would lag one state
    // behind when a scan starts or ends.
    scan_->setAccessibleName(scan_->text());
    scan_->setEnabled(!scanDisabled);
    lastScan_->setText(lastScan);
    // Hidden when empty, so that no blank line is left before the promise.
    lastScan_->setVisible(!lastScan.isEmpty());
}

}  // namespace sorvel
