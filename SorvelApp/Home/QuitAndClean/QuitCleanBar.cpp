#include "SorvelApp/Home/QuitAndClean/QuitCleanBar.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace sorvel {

std::vector<double> QuitCleanHatch::lineStarts(double width, double height) {
    std::vector<double> starts;
    for (double x = -height; x < width; x += 6) starts.push_back(x);
    return starts;
}

void QuitCleanHatch::draw(QPainter& painter, const QRectF& rect, ColorScheme scheme) {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, SorvelPalette::fill.resolve(scheme));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SorvelPalette::lavenderLine.resolve(scheme), 3));
    const double h = rect.height();
    for (const double x : lineStarts(rect.width(), h))
        painter.drawLine(QPointF(rect.left() + x, rect.top() + h), QPointF(rect.left() + x + h, rect.top()));
    painter.restore();
}

void QuitCleanHatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, QRectF(rect()), colorScheme());
}

QuitCleanBar::Segments QuitCleanBar::segments(std::int64_t ready, std::int64_t quitting, std::int64_t kept,
                                              double width) {
    const std::int64_t total = ready + quitting + kept;
    const double denominator = total >= 2 ? static_cast<double>(total) : 1.0;
    const auto share = [&](std::int64_t count) { return static_cast<double>(count) * width / denominator; };
    return {share(ready), share(quitting), share(kept), quitting > 0 && ready > 0, kept > 0};
}

QuitCleanBar::QuitCleanBar(std::int64_t ready, std::int64_t quitting, std::int64_t kept, bool reduceMotion,
                           QWidget* parent)
    : View(parent),
      ready_(ready),
      quitting_(quitting),
      kept_(kept),
      shownQuitting_(static_cast<double>(quitting)),
      reduceMotion_(reduceMotion) {
    setFixedHeight(static_cast<int>(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setHidden(this);
}

void QuitCleanBar::setCounts(std::int64_t ready, std::int64_t quitting, std::int64_t kept) {
    const bool quittingChanged = quitting != quitting_;
    ready_ = ready;
    kept_ = kept;
    quitting_ = quitting;
    if (!quittingChanged || reduceMotion_) {
        if (animation_) animation_->stop();
        shownQuitting_ = static_cast<double>(quitting);
        update();
        return;
    }
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
        animation_->setEasingCurve(curve);
        animation_->setDuration(350);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            shownQuitting_ = value.toDouble();
            update();
        });
    }
    animation_->stop();
    animation_->setStartValue(shownQuitting_);
    animation_->setEndValue(static_cast<double>(quitting));
    animation_->start();
}

void QuitCleanBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorScheme();
    const QRectF bar(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    painter.setClipPath(capsule);
    painter.fillRect(bar, SorvelPalette::track.resolve(scheme));

    // The animated quitting count stands in for the whole total while it moves.
    const double quitting = shownQuitting_;
    const double total = static_cast<double>(ready_ + kept_) + quitting;
    const double denominator = total >= 2 ? total : 1.0;
    const double width = bar.width();
    const double readyWidth = static_cast<double>(ready_) * width / denominator;
    const double quittingWidth = quitting * width / denominator;
    const double keptWidth = static_cast<double>(kept_) * width / denominator;
    const QColor separator = SorvelPalette::fill.resolve(scheme);

    painter.fillRect(QRectF(0, 0, readyWidth, bar.height()), SorvelPalette::violetFill.resolve(scheme));
    painter.fillRect(QRectF(readyWidth, 0, quittingWidth, bar.height()), SorvelPalette::coralFill.resolve(scheme));
    if (quitting > 0 && ready_ > 0)
        painter.fillRect(QRectF(readyWidth, 0, std::min(separatorWidth, quittingWidth), bar.height()), separator);
    const QRectF kept(readyWidth + quittingWidth, 0, keptWidth, bar.height());
    if (keptWidth > 0) {
        QuitCleanHatch::draw(painter, kept, scheme);
        painter.fillRect(QRectF(kept.left(), 0, std::min(separatorWidth, keptWidth), bar.height()), separator);
    }
}

}  // namespace sorvel
