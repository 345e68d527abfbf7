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

std::optional<DynamicColor> SorvelStatusChip::washColor(Tone tone) {
    switch (tone) {
    case Tone::ready: return SorvelPalette::greenWash;
    case Tone::attention: return SorvelPalette::amberWash;
    case Tone::problem:
    case Tone::violet:
    case Tone::neutral: break;
    }
    return std::nullopt;
}

DynamicColor SorvelStatusChip::borderColor(Tone tone) {
    switch (tone) {
    case Tone::ready: return SorvelPalette::greenBorder;
    case Tone::attention: return SorvelPalette::amberBorder;
    case Tone::problem:
    case Tone::violet:
    case Tone::neutral: break;
    }
    return SorvelPalette::softLine;
}

SorvelStatusChip::SorvelStatusChip(const QString& text, Tone tone, std::optional<std::string> systemImage, Size size,
                                   QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignVCenter, 6, parent), size_(size) {
    if (systemImage) {
        symbol_ = new SymbolView(*systemImage, 10, textColor(tone), FontWeight::bold);
        Accessibility::setHidden(symbol_);
        add(symbol_);
    }
    TextStyle style{.size = 12, .weight = FontWeight::semibold, .color = textColor(tone)};
    Edges edges = Edges::symmetric(12, 6);
    switch (size) {
    case Size::regular: break;
    case Size::compact:
        style.size = 10;
        style.weight = FontWeight::medium;
        edges = Edges::symmetric(7, 2);
        break;
    case Size::heading:
        style.size = 11;
        style.weight = FontWeight::bold;
        edges = Edges::symmetric(9, 3);
        break;
    case Size::cell:
        style.size = 10;
        style.weight = std::nullopt;
        edges = Edges::symmetric(8, 5);
        break;
    }
    text_ = new Text(text, style);
    add(text_);
    padding(edges);
    background(backgroundColor(tone), chipShape());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::StaticText);
    Accessibility::setLabel(this, text);
}

Shape SorvelStatusChip::chipShape() const { return size_ == Size::cell ? Shape::rounded(6) : Shape::capsule(); }

void SorvelStatusChip::setStatus(const QString& text, Tone tone) {
    text_->setText(text);
    text_->setColor(textColor(tone));
    if (symbol_) symbol_->setColor(textColor(tone));
    if (detail_) detail_->setColor(textColor(tone));
    background(backgroundColor(tone), chipShape());
    Accessibility::setLabel(this, detail_ ? text + QLatin1Char(' ') + detail_->text() : text);
}

void SorvelStatusChip::setDetail(const QString& detail) {
    if (!detail_) {
        TextStyle style = text_->style();
        style.weight = std::nullopt;
        detail_ = new Text(detail, style);
        add(detail_);
    } else {
        detail_->setText(detail);
    }
    Accessibility::setLabel(this, text_->text() + QLatin1Char(' ') + detail);
}

}  // namespace sorvel
