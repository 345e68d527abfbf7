#include "SorvelApp/DesignSystem/SorvelPillButton.h"

#include "SorvelApp/DesignSystem/ButtonPainting.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsDropShadowEffect>

#include <algorithm>

namespace sorvel {

namespace {
constexpr double shadowBlur = 16, shadowDrop = 5;

QFont pillLabelFont(bool small, double scale) {
    return sorvelFont(small ? 12 : 13, FontWeight::semibold, std::nullopt, scale);
}
}  // namespace

SorvelPillButton::SorvelPillButton(const QString& title, bool primary, bool small, QWidget* parent)
    : PressableButton(parent), primary_(primary), small_(small) {
    setText(title);
    setPressAnimation(Animation::easeOut(0.14));
    setHitShape(Shape::capsule());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateShadow();
}

QColor SorvelPillButton::fillColor() const {
    const ColorScheme scheme = environment().colorScheme;
    if (primary_) return (isEnabled() ? SorvelPalette::violetFill : SorvelPalette::violetMuted).resolve(scheme);
    const bool hover = isEnabled() && isHovered();
    return (hover ? SorvelPalette::fill : SorvelPalette::card).resolve(scheme);
}

std::optional<QColor> SorvelPillButton::borderColor() const {
    if (primary_) return std::nullopt;
    return SorvelPalette::lavender.resolve(environment().colorScheme);
}

QColor SorvelPillButton::labelColor() const {
    const ColorScheme scheme = environment().colorScheme;
    if (primary_) {
        if (isEnabled()) return SorvelPalette::raised.resolve(scheme);
        // On the dark muted fill full white would outshine an enabled button's dark label.
        return (scheme == ColorScheme::dark ? SorvelPalette::white.withOpacity(0.5) : SorvelPalette::white)
            .resolve(scheme);
    }
    return (isEnabled() ? SorvelPalette::ink : SorvelPalette::ink.withOpacity(0.45)).resolve(scheme);
}

bool SorvelPillButton::hasShadow() const { return primary_ && isEnabled(); }

Edges SorvelPillButton::shadowReach() {
    return Edges{shadowBlur - shadowDrop, shadowBlur, shadowBlur + shadowDrop, shadowBlur};
}

double SorvelPillButton::drawnScale() const {
    if (!isEnabled() || environment().sorvelReduceMotion) return 1.0;
    return 1.0 - 0.03 * pressProgress();
}

QSize SorvelPillButton::sizeHint() const {
    const QFontMetricsF metrics(pillLabelFont(small_, environment().sorvelTextScale));
    const double horizontal = small_ ? 13 : 19, vertical = small_ ? 5 : 9, minimum = small_ ? 30 : 40;
    const double height = std::max(metrics.height() + 2 * vertical, minimum);
    return QSize(qCeil(metrics.horizontalAdvance(text()) + symbolRoom() + 2 * horizontal), qCeil(height));
}

void SorvelPillButton::setSymbol(Symbol symbol) {
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

double SorvelPillButton::symbolRoom() const {
    if (!symbol_) return 0;
    return SorvelSymbols::side(symbol_->pointSize, environment().sorvelTextScale) + symbol_->gap;
}

QSize SorvelPillButton::minimumSizeHint() const {
    // Narrower than the label is allowed: it is cut to one line.
    const QSize hint = sizeHint();
    return QSize(std::min(hint.width(), small_ ? 60 : 80), hint.height());
}

void SorvelPillButton::environmentChanged() {
    updateShadow();
    PressableButton::environmentChanged();
}

void SorvelPillButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) updateShadow();
    PressableButton::changeEvent(event);
}

void SorvelPillButton::updateShadow() {
    if (!hasShadow()) {
        if (graphicsEffect() != nullptr) setGraphicsEffect(nullptr);
        return;
    }
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    if (shadow == nullptr) {
        shadow = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(shadow);
    }
    // The fixed brand violet, not the appearance's.
    shadow->setColor(Rgb{0x5752C5}.color(0.3));
    shadow->setBlurRadius(shadowBlur);
    shadow->setOffset(0, shadowDrop);
}

void SorvelPillButton::paintEvent(QPaintEvent*) {
    const EnvironmentValues env = environment();
    QPainter painter(this);
    CapsuleButtonLook look = standardCapsuleLook(*this, pillLabelFont(small_, env.sorvelTextScale));
    look.elide = true;
    if (symbol_) {
        look.symbolSide = SorvelSymbols::side(symbol_->pointSize, env.sorvelTextScale);
        look.symbol =
            SorvelSymbols::render(symbol_->name, look.symbolSide, look.text, devicePixelRatioF(), symbol_->weight);
        look.symbolTrails = symbol_->trails;
        look.symbolGap = symbol_->gap;
    }
    paintCapsuleButton(painter, QRectF(rect()), text(), look);
}

}  // namespace sorvel
