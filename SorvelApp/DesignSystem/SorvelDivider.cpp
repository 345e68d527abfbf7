#include "SorvelApp/DesignSystem/SorvelDivider.h"

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"

namespace sorvel {

QWidget* sorvelDivider(DynamicColor color) {
    auto* line = new Box(Box::Axis::vertical, {}, 0);
    line->background(color);
    line->setFixedHeight(1);
    fillWidth(line);
    return line;
}

}  // namespace sorvel
