/*
 * Draws an action button as a capsule holding an icon and a one-line label, centred together.
 * Apart from the title, only the symbol name and the primary flag are stored. Colours, border and
 * opacity are worked out at each paint from the environment's colour scheme and the enabled and
 * pressed states. The size hint and the painting measure the same scaled font, so a button given
 * its hinted width shows its title at full size, while a narrower one shrinks the label and then
 * cuts it.
 */
#include "SorvelApp/Explore/ExploreInspectorButton.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/Toolkit/Accessibility.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace sorvel {

namespace {

constexpr double horizontalPadding = 4;
constexpr double verticalPadding = 7;
constexpr double iconGap = 5;

// The font is sized in pixels: the factor goes into the size asked for, not onto the font afterwards.
QFont inspectorLabelFont(double scale, double factor = 1.0) {
    return sorvelFont(11 * factor, FontWeight::medium, std::nullopt, scale);
}

}  // namespace

ExploreInspectorButton::ExploreInspectorButton(const QString& title, std::string symbol, bool primary, QWidget* parent)
    : PressableButton(parent), symbol_(std::move(symbol)), primary_(primary) {
    setText(title);
    Accessibility::setLabel(this, title);
    setHitShape(Shape::capsule());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ExploreInspectorButton::setTitle(const QString& title, std::string symbol) {
    // Repeated calls with the same values cost no new layout or repaint.
    if (title == text() && symbol == symbol_) return;
    symbol_ = std::move(symbol);
    setText(title);
    Accessibility::setLabel(this, title);
    // The size hint depends on the title's width, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QColor ExploreInspectorButton::fillColor() const {
    const ColorScheme scheme = environment().colorScheme;
    // Chosen from the scheme itself, not from the palette's appearance colours.
    if (primary_) return scheme == ColorScheme::dark ? Rgb{0xA89AED}.color() : Rgb{0x5752C5}.color();
    return SorvelPalette::card.resolve(scheme);
}

QColor ExploreInspectorButton::labelColor() const {
    const ColorScheme scheme = environment().colorScheme;
    if (primary_) return scheme == ColorScheme::dark ? Rgb{0x201A3B}.color() : Rgb{0xFFFFFF}.color();
    return SorvelPalette::ink.resolve(scheme);
}

// Without a value, paintEvent leaves the outline out and the capsule is fill only.
std::optional<QColor> ExploreInspectorButton::borderColor() const {
    if (primary_) return std::nullopt;
    return SorvelPalette::line.resolve(environment().colorScheme);
}

// Disabled is tested first, so it wins over pressed. The result applies to the whole drawing:
// capsule, outline, icon and label.
double ExploreInspectorButton::drawnOpacity() const {
    if (!isEnabled()) return 0.45;
    if (isDown()) return 0.75;
    return 1.0;
}

// With a title 60 wide and a font height of 14, the hint is 60 + 14 + 5 + 8 = 87 by 14 + 14 = 28.
// Painting uses an icon of 0.9 times the height, here 12.6, so the content takes 77.6 of the 79
// available and is not shrunk.
QSize ExploreInspectorButton::sizeHint() const {
    const QFontMetricsF metrics(inspectorLabelFont(environment().sorvelTextScale));
    const double icon = metrics.height();
    return QSize(
        static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + icon + iconGap + 2 * horizontalPadding)),
        static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding)));
}

// Layouts may squeeze the width down to 40 but not the height; paintEvent copes with the lost
// width.
QSize ExploreInspectorButton::minimumSizeHint() const { return QSize(40, sizeHint().height()); }

void ExploreInspectorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    // The half-pixel inset keeps a 1-wide pen, centred on the path, inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, fillColor());
    if (const auto border = borderColor()) {
        painter.setPen(QPen(*border, 1));
        painter.drawPath(capsule);
    }

    // One line, shrinking to 0.8 of its size before it is cut.
    const double available = width() - 2 * horizontalPadding;
    QFont font = inspectorLabelFont(environment().sorvelTextScale);
    QFontMetricsF metrics(font);
    double icon = metrics.height() * 0.9;
    if (metrics.horizontalAdvance(text()) + icon + iconGap > available) {
        font = inspectorLabelFont(environment().sorvelTextScale, 0.8);
        metrics = QFontMetricsF(font);
        icon = metrics.height() * 0.9;
    }
    // The limit at 0 matters when the button is narrower than the icon and its gap, where the
    // difference would be negative.
    const QString label = metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, available - icon - iconGap));
    const double contentWidth = icon + iconGap + metrics.horizontalAdvance(label);
    double x = (width() - contentWidth) / 2;
    // Rendered for the screen's pixel ratio, then drawn into a square of logical size. Without an
    // image the icon's place stays empty and the label does not move.
    const QImage image = SorvelSymbols::render(symbol_, icon, labelColor(), devicePixelRatioF(), FontWeight::medium);
    if (!image.isNull()) painter.drawImage(QRectF(x, (height() - icon) / 2, icon, icon), image);
    x += icon + iconGap;
    painter.setFont(font);
    painter.setPen(labelColor());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace sorvel
