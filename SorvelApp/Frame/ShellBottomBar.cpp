#include "SorvelApp/Frame/ShellBottomBar.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Text.h"

#include <QtGui/QPainter>

namespace sorvel {

const QString ShellBottomBar::stopHelp =
    QStringLiteral("Stops before subsequent items. Files already deleted cannot be restored.");

ShellBottomBar::ShellBottomBar(QWidget* parent) : Box(Axis::vertical, Qt::AlignLeft, 0, parent) {
    setObjectName(QStringLiteral("bottom-bar"));
    spinner_ = new SorvelSpinner(14, SorvelPalette::violet);
    progressText_ = new Text({}, {.size = 11, .truncates = true});
    stop_ = new SorvelButton(QStringLiteral("Stop cleanup"), false);
    stop_->setToolTip(stopHelp);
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
    if (label) return QString::fromStdString(*label);
    if (cancellationRequested) return QStringLiteral("Stopping cleanup…");
    return QStringLiteral("Cleanup in progress");
}

void ShellBottomBar::setState(const State& state) {
    state_ = state;
    using CleanupFeedback::BottomBar;
    const bool progress = state.content == BottomBar::progress;
    progressLine_->setVisible(progress);
    if (progress) {
        progressText_->setText(progressText(state.label, state.cancellationRequested));
        stop_->setVisible(state.hasProgress);
        stop_->setEnabled(state.canCancel);
    }

    const bool wantsNotice = state.content == BottomBar::resultNotice && state.outcome && makeNotice;
    if (!wantsNotice || noticeOutcome_ != state.outcome) {
        // A new outcome makes a new notice.
        if (notice_) {
            notice_->hide();
            notice_->deleteLater();
        }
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
    noticeHost_->setVisible(notice_ != nullptr);
    setVisible(progress || notice_ != nullptr);
}

void ShellBottomBar::paintEvent(QPaintEvent* event) {
    Box::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, width(), 1), SorvelPalette::line.resolve(colorScheme()));
}

}  // namespace sorvel
