#include "SorvelApp/DesignSystem/SorvelSuccessBadge.h"

#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsEffect>

#include <algorithm>

namespace sorvel {

namespace {

// The halo grows past the badge's frame; an effect may draw outside its widget, a widget may not.
class HaloEffect : public QGraphicsEffect {
public:
    explicit HaloEffect(SorvelSuccessBadge* badge) : QGraphicsEffect(badge), badge_(badge) {}

    QRectF boundingRectFor(const QRectF& rect) const override {
        const double grow = badge_->size() * 0.5;
        return rect.adjusted(-grow, -grow, grow, grow);
    }

protected:
    void draw(QPainter* painter) override {
        const SorvelSuccessBadge::Layer halo = SorvelSuccessBadge::halo(badge_->progress());
        if (halo.opacity > 0.001) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
            const double radius = badge_->size() / 2.0 * halo.scale;
            painter->setOpacity(halo.opacity);
            painter->setPen(Qt::NoPen);
            painter->setBrush(badge_->color().resolve(badge_->colorScheme()));
            painter->drawEllipse(bounds.center(), radius, radius);
            painter->restore();
        }
        QPoint offset;
        const QPixmap badge = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (!badge.isNull()) painter->drawPixmap(offset, badge);
    }

private:
    SorvelSuccessBadge* badge_;
};

double mix(double from, double to, double t) { return from + (to - from) * t; }

}  // namespace

SorvelSuccessBadge::Layer SorvelSuccessBadge::halo(double progress) {
    return {mix(0.7, 1.9, progress), std::clamp(mix(0.55, 0.0, progress), 0.0, 1.0)};
}

SorvelSuccessBadge::Layer SorvelSuccessBadge::disc(double progress) {
    return {std::max(0.0, mix(0.4, 1.0, progress)), std::clamp(progress, 0.0, 1.0)};
}

SorvelSuccessBadge::SorvelSuccessBadge(DynamicColor color, double size, QWidget* parent)
    : View(parent), color_(color), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setHidden(this);
    setGraphicsEffect(new HaloEffect(this));
}

void SorvelSuccessBadge::setProgress(double value) {
    progress_ = value;
    update();
    if (graphicsEffect() != nullptr) graphicsEffect()->update();
}

QSize SorvelSuccessBadge::sizeHint() const {
    const int side = qCeil(size_);
    return QSize(side, side);
}

void SorvelSuccessBadge::showEvent(QShowEvent* event) {
    View::showEvent(event);
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    running_ =
        animateProperty(this, "progress", 0.0, 1.0, Animation::spring(0.45, 0.6), environment().sorvelReduceMotion);
}

void SorvelSuccessBadge::hideEvent(QHideEvent* event) {
    View::hideEvent(event);
    if (event->spontaneous()) return;
    // Shown again, it springs up again.
    if (running_) running_->stop();
    shown_ = false;
    progress_ = 0;
}

void SorvelSuccessBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const Layer layer = disc(progress_);
    if (layer.opacity <= 0.001) return;
    painter.translate(centre);
    painter.scale(layer.scale, layer.scale);
    painter.translate(-centre);
    painter.setOpacity(layer.opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_.resolve(colorScheme()));
    painter.drawEllipse(centre, size_ / 2.0, size_ / 2.0);
    const double side = SorvelSymbols::side(0.45 * size_, environment().sorvelTextScale);
    const QImage mark =
        SorvelSymbols::render("checkmark", side, Qt::white, devicePixelRatioF() * 2.0, FontWeight::heavy);
    painter.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), mark);
}

}  // namespace sorvel
