/*
 * Draws a lane where a token slides along a marching dashed line, and a static amber badge with an
 * exclamation mark. The lane keeps no animation counter: each paint turns the wall clock into a
 * position through geometry, and the timer merely asks for repaints. The reduce-motion settings
 * stop that timer and make geometry return one still frame.
 */
#include "SorvelApp/Relocation/RelocationSmallViews.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

constexpr double laneToken = 26;

}  // namespace

// The token crosses in 2.4 seconds, fading over the first and last 12 percent, while the dashes
// move 12 pixels every 0.6 seconds. At 1.5 seconds and width 126, phase is 0.625 and eased about
// 0.719, so the token's left edge is near 71.9 and the dash offset is 6. Reduced motion fixes
// phase at 0.5, halfway along.
RelocationLane::Geometry RelocationLane::geometry(double seconds, double width, bool reduceMotion) {
    const double phase = reduceMotion ? 0.5 : std::fmod(seconds, 2.4) / 2.4;
    const double offset = reduceMotion ? 0 : std::fmod(seconds, 0.6) / 0.6 * 12;
    const double eased = phase < 0.5 ? 2 * phase * phase : 1 - std::pow(2 - 2 * phase, 2) / 2;
    double opacity = 1;
    if (!reduceMotion) {
        if (phase < 0.12)
            opacity = phase / 0.12;
        else if (phase > 0.88)
            opacity = (1 - phase) / 0.12;
    }
    // A lane narrower than the token leaves no travel, so the position stays at 0 instead of going
    // negative.
    return {eased * std::max(width - laneToken, 0.0), opacity, offset};
}

RelocationLane::RelocationLane(QWidget* parent) : View(parent), timer_(new QTimer(this)) {
    setFixedHeight(static_cast<int>(laneToken));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName({});
    timer_->setInterval(1000 / 30);
    connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Starts the timer unless motion is reduced; nothing else in the constructor does.
    environmentChanged();
}

bool RelocationLane::reduceMotion() const {
    const auto values = environment();
    return values.sorvelReduceMotion || values.accessibilityReduceMotion;
}

void RelocationLane::environmentChanged() {
    if (reduceMotion())
        timer_->stop();
    else
        timer_->start();
    update();
}

void RelocationLane::paintEvent(QPaintEvent*) {
    const auto scheme = colorScheme();
    // A day holds exactly 36,000 token cycles and 144,000 dash cycles, so the wrap at midnight UTC
    // causes no jump.
    const double seconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch() % 86'400'000) / 1000.0;
    const auto at = geometry(seconds, width(), reduceMotion());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen dashes(SorvelPalette::lavenderLine.resolve(scheme), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashes.setDashPattern({3, 3});  // in pen widths: 6 on, 6 off
    // Qt counts the offset in pen widths: 12 pixels at width 2 become 6, one full dash and gap, so
    // the loop has no seam.
    dashes.setDashOffset(-at.dashOffset / 2);
    painter.setPen(dashes);
    painter.drawLine(QPointF(0, 13), QPointF(width(), 13));

    // Set after the line is drawn, so only the token and its shadow fade.
    painter.setOpacity(at.tokenOpacity);
    const QRectF token(at.tokenX, 0, laneToken, laneToken);
    QColor shadow(0, 0, 0, static_cast<int>(0.18 * 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawRoundedRect(token.translated(0, 2).adjusted(1, 1, -1, -1), 7, 7);
    painter.setBrush(SorvelPalette::card.resolve(scheme));
    painter.setPen(QPen(SorvelPalette::softLine.resolve(scheme), 1));
    painter.drawRoundedRect(token.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SorvelPalette::coralFixed.resolve(scheme));
    painter.drawEllipse(token.center(), 8, 8);
}

RelocationProblemDot::RelocationProblemDot(QWidget* parent) : View(parent) { setFixedSize(22, 22); }

void RelocationProblemDot::paintEvent(QPaintEvent*) {
    const auto scheme = colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SorvelPalette::amberTint.resolve(scheme));
    painter.drawEllipse(rect());
    painter.setPen(QPen(SorvelPalette::amber.withOpacity(0.35).resolve(scheme), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    QFont font = painter.font();
    font.setPointSizeF(10);
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(SorvelPalette::amber.resolve(scheme));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("!"));
}

}  // namespace sorvel
