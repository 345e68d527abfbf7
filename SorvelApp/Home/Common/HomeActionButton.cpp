/*
 * Sizes and paints a capsule button whose look is worked out afresh on each paint from the
 * button's state and its environment. paintEvent gathers the answers of the small state methods
 * into a CapsuleButtonLook, and paintCapsuleButton draws the capsule from it. sizeHint and
 * paintEvent share one font helper and one ring margin, so a change to either has to suit both.
 * Dimming follows the enabled and pressed states alone, while the hover ring and the press shrink
 * also need an active application.
 */
#include "SorvelApp/Home/Common/HomeActionButton.h"

#include "SorvelApp/DesignSystem/ButtonPainting.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace sorvel {

namespace {

QFont actionLabelFont(double scale) { return sorvelFont(14, FontWeight::semibold, std::nullopt, scale); }

// The ring stands this far outside the capsule.
constexpr double ringOutset = 3;

}  // namespace

HomeActionButton::HomeActionButton(const QString& title, bool primary, QWidget* parent)
    : PressableButton(parent), primary_(primary) {
    setText(title);
    setAccessibleName(title);
    setHitShape(Shape::capsule());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setPressAnimation(Animation::easeOut(0.14));
}

bool HomeActionButton::isInteractive() const {
    return isEnabled() && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

QColor HomeActionButton::fillColor() const {
    const ColorScheme scheme = environment().colorScheme;
    if (!primary_) return SorvelPalette::card.resolve(scheme);
    return scheme == ColorScheme::dark ? QColor(168, 154, 237) : QColor(87, 82, 197);
}

QColor HomeActionButton::labelColor() const {
    const ColorScheme scheme = environment().colorScheme;
    if (!primary_) return SorvelPalette::ink.resolve(scheme);
    return scheme == ColorScheme::dark ? QColor(32, 26, 59) : QColor(Qt::white);
}

// Disabled is tested first, so a disabled button is drawn at 0.45 even while it is down.
double HomeActionButton::drawnOpacity() const {
    if (!isEnabled()) return 0.45;
    return isDown() ? 0.85 : 1.0;
}

// Stays at full size under reduced motion or while not interactive; otherwise it follows the
// press, so a progress of 0.5 gives 0.985 and 1 gives 0.97.
double HomeActionButton::drawnScale() const {
    if (!isInteractive() || environment().sorvelReduceMotion) return 1.0;
    return 1.0 - 0.03 * pressProgress();
}

double HomeActionButton::ringOpacity() const { return isInteractive() && isHovered() ? 0.3 : 0; }

QSize HomeActionButton::sizeHint() const {
    const QFontMetricsF metrics(actionLabelFont(environment().sorvelTextScale));
    // The ring margin counts on both sides, since paintEvent takes it off again: a label 100 wide
    // and 17 high gives 100 + 48 + 6 = 154 by 17 + 26 + 6 = 49, which leaves a capsule of 148 by
    // 43.
    return QSize(qCeil(metrics.horizontalAdvance(text()) + 48 + 2 * ringOutset),
                 qCeil(metrics.height() + 26 + 2 * ringOutset));
}

void HomeActionButton::hideEvent(QHideEvent* event) {
    // A button that comes back never shows a stale ring.
    setAttribute(Qt::WA_UnderMouse, false);
    PressableButton::hideEvent(event);
}

void HomeActionButton::paintEvent(QPaintEvent*) {
    const EnvironmentValues env = environment();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(ringOutset, ringOutset, -ringOutset, -ringOutset);
    if (const double ring = ringOpacity(); ring > 0) {
        QColor color = SorvelPalette::violet.resolve(env.colorScheme);
        color.setAlphaF(static_cast<float>(ring));
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a unit in, the 1-wide stroke lies wholly inside the widget instead of being cut at
        // its edge.
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    }
    CapsuleButtonLook look;
    look.fill = fillColor();
    if (!primary_) look.border = SorvelPalette::line.resolve(env.colorScheme);
    look.text = labelColor();
    look.font = actionLabelFont(env.sorvelTextScale);
    look.opacity = drawnOpacity();
    look.scale = drawnScale();
    look.focusRing = hasFocus();
    look.focusColor = SorvelPalette::violet.resolve(env.colorScheme);
    paintCapsuleButton(painter, capsule, text(), look);
}

}  // namespace sorvel
