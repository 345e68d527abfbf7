// The header bar's storage gauge: how full the volume is as a short bar (coral below a tenth free) and
// the free space as text, on a card-coloured capsule.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <cstdint>

namespace sorvel {

class SorvelCapacityBar;
class Text;

class StorageGauge : public Box {
    Q_OBJECT

public:
    explicit StorageGauge(QWidget* parent = nullptr);

    // (total − free) ÷ total within 0…1.
    static double usedFraction(std::int64_t total, std::int64_t free);
    // Free below a tenth of the total.
    static bool isLow(std::int64_t total, std::int64_t free);
    // "<free> free".
    static QString freeText(std::int64_t free);
    // "<free> available of <total>".
    static QString accessibilityLabel(std::int64_t total, std::int64_t free);

    void setStorage(std::int64_t total, std::int64_t free);
    double fraction() const { return fraction_; }
    bool isLowTint() const { return low_; }
    Text* text() const { return text_; }

private:
    SorvelCapacityBar* bar_;
    Text* text_;
    double fraction_ = 0;
    bool low_ = false;
};

}  // namespace sorvel
