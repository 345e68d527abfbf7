#include "SorvelApp/DesignSystem/SorvelCheckBox.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Shape.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>

namespace sorvel {

SorvelCheckBox::SorvelCheckBox(bool on, QWidget* parent) : View(parent), on_(on) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setHidden(this);
}

void SorvelCheckBox::setOn(bool on) {
    on_ = on;
    update();
}

namespace {

// A box that cannot be changed is a flat tile, so in Dark it does not pass for a live outline dimmed.
std::optional<DynamicColor> boxFill(bool on, bool enabled) {
    if (!enabled) return on ? SorvelPalette::violetMuted : SorvelPalette::track;
    if (on) return SorvelPalette::violetFill;
    return std::nullopt;
}

DynamicColor boxOutline(bool on, bool enabled) {
    if (!enabled) return on ? SorvelPalette::violetMuted : SorvelPalette::lavender;
    return on ? SorvelPalette::violetFill : SorvelPalette::lavenderLine;
}

}  // namespace

std::optional<QColor> SorvelCheckBox::fillColor() const {
    const std::optional<DynamicColor> fill = boxFill(on_, isEnabled());
    if (!fill) return std::nullopt;
    return fill->resolve(colorScheme());
}

QColor SorvelCheckBox::outlineColor() const { return boxOutline(on_, isEnabled()).resolve(colorScheme()); }

void paintSorvelCheckBox(QPainter& painter, const QRectF& square, bool on, ColorScheme scheme, double textScale,
                         double devicePixelRatio, bool enabled) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Shape shape = Shape::rounded(6);
    if (const std::optional<DynamicColor> fill = boxFill(on, enabled))
        painter.fillPath(shape.path(square), fill->resolve(scheme));
    painter.setPen(QPen(boxOutline(on, enabled).resolve(scheme), 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape.strokeBorderPath(square, 2.0));
    if (on) {
        // The check mark as a 10-point heavy symbol.
        const double side = SorvelSymbols::side(10, textScale);
        const QImage mark = SorvelSymbols::render("checkmark", side, SorvelPalette::raised.resolve(scheme),
                                                  devicePixelRatio, FontWeight::heavy);
        painter.drawImage(QRectF(square.center().x() - side / 2, square.center().y() - side / 2, side, side), mark);
    }
    painter.restore();
}

void SorvelCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSorvelCheckBox(painter, QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20), on_, colorScheme(),
                        environment().sorvelTextScale, devicePixelRatioF(), isEnabled());
}

SorvelCheckBoxToggle::SorvelCheckBoxToggle(const QString& label, bool on, QWidget* parent) : PressableButton(parent) {
    setCheckable(true);
    setChecked(on);
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    box_ = new SorvelCheckBox(on);
    label_ = new Text(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(box_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    box_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setHidden(label_);
    Accessibility::setRole(this, QAccessible::CheckBox);
    Accessibility::setLabel(this, label);
    connect(this, &QAbstractButton::toggled, box_, &SorvelCheckBox::setOn);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SorvelCheckBoxToggle::sizeHint() const { return layout()->sizeHint(); }

void SorvelCheckBoxToggle::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = SorvelPalette::violet.resolve(environment().colorScheme);
    ring.setAlphaF(0.55f);
    painter.setPen(QPen(ring, 2.0));
    const QRectF square = QRectF(box_->geometry()).adjusted(-2, -2, 2, 2);
    painter.drawPath(Shape::rounded(8).strokeBorderPath(square, 2.0));
}

void SorvelCheckBoxToggle::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) updateOpacity();
    PressableButton::changeEvent(event);
}

// Only the label fades: the box draws its own disabled tile, which a fade would wash out in Dark.
void SorvelCheckBoxToggle::updateOpacity() {
    if (isEnabled()) {
        label_->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(label_);
    effect->setOpacity(0.5);
    label_->setGraphicsEffect(effect);
}

}  // namespace sorvel
