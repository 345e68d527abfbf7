#include "SorvelApp/DesignSystem/SorvelNotice.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/DesignSystem/Text.h"

namespace sorvel {

SorvelNotice::SorvelNotice(const QString& text, std::string icon, QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignTop, 10, parent) {
    // The symbol follows the body font it inherits.
    icon_ = new SymbolView(std::move(icon), 13, SorvelPalette::violet);
    text_ = new Text(text, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    add(icon_);
    add(text_, Qt::AlignTop);
    padding(14);
    background(SorvelPalette::fill, Shape::rounded(13));
    fillWidth(this);
}

}  // namespace sorvel
