/*
 * Turns a Full Disk Access status into words, symbols and colours through static functions, and
 * builds one of two looks from them in the constructor. The status is fixed at construction, so
 * showing another one takes a new object. In both looks the box itself carries the accessible text
 * and its children are hidden from assistive tools.
 */
#include "SorvelApp/Shared/SorvelFullDiskAccessStatusLabel.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/DesignSystem/Text.h"

namespace sorvel {

QString SorvelFullDiskAccessStatusLabel::text(FullDiskAccessStatus status) {
    // The switches here have no default: unknown breaks out to the return after the switch, and so
    // would a value that none of the cases names.
    switch (status) {
    case FullDiskAccessStatus::granted: return QStringLiteral("Full Disk Access is on");
    case FullDiskAccessStatus::notGranted: return QStringLiteral("Full Disk Access is off");
    case FullDiskAccessStatus::unknown: break;
    }
    return QStringLiteral("Full Disk Access status unavailable");
}

std::string SorvelFullDiskAccessStatusLabel::symbol(FullDiskAccessStatus status) {
    switch (status) {
    case FullDiskAccessStatus::granted: return "checkmark.circle.fill";
    case FullDiskAccessStatus::notGranted: return "exclamationmark.circle";
    case FullDiskAccessStatus::unknown: break;
    }
    return "questionmark.circle";
}

// Off and unknown share the ink colour; their fill, symbol and wording tell them apart.
DynamicColor SorvelFullDiskAccessStatusLabel::textColor(FullDiskAccessStatus status) {
    return status == FullDiskAccessStatus::granted ? SorvelStatusChip::textColor(SorvelStatusChip::Tone::violet)
                                                   : SorvelPalette::ink;
}

DynamicColor SorvelFullDiskAccessStatusLabel::fillColor(FullDiskAccessStatus status) {
    switch (status) {
    case FullDiskAccessStatus::granted: return SorvelStatusChip::backgroundColor(SorvelStatusChip::Tone::violet);
    case FullDiskAccessStatus::notGranted: return SorvelPalette::coralTint;
    case FullDiskAccessStatus::unknown: break;
    }
    return SorvelPalette::coralTintFaint;
}

QString SorvelFullDiskAccessStatusLabel::chipText(FullDiskAccessStatus status) {
    switch (status) {
    case FullDiskAccessStatus::granted: return QStringLiteral("On");
    case FullDiskAccessStatus::notGranted: return QStringLiteral("Off");
    case FullDiskAccessStatus::unknown: break;
    }
    return QStringLiteral("Unknown");
}

// The chip has its own tones: granted is `ready` here, while the label takes its colours from the
// `violet` tone.
SorvelStatusChip::Tone SorvelFullDiskAccessStatusLabel::chipTone(FullDiskAccessStatus status) {
    switch (status) {
    case FullDiskAccessStatus::granted: return SorvelStatusChip::Tone::ready;
    case FullDiskAccessStatus::notGranted: return SorvelStatusChip::Tone::attention;
    case FullDiskAccessStatus::unknown: break;
    }
    return SorvelStatusChip::Tone::neutral;
}

// On and off share the filled circle, so in the chip the word and the tone carry the difference.
std::string SorvelFullDiskAccessStatusLabel::chipSymbol(FullDiskAccessStatus status) {
    return status == FullDiskAccessStatus::unknown ? "questionmark" : "circle.fill";
}

SorvelFullDiskAccessStatusLabel::SorvelFullDiskAccessStatusLabel(FullDiskAccessStatus status, bool chip,
                                                                 QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignVCenter, 6, parent), status_(status) {
    // A fixed policy holds the box at its size hint, so a layout with room to spare doesn't
    // stretch the capsule.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::StaticText);
    // Either way the status is read out in full, never as the chip's short word.
    Accessibility::setLabel(this, text(status));
    if (chip) {
        chip_ = new SorvelStatusChip(chipText(status), chipTone(status), chipSymbol(status));
        // The box already speaks the full sentence; a chip left visible to assistive tools could
        // add its short word to it.
        Accessibility::setHidden(chip_);
        add(chip_);
        // Leaving here keeps text_ and symbol_ null and skips the padding and capsule below, which
        // belong to the label alone.
        return;
    }
    const TextStyle style{.size = 12, .weight = FontWeight::semibold, .color = textColor(status)};
    // Symbol and text take size, weight and colour from the same style, so a change to it reaches
    // both.
    symbol_ = new SymbolView(symbol(status), style.size, style.color, style.weight);
    text_ = new Text(text(status), style);
    Accessibility::setHidden(symbol_);
    Accessibility::setHidden(text_);
    add(symbol_);
    add(text_);
    padding(Edges::symmetric(10, 5));
    background(fillColor(status), Shape::capsule());
}

}  // namespace sorvel
