#include "SorvelApp/DesignSystem/SorvelCard.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Frame.h"

namespace sorvel {

SorvelCard::SorvelCard(QWidget* content, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 0, parent), content_(content) {
    add(fillWidth(content));
    padding(23);
    background(SorvelPalette::card, Shape::rounded(18));
    border(SorvelPalette::line.withOpacity(0.55), 1.0);
    fillWidth(this);
}

}  // namespace sorvel
