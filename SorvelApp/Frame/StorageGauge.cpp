/*
 * Turns a volume's total and free byte counts into a short bar, a text and an accessibility label.
 * New numbers enter through setStorage(), which derives the fraction and the low flag with static
 * helpers that keep no state, then updates the text, the layout, the label and the bar in turn.
 */
#include "SorvelApp/Frame/StorageGauge.h"

#include "SorvelApp/DesignSystem/SorvelCapacityBar.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Shape.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "platform/SharedFormatters.h"

#include <QtWidgets/QLayout>

#include <algorithm>

namespace sorvel {

namespace {

QString bytes(std::int64_t count) { return QString::fromStdString(sharedByteCountFormatter().string(count)); }

}  // namespace

StorageGauge::StorageGauge(QWidget* parent) : Box(Axis::horizontal, Qt::AlignVCenter, 10, parent) {
    setObjectName(QStringLiteral("storage-gauge"));
    // A share too small to see is drawn as a dot; none at all leaves the track empty.
    bar_ = new SorvelCapacityBar(SorvelPalette::track, QSize(76, 5), 5);
    bar_->setFixedSize(76, 5);
    text_ = new Text({}, {.size = 12, .weight = FontWeight::semibold, .design = FontDesign::monospaced});
    // The gauge itself carries a fuller label, so reading this text as well would say the free
    // space twice.
    Accessibility::setHidden(text_);
    add(bar_);
    add(text_);
    padding(Edges::symmetric(12, 7));
    background(SorvelPalette::card, Shape::capsule());
    border(SorvelPalette::line, 1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

double StorageGauge::usedFraction(std::int64_t total, std::int64_t free) {
    if (total <= 0) return 0;
    // Clamped for counts that disagree: 2000 free of 1000 gives -1 and becomes 0, while -5 free
    // gives 1.005 and becomes 1.
    return std::clamp(static_cast<double>(total - free) / static_cast<double>(total), 0.0, 1.0);
}

bool StorageGauge::isLow(std::int64_t total, std::int64_t free) {
    // Strictly below a tenth: of 1000, 100 free is not low but 99 is. Testing the total first
    // avoids a division by zero.
    return total > 0 && static_cast<double>(free) / static_cast<double>(total) < 0.1;
}

QString StorageGauge::freeText(std::int64_t free) { return bytes(free) + QStringLiteral(" free"); }

QString StorageGauge::accessibilityLabel(std::int64_t total, std::int64_t free) {
    return bytes(free) + QStringLiteral(" available of ") + bytes(total);
}

void StorageGauge::setStorage(std::int64_t total, std::int64_t free) {
    fraction_ = usedFraction(total, free);
    low_ = isLow(total, free);
    // Taken before the text changes, so that a text needing the same room costs no relayout.
    const QSize before = sizeHint();
    text_->setText(freeText(free));
    if (sizeHint() != before) {
        // Sized to the new text in this turn: a frame drawn before the posted relayouts would cut the text.
        updateGeometry();
        // The parent's layout runs first because it gives the gauge its size; the gauge's own
        // layout then divides that size.
        if (QWidget* bar = parentWidget(); bar != nullptr && bar->layout() != nullptr) bar->layout()->activate();
        layout()->activate();
    }
    Accessibility::setLabel(this, accessibilityLabel(total, free));
    // A fraction of 0, which a total of 0 or less also gives, is passed as no share.
    bar_->setShare(fraction_ > 0 ? std::optional(fraction_) : std::nullopt,
                   low_ ? SorvelPalette::coralFixed : SorvelPalette::violet);
}

}  // namespace sorvel
