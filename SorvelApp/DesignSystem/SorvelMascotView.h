// The animated mascot: the movie of its pose, looping or played once, over a still that shows
// whenever the movie does not (loading, missing, failed, reduced motion); a violet paw print when
// even the still is missing. Decoration only: hidden from accessibility, clicks pass through.
#pragma once

#include "SorvelApp/DesignSystem/SorvelAlphaMovieView.h"
#include "SorvelApp/DesignSystem/SorvelMascotPose.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/View.h"
#include "platform/Lifetime.h"

#include <QtCore/QPointer>

#include <functional>
#include <optional>

namespace sorvel {

class SorvelMascotView : public View {
    Q_OBJECT

public:
    // The owner's record that the pose's one-shot movie has been seen (a two-way binding).
    struct OneShotCompletion {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    SorvelMascotView(SorvelMascotPose pose, bool active, bool visible,
                     std::optional<OneShotCompletion> oneShotCompletion = std::nullopt, QWidget* parent = nullptr);
    ~SorvelMascotView() override;

    SorvelMascotPose pose() const { return pose_; }
    void setPose(SorvelMascotPose pose);
    void setActive(bool active);
    // Whether the owning screen reports the mascot as shown.
    void setShownByOwner(bool visible);
    // Call when the owner's one-shot record changed by other means.
    void oneShotCompletionChanged() { render(); }

    // The pose's movie in the bundle, if there is one.
    std::optional<QString> movieURL() const;
    bool shouldPlay() const;
    static bool shouldPlay(bool active, bool visible, bool sceneActive, bool reduceMotion, bool loops,
                           std::optional<bool> oneShotCompleted);

    bool isMovieReady() const { return movieReady_; }
    bool hasMovieFailed() const { return movieFailed_; }
    // The layers present now.
    bool showsStill() const;
    SorvelAlphaMovieView* movieView() const { return movie_; }
    QWidget* stillView() const { return still_; }

    QSize sizeHint() const override { return QSize(160, 160); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void environmentChanged() override;

private:
    void render();

    SorvelMascotPose pose_;
    bool active_;
    bool visible_;
    std::optional<OneShotCompletion> oneShotCompletion_;
    bool movieReady_ = false;
    bool movieFailed_ = false;
    // The movie's reports redraw once after any number of them.
    Observe::Coalescer renderLater_;
    // The movie's reports reach the mascot only while it lives.
    Lifetime lifetime_;
    QWidget* still_ = nullptr;
    QPointer<SorvelAlphaMovieView> movie_;
};

}  // namespace sorvel
