// The mascot plays, pauses and settles as its owner and its window allow, and falls back to its
// still and then to the paw print when files are missing or broken. Short movies are written here.
#include "SorvelApp/DesignSystem/BundleImage.h"
#include "SorvelApp/DesignSystem/SorvelAlphaMovieView.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Resources/generator/AnimatedWebPWriter.h"
#include "SorvelApp/Toolkit/tests/FixedAppearanceTest.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace sorvel {
namespace {

// Four bars of 12 pixels fill the 48 pixel width of a frame exactly.
constexpr int frameCount = 4;
// Longer than 1/24 s, so a settled movie shows its very last frame.
constexpr int frameDuration = 50;

// Frame i is transparent except for a bar starting at x = i * 12, so the bars begin at 0, 12, 24
// and 36 and no two frames are alike.
std::vector<QImage> frames(QColor colour) {
    std::vector<QImage> result;
    for (int i = 0; i < frameCount; ++i) {
        QImage frame(48, 48, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared before the bar is painted.
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.fillRect(QRect(i * 12, 0, 12, 48), colour);
        result.push_back(frame);
    }
    return result;
}

// Points the image lookup at a temporary folder that starts out empty. Each test writes just the
// movies and stills it needs, and a file it leaves out is really missing.
class MascotTest : public test::FixedAppearanceTest {
protected:
    void SetUp() override {
        FixedAppearanceTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(folder.path() + QStringLiteral("/Sorvel/Mascot")));
        BundleImage::setResourceRoot(folder.path());
    }
    // The window goes first, taking the mascot with it, so no view is alive when the resource root
    // changes. The root is set through a static call and would otherwise carry over into later
    // tests.
    void TearDown() override {
        window.reset();
        BundleImage::setResourceRoot(QString());
        FixedAppearanceTest::TearDown();
    }

    // Builds the file name the lookup expects, for example Sorvel/Mascot/cleaning.webp under the
    // temporary folder.
    QString path(const QString& name, const QString& extension) const {
        return folder.path() + QStringLiteral("/Sorvel/Mascot/") + name + QLatin1Char('.') + extension;
    }
    void writeMovie(const QString& name, QColor colour = Qt::red) {
        ASSERT_TRUE(AnimatedWebPWriter::write(path(name, QStringLiteral("webp")), frames(colour), frameDuration));
    }
    // A solid green that the movies do not use, so a rendered pixel shows whether the still was
    // drawn.
    void writeStill(const QString& name) {
        QImage still(48, 48, QImage::Format_ARGB32_Premultiplied);
        still.fill(QColor(0, 160, 0));
        ASSERT_TRUE(still.save(path(name, QStringLiteral("png"))));
    }
    // Puts the mascot in a new window, which takes ownership of it. Replacing the previous window
    // deletes the mascot shown there, so pointers from an earlier call are no longer valid.
    SorvelMascotView* show(SorvelMascotView* mascot) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(mascot);
        mascot->setFixedSize(120, 120);
        window->show();
        window->activateWindow();
        // Playback depends on the window being shown and active, and activation is asynchronous.
        test::waitUntil([&] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 2000);
        test::processEvents();
        return mascot;
    }
    // Null while there is no movie view, as with reduced motion or a missing file; tests that read
    // a frame number first make sure the view exists.
    static QMovie* player(SorvelMascotView* mascot) {
        return mascot->movieView() != nullptr ? mascot->movieView()->coordinator()->player() : nullptr;
    }
    static bool playing(SorvelMascotView* mascot) {
        return mascot->movieView() != nullptr && mascot->movieView()->coordinator()->isPlaying();
    }

    // Removed from disk together with the fixture, after TearDown has destroyed the window.
    QTemporaryDir folder;
    std::unique_ptr<QWidget> window;
};

TEST_F(MascotTest, ALoopPlaysPausesAndGoesRoundAgain) {
    writeMovie(QStringLiteral("cleaning"));
    writeStill(QStringLiteral("cleaning"));
    SorvelMascotView* mascot = show(new SorvelMascotView(SorvelMascotPose::cleaning, true, true));
    ASSERT_TRUE(mascot->shouldPlay());
    // Loading finishes some time after the view is shown, so both readiness and playback are
    // waited for.
    ASSERT_TRUE(test::waitUntil([&] { return mascot->isMovieReady() && playing(mascot); }));
    EXPECT_FALSE(mascot->showsStill());
    EXPECT_EQ(mascot->movieView()->drawnOpacity(), 1.0);

    // Past its last frame it starts again from the first.
    bool sawLast = false;
    // Remembers having seen frame 3 and then waits for frame 1. Frame numbers only rise within one
    // pass, so this order proves the movie wrapped round.
    ASSERT_TRUE(test::waitUntil([&] {
        const int frame = player(mascot)->currentFrameNumber();
        if (frame == frameCount - 1) sawLast = true;
        return sawLast && frame == 1;
    }));

    // The owner stops it: it holds the frame it reached, and goes on from there.
    mascot->setActive(false);
    EXPECT_FALSE(playing(mascot));
    // Read after the pause and compared again once events have run, so a timer still advancing the
    // movie would be noticed.
    const int held = player(mascot)->currentFrameNumber();
    test::processEvents();
    EXPECT_EQ(player(mascot)->currentFrameNumber(), held);
    mascot->setActive(true);
    EXPECT_TRUE(playing(mascot));

    // So does hiding it.
    mascot->setShownByOwner(false);
    EXPECT_FALSE(playing(mascot));
    mascot->setShownByOwner(true);
    EXPECT_TRUE(playing(mascot));
    // Neither owner flag changes here; hiding the window is enough to pause.
    window->hide();
    test::processEvents();
    EXPECT_FALSE(playing(mascot));
}

TEST_F(MascotTest, AOneShotPlaysOnceAndSettlesOnItsLastFrame) {
    writeMovie(QStringLiteral("welcome"));
    writeStill(QStringLiteral("welcome"));
    bool seen = false;
    int completions = 0;
    // The first function reads whether the movie was already seen and the second records it. The
    // counter reveals a completion reported more than once.
    SorvelMascotView::OneShotCompletion completion{[&] { return seen; },
                                                   [&](bool value) {
                                                       seen = value;
                                                       ++completions;
                                                   }};
    SorvelMascotView* mascot = show(new SorvelMascotView(SorvelMascotPose::welcome, true, true, completion));
    ASSERT_TRUE(test::waitUntil([&] { return seen; }));
    // Gives a second completion the chance to arrive before the count is checked.
    test::processEvents();
    EXPECT_EQ(completions, 1);
    // Once seen is true, a one-shot has no reason to play, even though the mascot is still active
    // and shown.
    EXPECT_FALSE(mascot->shouldPlay());
    EXPECT_FALSE(playing(mascot));
    EXPECT_EQ(player(mascot)->currentFrameNumber(), frameCount - 1);
    // Hidden and shown again, it stays on its last frame.
    mascot->setShownByOwner(false);
    mascot->setShownByOwner(true);
    test::processEvents();
    EXPECT_FALSE(playing(mascot));
    EXPECT_EQ(player(mascot)->currentFrameNumber(), frameCount - 1);
    EXPECT_EQ(completions, 1);
}

TEST_F(MascotTest, AnAlreadySeenOneShotShowsItsLastFramePaused) {
    writeMovie(QStringLiteral("resting"));
    bool seen = true;
    SorvelMascotView::OneShotCompletion completion{[&] { return seen; }, [&](bool value) { seen = value; }};
    // Because the record says seen before the view exists, the movie is loaded but goes straight
    // to its last frame.
    SorvelMascotView* mascot = show(new SorvelMascotView(SorvelMascotPose::resting, true, true, completion));
    ASSERT_TRUE(test::waitUntil([&] { return mascot->isMovieReady(); }));
    test::processEvents();
    EXPECT_FALSE(playing(mascot));
    EXPECT_EQ(player(mascot)->currentFrameNumber(), frameCount - 1);
}

TEST_F(MascotTest, WithoutARecordAOneShotPlaysOncePerLoad) {
    writeMovie(QStringLiteral("review-files-v1"));
    writeMovie(QStringLiteral("welcome"), Qt::blue);
    SorvelMascotView* mascot = show(new SorvelMascotView(SorvelMascotPose::reviewFiles, true, true));
    // With no completion passed in, the coordinator's own playback state is what remembers that
    // the movie has finished.
    ASSERT_TRUE(test::waitUntil([&] { return mascot->movieView()->coordinator()->playback().completedOneShot; }));
    EXPECT_FALSE(playing(mascot));
    mascot->setActive(false);
    // Switching active off and on does not count as a new load, so the finished movie stays where
    // it is.
    mascot->setActive(true);
    EXPECT_FALSE(playing(mascot));
    EXPECT_EQ(player(mascot)->currentFrameNumber(), frameCount - 1);

    // Another pose loads its own movie and plays it from the start, once.
    mascot->setPose(SorvelMascotPose::welcome);
    EXPECT_TRUE(mascot->movieView()->coordinator()->currentURL()->endsWith(QStringLiteral("welcome.webp")));
    // The finished state belongs to the loaded movie and is cleared with the new one; otherwise
    // the second pose would never play.
    EXPECT_FALSE(mascot->movieView()->coordinator()->playback().completedOneShot);
    // Allows frame 1 as well as 0, since playback may already have moved on when the number is
    // read.
    EXPECT_LE(player(mascot)->currentFrameNumber(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return mascot->isMovieReady(); }));
    ASSERT_TRUE(test::waitUntil([&] { return mascot->movieView()->coordinator()->playback().completedOneShot; }));
    EXPECT_EQ(player(mascot)->currentFrameNumber(), frameCount - 1);
}

TEST_F(MascotTest, ScrolledOutOfSightItPauses) {
    writeMovie(QStringLiteral("search-files-v1"));
    // Built by hand instead of through show(), because the mascot has to sit inside a scroll area.
    window = std::make_unique<QWidget>();
    window->resize(200, 200);
    auto* scroll = new QScrollArea(window.get());
    scroll->setGeometry(0, 0, 200, 200);
    auto* content = new QWidget;
    // Far taller than the 200 point viewport, which leaves enough range to scroll the mascot fully
    // out of view.
    content->setFixedSize(180, 1000);
    auto* mascot = new SorvelMascotView(SorvelMascotPose::searchFiles, true, true, std::nullopt, content);
    mascot->setGeometry(0, 0, 120, 120);
    scroll->setWidget(content);
    window->show();
    window->activateWindow();
    test::waitUntil([&] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 2000);
    ASSERT_TRUE(test::waitUntil([&] { return playing(mascot); }));
    // The mascot covers 0 to 120 of the content, so with the view starting at 600 no part of it is
    // left in sight.
    scroll->verticalScrollBar()->setValue(600);
    test::processEvents();
    // The widget is not hidden and the owner's flags are untouched; visibility here takes clipping
    // by the scroll area into account.
    EXPECT_FALSE(mascot->movieView()->isActuallyVisible());
    EXPECT_FALSE(playing(mascot));
    scroll->verticalScrollBar()->setValue(0);
    test::processEvents();
    EXPECT_TRUE(playing(mascot));
}

TEST_F(MascotTest, ReducedMotionRemovesTheMovieAndBringsItBackFromTheStart) {
    writeMovie(QStringLiteral("cleaning"));
    writeStill(QStringLiteral("cleaning"));
    SorvelMascotView* mascot = show(new SorvelMascotView(SorvelMascotPose::cleaning, true, true));
    // Waiting for frame 2 or later makes the check for frame 0 or 1 further down meaningful: it
    // can then only be a restart, not a resumed movie.
    ASSERT_TRUE(test::waitUntil([&] { return playing(mascot) && player(mascot)->currentFrameNumber() >= 2; }));
    // Set on the window and picked up by the mascot inside it. The view is gone by the next line,
    // so the change acts at once, without an event loop pass.
    Environment::setReduceMotion(window.get(), true);
    EXPECT_EQ(mascot->movieView(), nullptr);
    EXPECT_TRUE(mascot->showsStill());
    Environment::setReduceMotion(window.get(), false);
    ASSERT_NE(mascot->movieView(), nullptr);
    EXPECT_LE(player(mascot)->currentFrameNumber(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return mascot->isMovieReady() && playing(mascot); }));
}

TEST_F(MascotTest, WithoutAMovieTheStillShows) {
    writeStill(QStringLiteral("resting"));
    SorvelMascotView* mascot = show(new SorvelMascotView(SorvelMascotPose::resting, true, true));
    // With no file there is no URL, and so no movie view is created that could fail later.
    EXPECT_FALSE(mascot->movieURL().has_value());
    EXPECT_EQ(mascot->movieView(), nullptr);
    EXPECT_TRUE(mascot->showsStill());
    const QImage image = test::render(mascot);
    // Samples the middle of the 120 by 120 view and compares with a tolerance, as the still is
    // scaled up from 48 pixels.
    EXPECT_TRUE(test::near(test::pixelAt(image, 60, 60), QColor(0, 160, 0)));
}

TEST_F(MascotTest, ABrokenMovieFallsBackToTheStill) {
    QFile broken(path(QStringLiteral("cleaning"), QStringLiteral("webp")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The length is passed explicitly because the literal contains zero bytes, at which the
    // overload for plain strings would stop. The file exists and opens like a WebP, so the failure
    // shows only on decoding.
    broken.write("RIFF\x10\0\0\0WEBPVP8X not really a movie", 36);
    broken.close();
    writeStill(QStringLiteral("cleaning"));
    SorvelMascotView* mascot = show(new SorvelMascotView(SorvelMascotPose::cleaning, true, true));
    ASSERT_TRUE(test::waitUntil([&] { return mascot->hasMovieFailed(); }));
    // Waited for separately, since the view may be removed some time after the failure has been
    // noted.
    ASSERT_TRUE(test::waitUntil([&] { return mascot->movieView() == nullptr; }));
    EXPECT_TRUE(mascot->showsStill());
    EXPECT_FALSE(mascot->isMovieReady());
}

TEST_F(MascotTest, WithNothingAtAllThePawPrintShows) {
    // A broken still counts as none.
    QFile still(path(QStringLiteral("welcome"), QStringLiteral("png")));
    ASSERT_TRUE(still.open(QIODevice::WriteOnly));
    still.write("not a png");
    still.close();
    // Only the welcome pose has a file, and that one is unreadable; the other poses have none.
    // Both cases must end the same way.
    for (SorvelMascotPose pose : MascotPose::allCases) {
        SorvelMascotView* mascot = show(new SorvelMascotView(pose, true, true));
        // Replaces the 120 points set by show(), because the sample positions below are meant for
        // a side of 200.
        mascot->setFixedSize(200, 200);
        test::processEvents();
        EXPECT_EQ(mascot->movieView(), nullptr);
        const QImage image = test::render(mascot);
        // The faint violet paw print in the middle, 42 points clear of every edge.
        const QColor centre = test::pixelAt(image, 100, 118);
        // The range of 40 to 90 out of 255 accepts a translucent mark and rejects both an empty
        // view and an opaque still.
        EXPECT_GT(centre.alpha(), 40);
        EXPECT_LT(centre.alpha(), 90);
        // A point 30 from the left edge lies within the 42 point margin, so nothing may be drawn
        // there.
        EXPECT_EQ(test::pixelAt(image, 30, 100).alpha(), 0);
    }
}

TEST_F(MascotTest, TheMascotIsDecoration) {
    SorvelMascotView mascot(SorvelMascotPose::welcome, false, false);
    // Clicks pass through to whatever lies beneath the mascot.
    EXPECT_TRUE(mascot.testAttribute(Qt::WA_TransparentForMouseEvents));
    // The invisible state keeps it out of what assistive technology presents.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&mascot)->state().invisible);
}

TEST(SorvelMascotRules, WhenItShouldPlay) {
    // The first three flags must be true and the fourth false. The last argument is the record of
    // having been seen, where no record counts the same as not seen.
    EXPECT_TRUE(SorvelMascotView::shouldPlay(true, true, true, false, false, std::nullopt));
    EXPECT_TRUE(SorvelMascotView::shouldPlay(true, true, true, false, false, false));
    EXPECT_FALSE(SorvelMascotView::shouldPlay(true, true, true, false, false, true));
    // A true fifth flag makes the record irrelevant, so a movie already seen plays again.
    EXPECT_TRUE(SorvelMascotView::shouldPlay(true, true, true, false, true, true));
    // From here on one condition is broken at a time while the fifth flag stays true, which shows
    // that it overrides the record but none of the other four.
    EXPECT_FALSE(SorvelMascotView::shouldPlay(false, true, true, false, true, std::nullopt));
    EXPECT_FALSE(SorvelMascotView::shouldPlay(true, false, true, false, true, std::nullopt));
    EXPECT_FALSE(SorvelMascotView::shouldPlay(true, true, false, false, true, std::nullopt));
    EXPECT_FALSE(SorvelMascotView::shouldPlay(true, true, true, true, true, std::nullopt));
}

TEST(SorvelAlphaMovie, TheSettledFrame) {
    // An empty list gives 0, not -1.
    EXPECT_EQ(AlphaMovie::settledFrameIndex({}), 0);
    // The results fit a point 1/24 s, about 42 ms, before the end. Of 150 ms that is 108, inside
    // the third frame. For 10 and 10 it falls before the start, giving 0, and for 50, 50 and 20 it
    // is 78, inside the second frame.
    EXPECT_EQ(AlphaMovie::settledFrameIndex({50, 50, 50}), 2);
    // Shorter than 1/24 s: the first frame.
    EXPECT_EQ(AlphaMovie::settledFrameIndex({10, 10}), 0);
    // A last frame shorter than 1/24 s: the one before it.
    EXPECT_EQ(AlphaMovie::settledFrameIndex({50, 50, 20}), 1);
}

TEST(SorvelAlphaMovie, DiagnosticsLineWithoutAMovie) {
    // Without a movie or a view, each field has to fall back to a fixed value instead of reading
    // from something absent.
    SorvelAlphaMovieCoordinator coordinator({}, {}, {});
    // Compares the whole line, so the order, spelling and number format of the fields are all
    // fixed by this test. A missing view counts as hidden with an empty visible area.
    EXPECT_EQ(coordinator.diagnosticsLine(false, SorvelPlaybackCommand::none),
              QStringLiteral("SORVEL-MASCOT pose=none shouldPlay=false eligible=false command=none rate=-1.0 time=- "
                             "itemStatus=-1 window=false windowVisible=false miniaturized=false occlusionVisible=false "
                             "hiddenAncestor=true visibleRectEmpty=true isActuallyVisible=false"));
}

}  // namespace
}  // namespace sorvel
