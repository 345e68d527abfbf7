/*
 * Draws the round mark of one scan step: a filled circle, with a check mark on it once checked or
 * an arc over it while checking. setState is the one place that builds the check mark and the
 * timer, each on first need, and later calls only show, hide, start or stop them. The timer merely
 * asks for repaints; paintEvent takes the arc's angle from the clock.
 */
#include "SorvelApp/Home/Common/HomeStepIcon.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// Seconds since 1 January 2001, the reference date the arc's turn is counted from.
double secondsSinceReferenceDate() {
    // Dividing as a double keeps the milliseconds: 1,500 ms give 1.5, so the angle can change
    // between whole seconds.
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch() - 978'307'200'000LL) / 1000.0;
}

}  // namespace

HomeStepIcon::HomeStepIcon(HomeScanStepState state, bool still, QWidget* parent)
    : View(parent), state_(state), still_(still) {
    setFixedSize(26, 26);
    setState(state, still);
}

void HomeStepIcon::setState(HomeScanStepState state, bool still) {
    state_ = state;
    still_ = still;
    if (state == HomeScanStepState::checked && !check_) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Takes the current opacity, since setOpacity may have run before there was a check mark
        // to recolour.
        check_ = new SymbolView("checkmark", 11, SorvelPalette::card.withOpacity(opacity_), FontWeight::bold);
        layout->addWidget(check_, 0, Qt::AlignCenter);
    }
    if (check_) check_->setVisible(state == HomeScanStepState::checked);
    if (isTurning() && !timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(33);
        connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    }
    if (timer_) isTurning() ? timer_->start() : timer_->stop();
    update();
}

void HomeStepIcon::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    // The check mark is a child that paints itself, so the painter opacity set in paintEvent
    // doesn't reach it; its colour has to carry the opacity.
    if (auto* check = qobject_cast<SymbolView*>(check_)) check->setColor(SorvelPalette::card.withOpacity(opacity));
    update();
}

bool HomeStepIcon::isTurning() const { return state_ == HomeScanStepState::checking && !still_; }

void HomeStepIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const ColorScheme scheme = colorScheme();
    const QRectF bounds(rect());
    const DynamicColor circle = state_ == HomeScanStepState::checked ? SorvelPalette::green : SorvelPalette::line;
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle.resolve(scheme));
    painter.drawEllipse(bounds);
    if (state_ != HomeScanStepState::checking) return;
    const double angle = HomeScanProgress::spinnerAngle(secondsSinceReferenceDate(), !isTurning());
    QPen pen(SorvelPalette::violet.resolve(scheme), 3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.translate(bounds.center());
    painter.rotate(angle);
    // The origin now sits at the circle's centre, so the rotation turns the arc in place. The
    // 26-point box shrinks to 22, and the 3-wide pen runs from radius 9.5 to 12.5, inside the
    // circle's 13. drawArc counts in sixteenths of a degree and a negative span runs clockwise:
    // -0.72 * 360 * 16 is cut to -4147.
    const QRectF arc = bounds.translated(-bounds.center()).adjusted(2, 2, -2, -2);
    // From the arc's start, 72 % of the circle, clockwise.
    painter.drawArc(arc, 0, static_cast<int>(-0.72 * 360 * 16));
}

}  // namespace sorvel
