#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Shape.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

namespace sorvel {

namespace {
constexpr double switchWidth = 38;
constexpr double switchHeight = 22;
// Room for the focus ring around the switch.
constexpr double ringMargin = 3;
}  // namespace

SorvelSwitchToggle::SorvelSwitchToggle(const QString& label, DynamicColor tint, QWidget* parent)
    : PressableButton(parent), tint_(tint) {
    setCheckable(true);
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    Accessibility::setRole(this, QAccessible::CheckBox);
    label_ = new Text(label, {.size = 13});
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, static_cast<int>(switchWidth + ringMargin) + 12, 0);
    layout->addWidget(label_, 1);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        animateProperty(this, "knobPosition", knob_, on ? 1.0 : 0.0, Animation::easeOut(0.16),
                        environment().sorvelReduceMotion);
    });
}

void SorvelSwitchToggle::setOn(bool on) {
    const QSignalBlocker blocker(this);
    setChecked(on);
    setKnobPosition(on ? 1 : 0);
}

void SorvelSwitchToggle::setKnobPosition(double value) {
    knob_ = value;
    update();
}

QSize SorvelSwitchToggle::sizeHint() const {
    // A hidden label (a row that shows its title itself) takes no room.
    const QSize labelSize = label_->isHidden() ? QSize(0, 0) : label_->sizeHint();
    const int gap = label_->isHidden() ? 0 : 12;
    return QSize(labelSize.width() + static_cast<int>(switchWidth + ringMargin) + gap,
                 std::max(labelSize.height(), static_cast<int>(switchHeight + 2 * ringMargin)));
}

QSize SorvelSwitchToggle::minimumSizeHint() const { return sizeHint(); }

QRectF SorvelSwitchToggle::switchRect() const {
    return QRectF(width() - switchWidth - ringMargin, (height() - switchHeight) / 2.0, switchWidth, switchHeight);
}

void SorvelSwitchToggle::focusInEvent(QFocusEvent* event) {
    // The ring marks focus that arrived by keyboard.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    PressableButton::focusInEvent(event);
}

void SorvelSwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = environment().colorScheme;
    const QRectF track = switchRect();
    const QColor off = SorvelPalette::lavender.resolve(scheme);
    const QColor on = tint_.resolve(scheme);
    QColor fill;
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * static_cast<float>(knob_),
                 off.greenF() + (on.greenF() - off.greenF()) * static_cast<float>(knob_),
                 off.blueF() + (on.blueF() - off.blueF()) * static_cast<float>(knob_));
    if (!isEnabled()) fill.setAlphaF(0.5f);
    painter.fillPath(Shape::capsule().path(track), fill);
    const double inset = 2;
    const double side = switchHeight - 2 * inset;
    const double x = track.left() + inset + (track.width() - 2 * inset - side) * knob_;
    const QRectF knob(x, track.top() + inset, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(knob.translated(0, 0.6));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    if (hasFocus() && keyboardFocus_) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(SorvelPalette::violet.resolve(scheme), 2));
        painter.drawPath(Shape::capsule().path(track.adjusted(-2, -2, 2, 2)));
    }
}

}  // namespace sorvel
