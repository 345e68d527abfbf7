/*
 * Evaluates easing curves and a damped spring, and runs them as Qt property animations.
 * CurveAnimation passes Qt's progress through its Curve before interpolating, and animateProperty
 * builds one, puts it behind a pause if there is a delay, and starts it so that it deletes itself
 * on stopping. The two fades animate a temporary opacity effect this way and clean up when the run
 * finishes. A null result from animateProperty means the end value is already set and no finished
 * signal will come, so the fades then clean up at once.
 */
#include "SorvelApp/Toolkit/Animation.h"

#include <QtCore/QPauseAnimation>
#include <QtCore/QSequentialAnimationGroup>
#include <QtGui/QPixmap>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvel {

namespace {

// One coordinate of a cubic from 0 to 1 with inner control values a and b.
double bezier(double t, double a, double b) {
    // The end points are 0 and 1, so the first of the four cubic terms vanishes and the last is t³
    // alone. With a = 0.42, b = 0.58 and t = 0.5 the sum is 0.1575 + 0.2175 + 0.125 = 0.5.
    const double u = 1.0 - t;
    return 3.0 * u * u * t * a + 3.0 * u * t * t * b + t * t * t;
}

// The derivative of bezier by t, which the Newton steps in timing divide by.
double bezierSlope(double t, double a, double b) {
    const double u = 1.0 - t;
    return 3.0 * u * u * a + 6.0 * u * t * (b - a) + 3.0 * t * t * (1.0 - b);
}

// y at the x of a timing curve: Newton steps, bisection when they stall.
double timing(double x, double x1, double y1, double x2, double y2) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    // Both coordinates depend on t, so t is first solved for the wanted x and then put into the y
    // cubic. x itself is a close first guess.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(t, x1, x2) - x;
        if (std::abs(error) < 1e-7) return bezier(t, y1, y2);
        const double slope = bezierSlope(t, x1, x2);
        // Dividing by a slope near zero would throw t far out of range, so bisection takes over.
        if (std::abs(slope) < 1e-6) break;
        t -= error / slope;
    }
    // Halving works because x rises with t as long as x1 and x2 lie between 0 and 1. The loop
    // limit ends it even if the tolerance is not met.
    double low = 0, high = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const double value = bezier(t, x1, x2);
        if (std::abs(value - x) < 1e-7) break;
        (value < x ? low : high) = t;
        t = (low + high) / 2.0;
    }
    return bezier(t, y1, y2);
}

}  // namespace

// The swing shrinks as exp(-zeta * omega * t), which reaches 1/1000 at ln(1000) / (zeta * omega).
// A response of 0.5 with damping 0.825 gives about 0.67 seconds. The bounds prevent a division by
// zero.
double Curve::springSettlingDuration() const {
    const double omega = 2.0 * std::numbers::pi / std::max(response, 0.01);
    const double zeta = std::clamp(dampingFraction, 0.01, 1.0);
    return std::log(1000.0) / (zeta * omega);
}

double Curve::value(double progress) const {
    const double p = std::clamp(progress, 0.0, 1.0);
    switch (kind) {
    case Kind::linear: return p;
    case Kind::easeIn: return timing(p, 0.42, 0.0, 1.0, 1.0);
    case Kind::easeOut: return timing(p, 0.0, 0.0, 0.58, 1.0);
    case Kind::easeInOut: return timing(p, 0.42, 0.0, 0.58, 1.0);
    case Kind::timingCurve: return timing(p, x1, y1, x2, y2);
    case Kind::spring: {
        // The formula only comes close to 1 at the settling time; this makes the end exact.
        if (p >= 1.0) return 1.0;
        // A unit mass on a spring of period `response`, damped by the fraction.
        const double omega = 2.0 * std::numbers::pi / std::max(response, 0.01);
        const double zeta = std::clamp(dampingFraction, 0.01, 1.0);
        // Progress is stretched over the settling time, so the whole motion plays whatever
        // duration the animation has.
        const double t = p * springSettlingDuration();
        // At full damping the damped frequency below would be 0 and a divisor, so this case has
        // its own formula. It never overshoots, whereas a fraction of 0.5 peaks at about 1.16.
        if (zeta >= 1.0) return 1.0 - std::exp(-omega * t) * (1.0 + omega * t);
        const double damped = omega * std::sqrt(1.0 - zeta * zeta);
        return 1.0 -
               std::exp(-zeta * omega * t) * (std::cos(damped * t) + (zeta * omega / damped) * std::sin(damped * t));
    }
    }
    return p;
}

Animation Animation::linear(double duration) { return {{Curve::Kind::linear}, duration}; }
Animation Animation::easeIn(double duration) { return {{Curve::Kind::easeIn}, duration}; }
Animation Animation::easeOut(double duration) { return {{Curve::Kind::easeOut}, duration}; }
Animation Animation::easeInOut(double duration) { return {{Curve::Kind::easeInOut}, duration}; }

Animation Animation::timingCurve(double x1, double y1, double x2, double y2, double duration) {
    Curve curve{Curve::Kind::timingCurve, x1, y1, x2, y2};
    return {curve, duration};
}

Animation Animation::spring(double response, double dampingFraction) {
    Curve curve;
    curve.kind = Curve::Kind::spring;
    curve.response = response;
    curve.dampingFraction = dampingFraction;
    // Using the settling time as duration makes the spring run at its natural speed.
    return {curve, curve.springSettlingDuration()};
}

Animation Animation::delayed(double seconds) const {
    Animation copy = *this;
    copy.delay = seconds;
    return copy;
}

Animation Animation::repeatingForever() const {
    Animation copy = *this;
    copy.repeatsForever = true;
    return copy;
}

CurveAnimation::CurveAnimation(QObject* target, const QByteArray& property, Curve curve, QObject* parent)
    : QPropertyAnimation(target, property, parent), curve_(curve) {}

QVariant CurveAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
    // Qt's own easing is left at its linear default, so progress is the plain share of time and
    // curve_ alone shapes it.
    return QPropertyAnimation::interpolated(from, to, curve_.value(progress));
}

QAbstractAnimation* animateProperty(QObject* target, const QByteArray& property, const QVariant& from,
                                    const QVariant& to, const Animation& animation, bool reduceMotion) {
    if (reduceMotion || animation.duration <= 0) {
        target->setProperty(property.constData(), to);
        return nullptr;
    }
    auto* run = new CurveAnimation(target, property, animation.curve);
    run->setDuration(static_cast<int>(std::lround(animation.duration * 1000.0)));
    run->setStartValue(from);
    run->setEndValue(to);
    QAbstractAnimation* result = run;
    if (animation.delay > 0) {
        // Hold the start value through the delay, then run.
        target->setProperty(property.constData(), from);
        // The group takes ownership of the run and the target owns the group, so all of it goes
        // with the target.
        auto* group = new QSequentialAnimationGroup(target);
        group->addPause(static_cast<int>(std::lround(animation.delay * 1000.0)));
        group->addAnimation(run);
        result = group;
    } else {
        run->setParent(target);
    }
    // The loop count is set on the outermost animation, so a delayed run repeats its pause in each
    // round.
    if (animation.repeatsForever) result->setLoopCount(-1);
    // The pointer returned is valid only until the run stops.
    result->start(QAbstractAnimation::DeleteWhenStopped);
    return result;
}

void fadeIn(QWidget* block, const Animation& animation, bool reduceMotion) {
    if (reduceMotion) return;
    auto* fade = new QGraphicsOpacityEffect(block);
    // Transparent from the start, so the block does not flash before the first step.
    fade->setOpacity(0);
    block->setGraphicsEffect(fade);
    QAbstractAnimation* run = animateProperty(fade, "opacity", 0.0, 1.0, animation, false);
    if (run == nullptr) {
        block->setGraphicsEffect(nullptr);
        return;
    }
    // With block as context the handler goes when the block does. The comparison leaves alone an
    // effect that has since replaced this one; clearing the effect deletes it.
    QObject::connect(run, &QAbstractAnimation::finished, block, [block, fade] {
        if (block->graphicsEffect() == fade) block->setGraphicsEffect(nullptr);
    });
}

void fadeOutSnapshot(QWidget* over, const QPixmap& before, const Animation& animation, bool reduceMotion) {
    if (reduceMotion || before.isNull()) return;
    auto* cover = new QLabel(over);
    cover->setObjectName(QStringLiteral("fading-snapshot"));
    // Clicks reach the new content beneath while the picture fades.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setPixmap(before);
    // Uses logical size: a picture of 400 by 200 pixels at a ratio of 2 covers 200 by 100.
    cover->setGeometry(QRect(QPoint(0, 0), before.deviceIndependentSize().toSize()));
    auto* fade = new QGraphicsOpacityEffect(cover);
    fade->setOpacity(1);
    cover->setGraphicsEffect(fade);
    cover->raise();
    cover->show();
    QAbstractAnimation* run = animateProperty(fade, "opacity", 1.0, 0.0, animation, false);
    if (run == nullptr) {
        delete cover;
        return;
    }
    // The run lives below the cover through its effect, so deleting the cover at once would
    // destroy the animation while it is still emitting.
    QObject::connect(run, &QAbstractAnimation::finished, cover, &QObject::deleteLater);
}

int runningAnimationCount(const QObject* root) {
    int count = 0;
    // The search covers all depths, which finds the runs of animateProperty because each is owned
    // by its target.
    const QList<QAbstractAnimation*> animations = root->findChildren<QAbstractAnimation*>();
    for (const QAbstractAnimation* animation : animations) {
        // Members of a running group are counted through the group.
        if (animation->group() == nullptr && animation->state() == QAbstractAnimation::Running) ++count;
    }
    return count;
}

}  // namespace sorvel
