// The bar under the section screens: a progress line with a stop button while a cleanup or another file
// operation runs, afterwards the notice of the finished cleanup on the section where it started.
#pragma once

#include "SorvelApp/Frame/Logic/CleanupFeedbackScope.h"
#include "SorvelApp/Toolkit/Box.h"

#include <QtCore/QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractAnimation;
class QGraphicsOpacityEffect;

namespace sorvel {

struct Animation;
class SorvelButton;
class SorvelSpinner;
class Text;

class ShellBottomBar : public Box {
    Q_OBJECT

public:
    struct State {
        CleanupFeedback::BottomBar content = CleanupFeedback::BottomBar::nothing;
        // The label of an operation that is not a cleanup.
        std::optional<std::string> label = std::nullopt;
        bool cancellationRequested = false;
        // A cleanup reports progress: the stop button shows.
        bool hasProgress = false;
        bool canCancel = false;
        // The outcome the notice shows.
        std::optional<Uuid> outcome = std::nullopt;
        bool operator==(const State&) const = default;
    };

    static const QString stopHelp;

    explicit ShellBottomBar(QWidget* parent = nullptr);

    // The label, else "Stopping cleanup…" once a stop was asked for, else "Cleanup in progress".
    static QString progressText(const std::optional<std::string>& label, bool cancellationRequested);

    // `animated`: the element that comes or goes moves in from, or out to, the bottom edge while fading
    // (ease-in-out, 0.22 s); otherwise the bar changes at once.
    void setState(const State& state, bool animated = false);
    const State& state() const { return state_; }
    // The bar is moving in or out.
    bool isAnimating() const { return !animation_.isNull(); }

    std::function<void()> stop;
    std::function<void()> dismiss;
    // The notice for an outcome; without it no notice shows.
    std::function<QWidget*(const Uuid& outcome, std::function<void()> dismiss)> makeNotice;

    QWidget* progressLine() const { return progressLine_; }
    Text* progressLabel() const { return progressText_; }
    SorvelButton* stopButton() const { return stop_; }
    SorvelSpinner* spinner() const { return spinner_; }
    // The notice shown now; nullptr when none.
    QWidget* notice() const { return notice_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Element { none, progress, notice };

    void moveIn();
    void moveOut();
    // Height and opacity eased together; the bar settles when the run ends.
    void slide(QGraphicsOpacityEffect* fade, const Animation& ease, int fromHeight, int toHeight, double fromOpacity,
               double toOpacity);
    // The progress line's words and its stop button.
    void showProgress(const State& state);
    // Ends a move at once, in the state the bar is set to.
    void settle();

    State state_;
    Element shown_ = Element::none;
    QPointer<QAbstractAnimation> animation_;
    // Notices replaced while the bar moves out stay until it is gone.
    std::vector<QPointer<QWidget>> leaving_;
    Box* progressLine_;
    SorvelSpinner* spinner_;
    Text* progressText_;
    SorvelButton* stop_;
    Box* noticeHost_;
    QPointer<QWidget> notice_;
    std::optional<Uuid> noticeOutcome_;
};

}  // namespace sorvel
