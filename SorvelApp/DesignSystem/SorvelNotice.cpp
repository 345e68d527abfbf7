#include "SorvelApp/DesignSystem/SorvelNotice.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/DesignSystem/Text.h"

namespace sorvel {

SorvelNotice::SorvelNotice(const QString& text, std::string icon, Tone tone, QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignTop, 10, parent) {
    const bool warning = tone == Tone::warning;
    if (!icon.empty()) {
        // The symbol follows the body font it inherits.
        icon_ = new SymbolView(std::move(icon), 13, warning ? SorvelPalette::amber : SorvelPalette::violet);
        if (warning) {
            icon_->setContentsMargins(0, 1, 0, 0);
            add(icon_, Qt::AlignTop);
        } else {
            add(icon_);
        }
    }
    text_ = warning ? new Text(text, {.size = 12, .color = SorvelPalette::amber, .wraps = true, .lineSpacing = 2})
                    : new Text(text, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    add(text_, Qt::AlignTop);
    if (warning) {
        padding(Edges::symmetric(12, 10));
        background(SorvelPalette::amberTint, Shape::rounded(12));
        setAccessibleName(text);
    } else {
        padding(14);
        background(SorvelPalette::fill, Shape::rounded(13));
    }
    fillWidth(this);
}

void SorvelNotice::setAction(QWidget* action) {
    TextStyle style = text_->style();
    style.lineSpacing = 0;
    text_->setStyle(style);
    stackLayout()->setAlignment(text_, Qt::AlignVCenter);
    fillWidth(text_);
    add(action, Qt::AlignVCenter);
}

}  // namespace sorvel
