#include "SorvelApp/DesignSystem/SorvelButton.h"

#include "SorvelApp/DesignSystem/ButtonPainting.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>

#include <algorithm>

namespace sorvel {

namespace {
QFont labelFont(const EnvironmentValues& env) {
    return sorvelFont(12, FontWeight::medium, std::nullopt, env.sorvelTextScale);
}
}  // namespace

SorvelButton::SorvelButton(const QString& title, bool primary, QWidget* parent)
    : PressableButton(parent), primary_(primary) {
    setText(title);
    setPressAnimation(Animation::easeOut(0.14));
    setHitShape(Shape::capsule());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor SorvelButton::fillColor() const {
    const EnvironmentValues env = environment();
    if (primary_) return Rgb{env.colorScheme == ColorScheme::dark ? 0xA89AEDu : 0x5752C5u}.color();
    return SorvelPalette::card.resolve(env.colorScheme);
}

std::optional<QColor> SorvelButton::borderColor() const {
    if (primary_) return std::nullopt;
    return SorvelPalette::line.resolve(environment().colorScheme);
}

QColor SorvelButton::labelColor() const {
    const EnvironmentValues env = environment();
    if (primary_) return env.colorScheme == ColorScheme::dark ? Rgb{0x201A3B}.color() : QColor(Qt::white);
    return SorvelPalette::ink.resolve(env.colorScheme);
}

double SorvelButton::drawnOpacity() const {
    if (!isEnabled()) return 0.45;
    return 1.0 - 0.25 * pressProgress();
}

double SorvelButton::drawnScale() const {
    if (environment().sorvelReduceMotion) return 1.0;
    return 1.0 - 0.02 * pressProgress();
}

void SorvelButton::setPrimary(bool primary) {
    if (primary_ == primary) return;
    primary_ = primary;
    update();
}

void SorvelButton::setSymbol(std::optional<std::string> name) {
    symbol_ = std::move(name);
    updateGeometry();
    update();
}

double SorvelButton::symbolSide() const {
    if (!symbol_ || !SorvelSymbols::resourcePath(*symbol_)) return 0;
    return SorvelSymbols::side(12, environment().sorvelTextScale);
}

QSize SorvelButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont(environment()));
    const double side = symbolSide();
    const double symbolRoom = side > 0 ? side + 6 : 0;
    return QSize(qCeil(metrics.horizontalAdvance(text()) + symbolRoom + 28),
                 qCeil(std::max(metrics.height(), side) + 16));
}

void SorvelButton::paintEvent(QPaintEvent*) {
    const EnvironmentValues env = environment();
    QPainter painter(this);
    CapsuleButtonLook look = standardCapsuleLook(*this, labelFont(env));
    look.opacity = drawnOpacity();
    if (const double side = symbolSide(); side > 0) {
        look.symbol = SorvelSymbols::render(*symbol_, side, look.text, devicePixelRatioF(), FontWeight::medium);
        look.symbolSide = side;
    }
    paintCapsuleButton(painter, QRectF(rect()), text(), look);
}

}  // namespace sorvel
