/*
 * Sizes and paints the panel's capsule button from its two flags, primary and compact, which are
 * set at construction. Colours, font and opacity are worked out anew from the current environment
 * and button state at each paint, so nothing cached can go stale. The size hint and the painting
 * share one font function.
 */
#include "SorvelApp/MenuBar/MenuBarButton.h"

#include "SorvelApp/DesignSystem/ButtonPainting.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>

namespace sorvel {

namespace {

// The panel's violet is the same in both appearances.
constexpr DynamicColor primaryFill = DynamicColor::fixed(0x5752C5);

// Measuring and drawing must use this same font, or labels would be cut short or loosely fitted.
QFont menuButtonFont(bool compact, double scale) {
    return sorvelFont(compact ? 11 : 12, FontWeight::semibold, std::nullopt, scale);
}

}  // namespace

MenuBarButton::MenuBarButton(const QString& title, bool primary, bool compact, QWidget* parent)
    : PressableButton(parent), primary_(primary), compact_(compact) {
    setText(title);
    setAccessibleName(title);
    setHitShape(Shape::capsule());
    setSizePolicy(compact ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor MenuBarButton::fillColor() const {
    return (primary_ ? primaryFill : SorvelPalette::card).resolve(environment().colorScheme);
}

QColor MenuBarButton::labelColor() const {
    return primary_ ? QColor(Qt::white) : SorvelPalette::ink.resolve(environment().colorScheme);
}

double MenuBarButton::drawnOpacity() const {
    // Disabled is tested first, so it wins over pressed.
    if (!isEnabled()) return 0.45;
    return isDown() ? 0.75 : 1.0;
}

QSize MenuBarButton::sizeHint() const {
    const QFontMetricsF metrics(menuButtonFont(compact_, environment().sorvelTextScale));
    const double padding = compact_ ? 9 : 14;
    // Rounded up so that the label fits: a text 40.2 wide with 14 on each side needs 69.
    return QSize(qCeil(metrics.horizontalAdvance(text()) + 2 * padding), compact_ ? 26 : 34);
}

QSize MenuBarButton::minimumSizeHint() const {
    // A full-width button may shrink to 80, where its label is elided; a compact one keeps its
    // whole label.
    return compact_ ? sizeHint() : QSize(std::min(sizeHint().width(), 80), sizeHint().height());
}

void MenuBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CapsuleButtonLook look;
    look.fill = fillColor();
    if (!primary_) look.border = SorvelPalette::line.resolve(environment().colorScheme);
    look.text = labelColor();
    look.font = menuButtonFont(compact_, environment().sorvelTextScale);
    look.opacity = drawnOpacity();
    look.elide = true;
    look.focusRing = hasFocus();
    look.focusColor = SorvelPalette::violet.resolve(environment().colorScheme);
    paintCapsuleButton(painter, QRectF(rect()), text(), look);
}

void MenuBarButton::changeEvent(QEvent* event) {
    PressableButton::changeEvent(event);
    // The drawn opacity depends on the enabled state, so a change needs a repaint.
    if (event->type() == QEvent::EnabledChange) update();
}

}  // namespace sorvel
