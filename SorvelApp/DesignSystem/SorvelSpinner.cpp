#include "SorvelApp/DesignSystem/SorvelSpinner.h"

#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>

namespace sorvel {

SorvelSpinner::SorvelSpinner(double size, DynamicColor color, QWidget* parent)
    : View(parent), size_(size), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setHidden(this);
}

void SorvelSpinner::setRotation(double degrees) {
    rotation_ = degrees;
    update();
}

bool SorvelSpinner::isTurning() const { return turning_ && turning_->state() == QAbstractAnimation::Running; }

double SorvelSpinner::arcLength() const { return environment().sorvelReduceMotion ? 1.0 : 0.28; }

QSize SorvelSpinner::sizeHint() const {
    const int side = qCeil(size_);
    return QSize(side, side);
}

void SorvelSpinner::startTurning() {
    if (isTurning() || environment().sorvelReduceMotion) return;
    turning_ = animateProperty(this, "rotation", 0.0, 360.0, Animation::linear(0.8).repeatingForever(), false);
}

void SorvelSpinner::stopTurning() {
    if (turning_) turning_->stop();
    rotation_ = 0;
}

void SorvelSpinner::showEvent(QShowEvent* event) {
    View::showEvent(event);
    startTurning();
}

void SorvelSpinner::hideEvent(QHideEvent* event) {
    View::hideEvent(event);
    if (!event->spontaneous()) stopTurning();
}

void SorvelSpinner::environmentChanged() {
    if (environment().sorvelReduceMotion) {
        stopTurning();
    } else if (isVisible()) {
        startTurning();
    }
    update();
}

void SorvelSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = color_.resolve(colorScheme());
    const double line = 2.0;
    const QRectF ring = QRectF((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_)
                            .adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor faint = color;
    faint.setAlphaF(color.alphaF() * 0.22f);
    painter.setPen(QPen(faint, line, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);

    const double length = arcLength();
    QPen pen(color, line, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    if (length >= 1.0) {
        painter.drawEllipse(ring);
        return;
    }
    // From three o'clock, clockwise; Qt counts angles anticlockwise in sixteenths of a degree.
    const int start = qRound(-rotation_ * 16);
    const int span = qRound(-length * 360 * 16);
    painter.drawArc(ring, start, span);
}

}  // namespace sorvel
