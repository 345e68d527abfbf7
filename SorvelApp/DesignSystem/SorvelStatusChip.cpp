#include "SorvelApp/DesignSystem/SorvelStatusChip.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/DesignSystem/Text.h"

namespace sorvel {

DynamicColor SorvelStatusChip::textColor(Tone tone) {
    switch (tone) {
    case Tone::ready: return SorvelPalette::green;
    case Tone::attention: return SorvelPalette::amber;
    case Tone::problem: return SorvelPalette::coralInk;
    case Tone::violet: return SorvelPalette::violet;
    case Tone::neutral: return SorvelPalette::inkMuted;
    }
    return SorvelPalette::inkMuted;
}

DynamicColor SorvelStatusChip::backgroundColor(Tone tone) {
    switch (tone) {
    case Tone::ready: return SorvelPalette::greenTint;
    case Tone::attention:
    case Tone::problem: return SorvelPalette::amberTint;
    case Tone::violet: return SorvelPalette::violetTint;
    case Tone::neutral: return SorvelPalette::fill;
    }
    return SorvelPalette::fill;
}

SorvelStatusChip::SorvelStatusChip(const QString& text, Tone tone, std::optional<std::string> systemImage, Size size,
                                   QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignVCenter, 6, parent) {
    if (systemImage) {
        symbol_ = new SymbolView(*systemImage, 10, textColor(tone), FontWeight::bold);
        Accessibility::setHidden(symbol_);
        add(symbol_);
    }
    const bool compact = size == Size::compact;
    text_ = new Text(text, {.size = compact ? 10.0 : 12.0,
                            .weight = compact ? FontWeight::medium : FontWeight::semibold,
                            .color = textColor(tone)});
    add(text_);
    padding(compact ? Edges::symmetric(7, 2) : Edges::symmetric(12, 6));
    background(backgroundColor(tone), Shape::capsule());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::StaticText);
    Accessibility::setLabel(this, text);
}

void SorvelStatusChip::setStatus(const QString& text, Tone tone) {
    text_->setText(text);
    text_->setColor(textColor(tone));
    if (symbol_) symbol_->setColor(textColor(tone));
    background(backgroundColor(tone), Shape::capsule());
    Accessibility::setLabel(this, text);
}

}  // namespace sorvel
