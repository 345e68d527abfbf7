#include "SorvelApp/Toolkit/ThinScrollBar.h"

#include "SorvelApp/Toolkit/Environment.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyleOptionSlider>

#include <algorithm>

namespace sorvel {

namespace {

constexpr int shortestHandle = 28;

}  // namespace

ThinScrollBar::ThinScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QRect ThinScrollBar::groove(const QRect& bounds) { return bounds.adjusted(2, 3, -2, -3); }

QRect ThinScrollBar::handle(const QStyleOptionSlider& option) {
    const QRect track = groove(option.rect);
    const int range = option.maximum - option.minimum;
    int length = track.height();
    if (range > 0)
        length = std::max(shortestHandle, static_cast<int>(static_cast<qint64>(track.height()) * option.pageStep /
                                                           std::max(1, range + option.pageStep)));
    length = std::min(length, track.height());
    const int offset = QStyle::sliderPositionFromValue(option.minimum, option.maximum, option.sliderPosition,
                                                       track.height() - length, option.upsideDown);
    return {track.x(), track.y() + offset, track.width(), length};
}

QSize ThinScrollBar::sizeHint() const { return {width, QScrollBar::sizeHint().height()}; }

void ThinScrollBar::paintEvent(QPaintEvent*) {
    if (maximum() <= minimum()) return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool dark = Environment::of(this).colorScheme == ColorScheme::dark;
    painter.setBrush(dark ? QColor(241, 238, 251, 71) : QColor(48, 46, 69, 56));
    painter.drawRoundedRect(QRectF(handle(option)), 3, 3);
}

}  // namespace sorvel
