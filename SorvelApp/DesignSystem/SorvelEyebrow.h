// The upper-case caption set above headings: 11-point bold, letter-spaced, in a chosen colour.
#pragma once

#include "SorvelApp/DesignSystem/Text.h"

namespace sorvel {

class SorvelEyebrow : public Text {
    Q_OBJECT

public:
    SorvelEyebrow(const QString& text, DynamicColor color, QWidget* parent = nullptr);
};

}  // namespace sorvel
