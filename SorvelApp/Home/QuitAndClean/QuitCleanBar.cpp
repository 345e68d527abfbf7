/*
 * Draws the bar in three parts, ready, quitting and kept, each as wide as its share of their sum.
 * The counts live in the object; the base class asks for widths through the callback set in the
 * constructor, which runs layOut. setCounts stores new counts and either shows them at once or
 * moves shownQuitting_ towards the new quitting count, repainting at each step. layOut reads that
 * moving value, while the static segments works out the resting widths from plain counts.
 */
#include "SorvelApp/Home/QuitAndClean/QuitCleanBar.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>

namespace sorvel {

QuitCleanBar::Segments QuitCleanBar::segments(std::int64_t ready, std::int64_t quitting, std::int64_t kept,
                                              double width) {
    const std::int64_t total = ready + quitting + kept;
    // A sum of 0 would divide by zero, so anything below 2 divides by 1: an empty bar gets three
    // zero widths. Counts 30, 10 and 60 at width 200 give 60, 20 and 120.
    const double denominator = total >= 2 ? static_cast<double>(total) : 1.0;
    const auto share = [&](std::int64_t count) { return static_cast<double>(count) * width / denominator; };
    return {share(ready), share(quitting), share(kept), quitting > 0 && ready > 0, kept > 0};
}

QuitCleanBar::QuitCleanBar(std::int64_t ready, std::int64_t quitting, std::int64_t kept, bool reduceMotion,
                           QWidget* parent)
    : SorvelSegmentedBar(
          {.track = SorvelPalette::track, .separator = SorvelPalette::fill, .separatorWidth = separatorWidth, .gap = 0},
          parent),
      ready_(ready),
      quitting_(quitting),
      kept_(kept),
      shownQuitting_(static_cast<double>(quitting)),
      reduceMotion_(reduceMotion) {
    setFixedHeight(static_cast<int>(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setHidden(this);
    setSegmentLayout([this](double width) { return layOut(width); });
}

void QuitCleanBar::setCounts(std::int64_t ready, std::int64_t quitting, std::int64_t kept) {
    const bool quittingChanged = quitting != quitting_;
    ready_ = ready;
    kept_ = kept;
    quitting_ = quitting;
    // quitting_ holds the target, not the value on screen. A call with the same target during a
    // slide therefore ends the slide and jumps to it.
    if (!quittingChanged || reduceMotion_) {
        if (animation_) animation_->stop();
        shownQuitting_ = static_cast<double>(quitting);
        update();
        return;
    }
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
        animation_->setEasingCurve(curve);
        animation_->setDuration(350);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            shownQuitting_ = value.toDouble();
            update();
        });
    }
    // Starting from shownQuitting_ lets a slide that is interrupted go on from where it stands.
    animation_->stop();
    animation_->setStartValue(shownQuitting_);
    animation_->setEndValue(static_cast<double>(quitting));
    animation_->start();
}

std::vector<QuitCleanBar::Segment> QuitCleanBar::layOut(double width) const {
    // The animated quitting count stands in for the whole total while it moves.
    const double quitting = shownQuitting_;
    // The moving count is in the divisor too, so the three widths fill the bar at each step. With
    // ready 60, kept 20 and quitting halfway from 0 to 40, the sum is 100.
    const double total = static_cast<double>(ready_ + kept_) + quitting;
    const double denominator = total >= 2 ? total : 1.0;
    const double keptWidth = static_cast<double>(kept_) * width / denominator;
    return {
        {.width = static_cast<double>(ready_) * width / denominator,
         .tone = SorvelPalette::violetFill,
         .separator = false},
        {.width = quitting * width / denominator,
         .tone = SorvelPalette::coralFill,
         .separator = quitting > 0 && ready_ > 0},
        {.width = keptWidth, .tone = SorvelHatch::Tone::lavender, .separator = keptWidth > 0},
    };
}

}  // namespace sorvel
