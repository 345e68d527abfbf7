/*
 * Draws a symbol as a square image centred in the widget, rendered anew on each paint from the
 * current name, colour and pixel ratio. A change of environment asks for both a new layout and a
 * repaint, because the text scale alters the side and the scheme the colour.
 */
#include "SorvelApp/DesignSystem/SymbolView.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>

#include <algorithm>

namespace sorvel {

SymbolView::SymbolView(std::string name, double pointSize, std::optional<DynamicColor> color,
                       std::optional<FontWeight> weight, QWidget* parent)
    : View(parent), name_(std::move(name)), pointSize_(pointSize), color_(color), weight_(weight) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setName(std::string name) {
    // The size hint does not depend on the name, so a repaint is enough.
    name_ = std::move(name);
    update();
}

void SymbolView::setColor(std::optional<DynamicColor> color) {
    color_ = color;
    update();
}

void SymbolView::setResizable(bool resizable) {
    resizable_ = resizable;
    setSizePolicy(resizable ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  resizable ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    updateGeometry();
}

QColor SymbolView::resolvedColor() const {
    const EnvironmentValues env = environment();
    // The view's own colour wins, then the environment's foreground, then ink.
    return color_.value_or(env.foreground.value_or(SorvelPalette::ink)).resolve(env.colorScheme);
}

double SymbolView::side() const {
    if (resizable_) return std::min(width(), height());
    return SorvelSymbols::side(pointSize_, environment().sorvelTextScale);
}

QSize SymbolView::sizeHint() const {
    if (resizable_) return QSize(24, 24);
    // Rounded up so a fractional side still fits whole pixels: 16.2 asks for 17.
    const int s = qCeil(side());
    return QSize(s, s);
}

void SymbolView::environmentChanged() {
    updateGeometry();
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    const double s = side();
    const QImage image = SorvelSymbols::render(name_, s, resolvedColor(), devicePixelRatioF(), weight_);
    if (image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the centre before rotating, so the image turns about its own middle.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(rotation_);
    painter.drawImage(QRectF(-s / 2.0, -s / 2.0, s, s), image);
}

void SymbolView::setRotation(double degrees) {
    rotation_ = degrees;
    update();
}

}  // namespace sorvel
