// Animations with the platform's easing curves and a spring; reduced motion turns each into its
// final state at once. Built on QPropertyAnimation.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QPropertyAnimation>
#include <QtCore/QVariant>

class QAbstractAnimation;
class QPixmap;
class QWidget;

namespace sorvel {

struct Curve {
    enum class Kind { linear, easeIn, easeOut, easeInOut, timingCurve, spring };

    Kind kind = Kind::linear;
    // Control points of a cubic timing curve from (0, 0) to (1, 1).
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    double response = 0.5;
    double dampingFraction = 0.825;

    // The animated share at the given share of the duration (0 to 1); a spring may overshoot 1.
    double value(double progress) const;
    // How long a spring takes to come within 0.1 % of its end (seconds).
    double springSettlingDuration() const;

    bool operator==(const Curve&) const = default;
};

struct Animation {
    Curve curve;
    double duration = 0.35;  // seconds; a spring's comes from its settling
    double delay = 0;
    bool repeatsForever = false;

    static Animation linear(double duration);
    static Animation easeIn(double duration);
    static Animation easeOut(double duration);
    static Animation easeInOut(double duration);
    static Animation timingCurve(double x1, double y1, double x2, double y2, double duration);
    static Animation spring(double response, double dampingFraction);

    Animation delayed(double seconds) const;
    // Starts over from the beginning each time it ends (never reverses).
    Animation repeatingForever() const;

    bool operator==(const Animation&) const = default;
};

// A property animation that follows a Curve; owned by its target.
class CurveAnimation : public QPropertyAnimation {
    Q_OBJECT

public:
    CurveAnimation(QObject* target, const QByteArray& property, Curve curve, QObject* parent = nullptr);

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    Curve curve_;
};

// Animates target's property from its current value to `to`. Under reduced motion the property is
// set to `to` at once and nothing runs (the result is nullptr). Otherwise the running animation,
// owned by target and deleted when it stops.
QAbstractAnimation* animateProperty(QObject* target, const QByteArray& property, const QVariant& from,
                                    const QVariant& to, const Animation& animation, bool reduceMotion);

// Fades `block` in from transparent with `animation`; nothing under reduced motion. The effect goes when it ends.
void fadeIn(QWidget* block, const Animation& animation, bool reduceMotion);

// Lays `before` (a picture of what `over` replaced) on top of `over` and fades it out with `animation`, so a part
// that is built again changes in one smooth step; nothing under reduced motion. The picture goes when it ends.
void fadeOutSnapshot(QWidget* over, const QPixmap& before, const Animation& animation, bool reduceMotion);

// Animations of root and everything below it that are running now.
int runningAnimationCount(const QObject* root);

}  // namespace sorvel
