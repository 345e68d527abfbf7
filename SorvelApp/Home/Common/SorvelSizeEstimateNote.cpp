/*
 * Builds an icon and caption row in which both children are hidden from accessibility and the row
 * itself carries the label, so a screen reader meets one element; the explanation serves as
 * tooltip and as accessible description.
 */
#include "SorvelApp/Home/Common/SorvelSizeEstimateNote.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"

namespace sorvel {

SorvelSizeEstimateNote::SorvelSizeEstimateNote(QWidget* parent) : Box(Axis::horizontal, Qt::AlignVCenter, 4, parent) {
    auto* symbol = new SymbolView("info.circle", 10, SorvelPalette::inkMuted);
    auto* text = new Text(QString::fromUtf8(title), {.size = 10, .color = SorvelPalette::inkMuted});
    Accessibility::setHidden(symbol);
    Accessibility::setHidden(text);
    add(symbol);
    add(text);
    setToolTip(QString::fromUtf8(explanation));
    Accessibility::setLabel(this, QString::fromUtf8(title));
    setAccessibleDescription(QString::fromUtf8(explanation));
}

}  // namespace sorvel
