#include "SorvelApp/DesignSystem/SorvelPill.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"

namespace sorvel {

SorvelPill::SorvelPill(const QString& text, QWidget* parent) : Box(Axis::horizontal, Qt::AlignVCenter, 0, parent) {
    text_ = new Text(text, {.size = 10, .color = SorvelPalette::violet});
    add(text_);
    padding(Edges::symmetric(8, 4));
    background(SorvelPalette::violetTint, Shape::capsule());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace sorvel
