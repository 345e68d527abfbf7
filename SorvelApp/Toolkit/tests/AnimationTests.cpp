#include "SorvelApp/Toolkit/Animation.h"

#include <QtCore/QObject>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

class Animated : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)

public:
    double value() const { return value_; }
    void setValue(double v) { value_ = v; }

private:
    double value_ = 0;
};

TEST(Curve, EndsAndMiddles) {
    for (const Animation& animation :
         {Animation::linear(1), Animation::easeIn(1), Animation::easeOut(1), Animation::easeInOut(1),
          Animation::timingCurve(0.2, 0.8, 0.2, 1.0, 0.4), Animation::spring(0.45, 0.6)}) {
        EXPECT_NEAR(animation.curve.value(0), 0.0, 1e-9);
        EXPECT_NEAR(animation.curve.value(1), 1.0, 1e-9);
    }
    EXPECT_NEAR(Animation::easeInOut(1).curve.value(0.5), 0.5, 1e-6);
    EXPECT_LT(Animation::easeIn(1).curve.value(0.3), 0.3);
    EXPECT_GT(Animation::easeOut(1).curve.value(0.3), 0.3);
    // The entrance curve arrives quickly and settles gently.
    EXPECT_GT(Animation::timingCurve(0.2, 0.8, 0.2, 1.0, 0.4).curve.value(0.25), 0.7);
}

TEST(Curve, ASpringOvershootsAndSettles) {
    const Animation spring = Animation::spring(0.45, 0.6);
    double highest = 0;
    for (int i = 0; i <= 100; ++i) highest = std::max(highest, spring.curve.value(i / 100.0));
    EXPECT_GT(highest, 1.05);
    EXPECT_NEAR(spring.curve.value(0.98), 1.0, 0.01);
    EXPECT_GT(spring.duration, 0.5);
}

TEST(Animate, ReducedMotionSetsTheFinalValueAtOnce) {
    Animated target;
    EXPECT_EQ(animateProperty(&target, "value", 0.0, 10.0, Animation::easeOut(0.3), true), nullptr);
    EXPECT_EQ(target.value(), 10.0);
    EXPECT_EQ(runningAnimationCount(&target), 0);
}

TEST(Animate, RunsAlongItsCurveAndEndsOnTheTarget) {
    Animated target;
    QAbstractAnimation* running = animateProperty(&target, "value", 0.0, 10.0, Animation::easeInOut(1.0), false);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(runningAnimationCount(&target), 1);
    running->setCurrentTime(500);
    EXPECT_NEAR(target.value(), 5.0, 0.01);
    running->setCurrentTime(1000);
    EXPECT_EQ(target.value(), 10.0);
}

TEST(Animate, ADelayHoldsTheStartValue) {
    Animated target;
    QAbstractAnimation* running = animateProperty(&target, "value", 0.0, 1.0,
                                                  Animation::timingCurve(0.2, 0.8, 0.2, 1.0, 0.4).delayed(0.3), false);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->duration(), 700);
    running->setCurrentTime(290);
    EXPECT_EQ(target.value(), 0.0);
    running->setCurrentTime(700);
    EXPECT_EQ(target.value(), 1.0);
}

TEST(Animate, RepeatingForeverNeverEnds) {
    Animated target;
    QAbstractAnimation* running =
        animateProperty(&target, "value", 0.0, 360.0, Animation::linear(0.8).repeatingForever(), false);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->loopCount(), -1);
    EXPECT_EQ(running->totalDuration(), -1);
}

}  // namespace
}  // namespace sorvel

#include "AnimationTests.moc"
