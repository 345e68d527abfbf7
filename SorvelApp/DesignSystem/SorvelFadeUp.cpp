#include "SorvelApp/DesignSystem/SorvelFadeUp.h"

#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace sorvel {

namespace {

constexpr double rise = 8.0;

// Draws the block faded and lowered while it enters.
class FadeUpEffect : public QGraphicsEffect {
public:
    explicit FadeUpEffect(SorvelFadeUp* entrance, QObject* parent) : QGraphicsEffect(parent), entrance_(entrance) {}

    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, rise); }

protected:
    void draw(QPainter* painter) override {
        const double opacity = entrance_->opacity();
        if (opacity <= 0.001) return;
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        painter->drawPixmap(QPointF(offset) + QPointF(0, entrance_->offset()), pixmap);
        painter->restore();
    }

private:
    SorvelFadeUp* entrance_;
};

}  // namespace

SorvelFadeUp* SorvelFadeUp::apply(QWidget* block, double delay) { return new SorvelFadeUp(block, delay); }

SorvelFadeUp::SorvelFadeUp(QWidget* block, double delay) : QObject(block), block_(block), delay_(delay) {
    block->installEventFilter(this);
    // Until it comes on screen the block waits, invisible and low.
    block->setGraphicsEffect(new FadeUpEffect(this, block));
}

double SorvelFadeUp::opacity() const {
    if (shown_ && !running_) return 1.0;
    return progress_;
}

double SorvelFadeUp::offset() const { return rise * (1.0 - std::min(progress_, 1.0)); }

void SorvelFadeUp::setProgress(double value) {
    progress_ = value;
    if (QGraphicsEffect* effect = block_->graphicsEffect()) effect->update();
}

void SorvelFadeUp::enter() {
    shown_ = true;
    const bool reduce = Environment::of(block_).sorvelReduceMotion;
    running_ = animateProperty(this, "progress", 0.0, 1.0,
                               Animation::timingCurve(0.2, 0.8, 0.2, 1.0, 0.4).delayed(delay_), reduce);
    if (!running_) {
        block_->setGraphicsEffect(nullptr);
        return;
    }
    // In place, the block draws itself again.
    connect(running_, &QAbstractAnimation::finished, this, [this] {
        if (shown_) block_->setGraphicsEffect(nullptr);
    });
}

bool SorvelFadeUp::eventFilter(QObject* watched, QEvent* event) {
    if (watched != block_ || event->spontaneous()) return false;
    if (event->type() == QEvent::Show && !shown_) {
        enter();
    } else if (event->type() == QEvent::Hide && shown_) {
        // Shown again later, it enters again.
        if (running_) running_->stop();
        shown_ = false;
        progress_ = 0;
        block_->setGraphicsEffect(new FadeUpEffect(this, block_));
    }
    return false;
}

}  // namespace sorvel
