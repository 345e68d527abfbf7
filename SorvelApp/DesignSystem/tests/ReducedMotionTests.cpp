// With reduced motion on, every animated component shows the still end picture of its state at once.
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelReducedMotion.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SorvelStepDot.h"
#include "SorvelApp/DesignSystem/SorvelSuccessBadge.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/UserDefaults.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sorvel {
namespace {

class ReducedMotionTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        SystemAppearance::instance().setReduceMotionOverride(false);
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        Environment::setReduceMotion(window_.get(), reduce());
        root_ = VStack(Qt::AlignLeft, 8, {});
        auto* layout = new QVBoxLayout(window_.get());
        layout->addWidget(root_);
    }
    void TearDown() override {
        window_.reset();
        SystemAppearance::instance().setReduceMotionOverride(std::nullopt);
    }
    bool reduce() const { return GetParam(); }
    template <typename T>
    T* place(T* widget) {
        root_->add(widget);
        return widget;
    }
    void showWindow() {
        window_->show();
        test::processEvents();
    }

    std::unique_ptr<QWidget> window_;
    Box* root_ = nullptr;
};

TEST_P(ReducedMotionTest, NothingRunsAndEveryPictureIsFinal) {
    auto* spinner = place(new SorvelSpinner(18, SorvelPalette::violet));
    auto* sweeping = place(new SorvelProgressBar(std::nullopt, 8, SorvelPalette::violetFill));
    auto* badge = place(new SorvelSuccessBadge(SorvelPalette::greenFill, 44));
    auto* block = place(new QWidget);
    block->setFixedSize(100, 20);
    SorvelFadeUp* entrance = SorvelFadeUp::apply(block, 0.3);
    showWindow();

    if (reduce()) {
        EXPECT_EQ(runningAnimationCount(window_.get()), 0);
        EXPECT_FALSE(spinner->isTurning());
        EXPECT_EQ(spinner->arcLength(), 1.0);
        EXPECT_FALSE(sweeping->isSweeping());
        EXPECT_EQ(badge->progress(), 1.0);
        EXPECT_EQ(SorvelSuccessBadge::halo(badge->progress()).opacity, 0.0);
        EXPECT_TRUE(entrance->isShown());
        EXPECT_EQ(entrance->opacity(), 1.0);
        EXPECT_EQ(entrance->offset(), 0.0);
        EXPECT_EQ(block->graphicsEffect(), nullptr);
    } else {
        EXPECT_TRUE(spinner->isTurning());
        EXPECT_EQ(spinner->arcLength(), 0.28);
        EXPECT_TRUE(sweeping->isSweeping());
        EXPECT_LT(badge->progress(), 1.0);
        // The entrance waits its delay, invisible and 8 points low.
        EXPECT_EQ(entrance->opacity(), 0.0);
        EXPECT_EQ(entrance->offset(), 8.0);
        ASSERT_NE(entrance->animation(), nullptr);
        entrance->animation()->setCurrentTime(entrance->animation()->totalDuration());
        EXPECT_EQ(entrance->opacity(), 1.0);
        EXPECT_EQ(entrance->offset(), 0.0);
    }
}

TEST_P(ReducedMotionTest, PressingChangesOnlyTheOpacity) {
    auto* button = place(new SorvelButton(QStringLiteral("Scan"), true));
    auto* pill = place(new SorvelPillButton(QStringLiteral("Clean"), true));
    showWindow();
    for (PressableButton* pressed : {static_cast<PressableButton*>(button), static_cast<PressableButton*>(pill)}) {
        QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->rect().center());
        if (reduce()) {
            EXPECT_EQ(runningAnimationCount(pressed), 0);
        }
        // Whatever runs, its end is the pressed picture.
        for (QAbstractAnimation* animation : pressed->findChildren<QAbstractAnimation*>()) {
            animation->setCurrentTime(animation->totalDuration());
        }
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->rect().center());
    }
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    for (QAbstractAnimation* animation : button->findChildren<QAbstractAnimation*>()) animation->setCurrentTime(140);
    EXPECT_DOUBLE_EQ(button->drawnOpacity(), 0.75);
    EXPECT_DOUBLE_EQ(button->drawnScale(), reduce() ? 1.0 : 0.98);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());

    QTest::mousePress(pill, Qt::LeftButton, {}, pill->rect().center());
    for (QAbstractAnimation* animation : pill->findChildren<QAbstractAnimation*>()) animation->setCurrentTime(140);
    EXPECT_DOUBLE_EQ(pill->drawnScale(), reduce() ? 1.0 : 0.97);
    QTest::mouseRelease(pill, Qt::LeftButton, {}, pill->rect().center());
}

TEST_P(ReducedMotionTest, AFractionChangeJumpsOrAnimates) {
    auto* bar = place(new SorvelProgressBar(0.2, 8, SorvelPalette::violetFill));
    fixedSize(bar, 200, 8);
    showWindow();
    bar->setFraction(0.6);
    if (reduce()) {
        EXPECT_EQ(bar->displayedFraction(), 0.6);
        EXPECT_EQ(runningAnimationCount(bar), 0);
    } else {
        EXPECT_EQ(bar->displayedFraction(), 0.2);
        ASSERT_EQ(runningAnimationCount(bar), 1);
        QAbstractAnimation* animation = bar->findChildren<QAbstractAnimation*>().constFirst();
        EXPECT_EQ(animation->totalDuration(), 220);
        animation->setCurrentTime(220);
        EXPECT_DOUBLE_EQ(bar->displayedFraction(), 0.6);
    }
}

TEST_P(ReducedMotionTest, AnInsertedStepDotAppearsAtOnce) {
    auto* dot = place(new SorvelStepDot(SorvelStepState::now, 1));
    showWindow();
    dot->playInsertion();
    if (reduce()) {
        EXPECT_EQ(dot->appearance(), 1.0);
    } else {
        EXPECT_EQ(dot->appearance(), 0.0);
        EXPECT_EQ(runningAnimationCount(dot), 1);
    }
}

TEST_P(ReducedMotionTest, TheMascotHasNoMovieUnderReducedMotion) {
    auto* mascot = place(new SorvelMascotView(SorvelMascotPose::cleaning, true, true));
    fixedSize(mascot, 120, 120);
    showWindow();
    EXPECT_EQ(mascot->movieView() == nullptr, reduce());
    if (reduce()) {
        EXPECT_TRUE(mascot->showsStill());
    }
}

INSTANTIATE_TEST_SUITE_P(Motion, ReducedMotionTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Reduced" : "Full"; });

TEST(ReducedMotionPreference, TheApplicationsSettingReachesItsWindowOnly) {
    SystemAppearance::instance().setReduceMotionOverride(false);
    QTemporaryDir folder;
    UserDefaults defaults("local.sorvel.test", FileURL(folder.path().toStdString(), true));
    QWidget mainWindow;
    QWidget panel;
    auto* inMain = new QWidget(&mainWindow);
    auto* inPanel = new QWidget(&panel);
    SorvelReducedMotionPreference::apply(&mainWindow, defaults);
    EXPECT_FALSE(Environment::of(inMain).sorvelReduceMotion);
    defaults.set("reduceAnimations", true);
    test::processEvents();
    EXPECT_TRUE(Environment::of(inMain).sorvelReduceMotion);
    EXPECT_FALSE(Environment::of(inPanel).sorvelReduceMotion);
    EXPECT_FALSE(ReducedMotion::isOn(UserDefaults("local.sorvel.other", FileURL(folder.path().toStdString(), true))));
    EXPECT_TRUE(ReducedMotion::isOn(defaults));
    // The system's setting reaches every window.
    SystemAppearance::instance().setReduceMotionOverride(true);
    EXPECT_TRUE(Environment::of(inPanel).sorvelReduceMotion);
    SystemAppearance::instance().setReduceMotionOverride(std::nullopt);
}

}  // namespace
}  // namespace sorvel
