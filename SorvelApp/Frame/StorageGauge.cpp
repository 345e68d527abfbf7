#include "SorvelApp/Frame/StorageGauge.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Shape.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "platform/SharedFormatters.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace sorvel {

namespace {

QString bytes(std::int64_t count) { return QString::fromStdString(sharedByteCountFormatter().string(count)); }

}  // namespace

// The bar: a capsule track filled from the leading edge; an empty share draws no fill at all.
class StorageGauge::Bar : public View {
public:
    explicit Bar(StorageGauge* gauge) : gauge_(gauge) {
        setFixedSize(76, 5);
        Accessibility::setHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        painter.fillPath(Shape::capsule().path(bounds), SorvelPalette::track.resolve(colorScheme()));
        const double filled = bounds.width() * gauge_->fraction();
        if (filled <= 0) return;
        const QRectF fill(bounds.left(), bounds.top(), std::max(filled, std::min(bounds.height(), bounds.width())),
                          bounds.height());
        painter.fillPath(Shape::capsule().path(fill), gauge_->barTint());
    }

private:
    StorageGauge* gauge_;
};

StorageGauge::StorageGauge(QWidget* parent) : Box(Axis::horizontal, Qt::AlignVCenter, 10, parent) {
    setObjectName(QStringLiteral("storage-gauge"));
    bar_ = new Bar(this);
    text_ = new Text({}, {.size = 12, .weight = FontWeight::semibold});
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
    return std::clamp(static_cast<double>(total - free) / static_cast<double>(total), 0.0, 1.0);
}

bool StorageGauge::isLow(std::int64_t total, std::int64_t free) {
    return total > 0 && static_cast<double>(free) / static_cast<double>(total) < 0.1;
}

QString StorageGauge::freeText(std::int64_t free) { return bytes(free) + QStringLiteral(" free"); }

QString StorageGauge::accessibilityLabel(std::int64_t total, std::int64_t free) {
    return bytes(free) + QStringLiteral(" available of ") + bytes(total);
}

void StorageGauge::setStorage(std::int64_t total, std::int64_t free) {
    fraction_ = usedFraction(total, free);
    low_ = isLow(total, free);
    text_->setText(freeText(free));
    Accessibility::setLabel(this, accessibilityLabel(total, free));
    bar_->update();
}

QColor StorageGauge::barTint() const {
    return (low_ ? SorvelPalette::coralFixed : SorvelPalette::violet).resolve(colorScheme());
}

}  // namespace sorvel
