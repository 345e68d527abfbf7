/*
 * Shows a progress line or a cleanup notice, or hides itself, according to the state it is given.
 * setState normally ends a running move through settle, swaps the notice if the outcome changed,
 * then shows the new element at once or slides it in or out. Both directions run through slide,
 * whose end calls settle again, so settle is the one place that clears the effect, the height cap
 * and the replaced notices. shown_ has to be set before a move starts, because settle reads it to
 * decide what to hide.
 */
#include "SorvelApp/Frame/ShellBottomBar.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtCore/QParallelAnimationGroup>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>

#include <algorithm>
#include <tuple>

namespace sorvel {

const QString ShellBottomBar::stopHelp =
    QStringLiteral("Stops before subsequent items. Files already deleted cannot be restored.");

ShellBottomBar::ShellBottomBar(QWidget* parent) : Box(Axis::vertical, Qt::AlignLeft, 0, parent) {
    setObjectName(QStringLiteral("bottom-bar"));
    spinner_ = new SorvelSpinner(14, SorvelPalette::violet);
    progressText_ = new Text({}, {.size = 11, .truncates = true, .truncationMode = Qt::ElideMiddle});
    stop_ = new SorvelButton(QStringLiteral("Stop cleanup"), false);
    stop_->setToolTip(stopHelp);
    // The callback is read at the click, so it can be set after the bar is built.
    connect(stop_, &QAbstractButton::clicked, this, [this] {
        if (stop) stop();
    });
    progressLine_ = HStack(Qt::AlignVCenter, 8, {spinner_, progressText_, Spacer{}, stop_});
    progressLine_->padding(Edges::symmetric(24, 8));
    noticeHost_ = VStack(Qt::AlignLeft, 0, {});
    noticeHost_->padding(Edges::symmetric(24, 8));
    add(fillWidth(progressLine_));
    add(fillWidth(noticeHost_));
    // One point for the rule along the top.
    padding(Edges{1, 0, 0, 0});
    progressLine_->setVisible(false);
    noticeHost_->setVisible(false);
    setVisible(false);
}

QString ShellBottomBar::progressText(const std::optional<std::string>& label, bool cancellationRequested) {
    // A label wins even when a stop was asked for.
    if (label) return QString::fromStdString(*label);
    if (cancellationRequested) return QStringLiteral("Stopping cleanup…");
    return QStringLiteral("Cleanup in progress");
}

void ShellBottomBar::setState(const State& state, bool animated) {
    using CleanupFeedback::BottomBar;
    const bool progress = state.content == BottomBar::progress;
    // New words for what is shown (a move's progress label) let a move in or out run on.
    const bool sameElement = state.content == state_.content && state.outcome == state_.outcome;
    if (!animated && animation_ && sameElement) {
        state_ = state;
        if (progress) showProgress(state);
        return;
    }
    // The move that runs is finished under the old shown_, so a bar on its way out is hidden
    // before the new state is applied.
    settle();
    state_ = state;
    if (progress) showProgress(state);
    const bool wantsNotice = state.content == BottomBar::resultNotice && state.outcome && makeNotice;
    // The same outcome keeps its notice widget; another outcome, or none, queues the old one in
    // leaving_ and forgets it here, and settle hides and deletes it later.
    if (!wantsNotice || noticeOutcome_ != state.outcome) {
        // A new outcome makes a new notice.
        if (notice_) leaving_.push_back(notice_);
        notice_ = nullptr;
        noticeOutcome_.reset();
    }
    if (wantsNotice && !notice_) {
        notice_ = makeNotice(*state.outcome, [this] {
            if (dismiss) dismiss();
        });
        noticeOutcome_ = state.outcome;
        if (notice_) noticeHost_->add(fillWidth(notice_));
    }
    const Element before = shown_;
    shown_ = progress ? Element::progress : notice_ ? Element::notice : Element::none;
    if (animated && shown_ == Element::none && before != Element::none && isVisible()) {
        // What leaves stays in view while it moves out.
        moveOut();
        return;
    }
    // Run again because the swap above may have queued a notice after the first call; with no move
    // out, it goes now.
    settle();
    progressLine_->setVisible(progress);
    noticeHost_->setVisible(notice_ != nullptr);
    setVisible(shown_ != Element::none);
    if (animated && shown_ != Element::none && shown_ != before && isVisible()) moveIn();
}

void ShellBottomBar::showProgress(const State& state) {
    progressText_->setText(progressText(state.label, state.cancellationRequested));
    stop_->setVisible(state.hasProgress);
    stop_->setEnabled(state.canCancel);
}

void ShellBottomBar::settle() {
    if (animation_) animation_->stop();  // deletes it
    animation_ = nullptr;
    // Comes after the stop, since the group animates this effect and clearing it deletes it.
    setGraphicsEffect(nullptr);
    // Lifts the cap left at the height where the move stopped; the bar would otherwise stay
    // clipped there.
    setMaximumHeight(QWIDGETSIZE_MAX);
    for (const QPointer<QWidget>& leaving : leaving_) {
        if (!leaving) continue;
        leaving->hide();
        leaving->deleteLater();
    }
    leaving_.clear();
    if (shown_ == Element::none) {
        progressLine_->setVisible(false);
        noticeHost_->setVisible(false);
        setVisible(false);
    }
}

void ShellBottomBar::moveIn() {
    const Animation ease = Animation::easeInOut(0.22);
    // Measured before the cap drops to 0, and at least 1 so the slide has somewhere to go.
    const int height = std::max(1, sizeHint().height());
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0);
    setGraphicsEffect(fade);
    setMaximumHeight(0);
    slide(fade, ease, 0, height, 0.0, 1.0);
}

void ShellBottomBar::moveOut() {
    const Animation ease = Animation::easeInOut(0.22);
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(1);
    setGraphicsEffect(fade);
    // Starts from the height the bar has now, not from its hint.
    slide(fade, ease, height(), 0, 1.0, 0.0);
}

void ShellBottomBar::slide(QGraphicsOpacityEffect* fade, const Animation& ease, int fromHeight, int toHeight,
                           double fromOpacity, double toOpacity) {
    auto* group = new QParallelAnimationGroup(this);
    for (auto [target, property, from, to] :
         {std::tuple<QObject*, const char*, QVariant, QVariant>{this, "maximumHeight", fromHeight, toHeight},
          {fade, "opacity", fromOpacity, toOpacity}}) {
        auto* run = new CurveAnimation(target, property, ease.curve);
        // Seconds to milliseconds: 0.22 becomes 220.
        run->setDuration(static_cast<int>(ease.duration * 1000));
        run->setStartValue(from);
        run->setEndValue(to);
        group->addAnimation(run);
    }
    connect(group, &QAbstractAnimation::finished, this, [this] {
        // Cleared first, so settle doesn't stop a group that has just ended.
        animation_ = nullptr;
        settle();
    });
    animation_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ShellBottomBar::paintEvent(QPaintEvent* event) {
    Box::paintEvent(event);
    QPainter painter(this);
    // Lies in the one point of top padding the constructor sets, so the rule has its own room
    // above the lines.
    painter.fillRect(QRectF(0, 0, width(), 1), SorvelPalette::line.resolve(colorScheme()));
}

}  // namespace sorvel
