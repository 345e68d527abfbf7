#include "SorvelApp/DesignSystem/SorvelEyebrow.h"

namespace sorvel {

SorvelEyebrow::SorvelEyebrow(const QString& text, DynamicColor color, QWidget* parent)
    : Text(text.toUpper(), {.size = 11, .weight = FontWeight::bold, .tracking = 1.1, .color = color}, parent) {}

}  // namespace sorvel
