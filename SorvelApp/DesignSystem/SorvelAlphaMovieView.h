// Plays one movie whose frames carry alpha (an animated WebP through QMovie) over whatever lies
// behind it, once or in a loop, only while its owner asks and its window really shows it. It reports
// when its first frame is on screen and when the movie cannot be played. Used by the mascot.
#pragma once

#include "SorvelApp/DesignSystem/Logic/SorvelPlaybackLifecycle.h"
#include "platform/Lifetime.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QMovie>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace sorvel {

class SorvelAlphaMovieView;

namespace AlphaMovie {
// The frame shown 1/24 s before the end of a movie with these frame durations (its first frame when
// it is shorter than that).
int settledFrameIndex(const std::vector<int>& frameDurationsMs);
// True when SORVEL_MASCOT_DIAGNOSTICS is exactly "1" (read once).
bool diagnosticsEnabled();
}  // namespace AlphaMovie

// Owns the player and decides, on every change, whether to play, pause, restart or leave it.
class SorvelAlphaMovieCoordinator : public QObject {
    Q_OBJECT

public:
    enum class ItemStatus { unknown = 0, readyToPlay = 1, failed = 2 };

    SorvelAlphaMovieCoordinator(std::function<void(bool)> setReady, std::function<void(bool)> setFailed,
                                std::function<void()> onOneShotComplete, QObject* parent = nullptr);
    ~SorvelAlphaMovieCoordinator() override;

    void attach(SorvelAlphaMovieView* view);
    void update(const QString& url, bool shouldPlay, bool loops, bool settled);
    void applyPlayback();
    void teardown();

    QMovie* player() const { return player_; }
    const std::optional<QString>& currentURL() const { return currentURL_; }
    const SorvelPlaybackLifecycle& playback() const { return playback_; }
    ItemStatus itemStatus() const { return status_; }
    bool isPlaying() const;
    // The player's position in seconds.
    double currentTime() const;
    // The line diagnostics mode writes, for this decision.
    QString diagnosticsLine(bool eligible, SorvelPlaybackCommand command) const;

private:
    void load(const QString& url);
    void statusChanged(ItemStatus status);
    void displayReady();
    void itemEnded();
    void showLastFrame();
    bool seekTo(int frame);
    void perform(SorvelPlaybackCommand command);
    bool eligible() const;
    void writeDiagnostics(bool eligible, SorvelPlaybackCommand command) const;

    std::function<void(bool)> setReady_;
    std::function<void(bool)> setFailed_;
    std::function<void()> onOneShotComplete_;
    QPointer<SorvelAlphaMovieView> view_;
    QPointer<QMovie> player_;
    std::optional<QString> currentURL_;
    bool shouldPlay_ = false;
    bool loops_ = false;
    bool settled_ = false;
    SorvelPlaybackLifecycle playback_;
    ItemStatus status_ = ItemStatus::unknown;
    std::vector<int> frameDurations_;
    QPointer<QTimer> diagnosticsTimer_;
    // The view's reports reach the coordinator only while it lives.
    Lifetime lifetime_;
};

// The widget the movie is drawn in; it tells its coordinator whenever its visibility may have changed.
class SorvelAlphaMovieView : public QWidget {
    Q_OBJECT

public:
    struct Bindings {
        std::function<void(bool)> setReady;
        std::function<void(bool)> setFailed;
        std::function<void()> onOneShotComplete;
    };

    explicit SorvelAlphaMovieView(Bindings bindings, QWidget* parent = nullptr);
    ~SorvelAlphaMovieView() override;

    // The view's four inputs, handed in on every render of its owner.
    void configure(const QString& url, bool shouldPlay, bool loops, bool settled);
    SorvelAlphaMovieCoordinator* coordinator() const { return coordinator_; }

    // In a shown, not minimized window that has not been reported occluded, not hidden itself or
    // through an ancestor, and not scrolled or clipped away entirely.
    bool isActuallyVisible() const;
    bool hasObservedVisibleOcclusion() const { return observedVisibleOcclusion_; }
    void setVisibilityChanged(std::function<void()> action) { visibilityChanged_ = std::move(action); }
    // 1 while the first frame is ready, 0 before (the owner's choice).
    void setDrawnOpacity(double opacity);
    double drawnOpacity() const { return opacity_; }
    // The frame drawn now.
    QImage currentFrame() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void observeClipView();
    void observeWindow();
    void notifyVisibility();

    SorvelAlphaMovieCoordinator* coordinator_;
    std::function<void()> visibilityChanged_;
    QPointer<QAbstractScrollArea> clipView_;
    std::vector<QMetaObject::Connection> clipConnections_;
    QPointer<QWidget> observedWindow_;
    QPointer<QWindow> observedHandle_;
    mutable bool observedVisibleOcclusion_ = false;
    double opacity_ = 1.0;
};

}  // namespace sorvel
