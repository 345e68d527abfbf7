#include "SorvelApp/DesignSystem/SorvelProgressBar.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtCore/QAbstractAnimation>
#include <QtCore/QtMath>
#include <QtGui/QPainter>

#include <algorithm>

namespace sorvel {

SorvelProgressBar::SorvelProgressBar(std::optional<double> fraction, double height, DynamicColor tint, QWidget* parent)
    : View(parent), fraction_(fraction), height_(height), tint_(tint), displayed_(fraction.value_or(0)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qCeil(height));
    Accessibility::setHidden(this);
}

double SorvelProgressBar::fillWidth(double fraction, double width, double height) {
    return std::max(width * std::clamp(fraction, 0.0, 1.0), height);
}

void SorvelProgressBar::setTint(DynamicColor tint) {
    tint_ = tint;
    update();
}

void SorvelProgressBar::setFraction(std::optional<double> fraction) {
    const bool wasKnown = fraction_.has_value();
    fraction_ = fraction;
    // A figure that comes while the bar still eases towards the last one is drawn at once: an ease that starts
    // from a standstill for reports faster than itself keeps the bar points behind the text beside it.
    const bool filling = fill_ && fill_->state() == QAbstractAnimation::Running;
    if (fill_) fill_->stop();
    if (fraction && wasKnown && filling) {
        setDisplayedFraction(*fraction);
        return;
    }
    if (fraction) {
        if (wasKnown) {
            fill_ = animateProperty(this, "displayedFraction", displayed_, *fraction, Animation::easeInOut(0.22),
                                    environment().sorvelReduceMotion);
        } else {
            setDisplayedFraction(*fraction);
        }
    }
    updateSweep();
    update();
}

void SorvelProgressBar::setDisplayedFraction(double value) {
    displayed_ = value;
    update();
}

void SorvelProgressBar::setPhase(double value) {
    phase_ = value;
    update();
}

bool SorvelProgressBar::isSweeping() const { return sweep_ && sweep_->state() == QAbstractAnimation::Running; }

QSize SorvelProgressBar::sizeHint() const { return QSize(200, qCeil(height_)); }

QSize SorvelProgressBar::minimumSizeHint() const { return QSize(qCeil(height_), qCeil(height_)); }

void SorvelProgressBar::updateSweep() {
    const bool wanted = !fraction_ && isVisible() && !environment().sorvelReduceMotion;
    if (wanted && !isSweeping()) {
        sweep_ = animateProperty(this, "phase", 0.0, 1.0, Animation::easeInOut(1.4).repeatingForever(), false);
    } else if (!wanted && sweep_) {
        sweep_->stop();
        phase_ = 0;
    }
}

void SorvelProgressBar::showEvent(QShowEvent* event) {
    View::showEvent(event);
    updateSweep();
}

void SorvelProgressBar::hideEvent(QHideEvent* event) {
    View::hideEvent(event);
    if (!event->spontaneous() && sweep_) sweep_->stop();
}

void SorvelProgressBar::environmentChanged() {
    if (environment().sorvelReduceMotion && fill_) {
        fill_->stop();
        if (fraction_) displayed_ = *fraction_;
    }
    updateSweep();
    update();
}

void SorvelProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorScheme();
    const QRectF bar(0, (height() - height_) / 2.0, width(), height_);
    const QPainterPath outline = Shape::capsule().path(bar);
    painter.fillPath(outline, SorvelPalette::track.resolve(scheme));
    painter.setClipPath(outline);
    const double w = bar.width();
    if (fraction_) {
        QRectF filled = bar;
        filled.setWidth(fillWidth(displayed_, w, height_));
        if (layoutDirection() == Qt::RightToLeft) filled.moveRight(bar.right());
        painter.fillPath(Shape::capsule().path(filled), tint_.resolve(scheme));
    } else if (environment().sorvelReduceMotion) {
        painter.fillPath(outline, tint_.withOpacity(0.35).resolve(scheme));
    } else {
        // 0.4 W wide, from −0.4 W to +W.
        QRectF segment(bar.left() - 0.4 * w + phase_ * 1.4 * w, bar.top(), 0.4 * w, height_);
        painter.fillPath(Shape::capsule().path(segment), tint_.resolve(scheme));
    }
}

}  // namespace sorvel
