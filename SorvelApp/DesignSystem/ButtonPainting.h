// Drawing shared by the design system's capsule buttons: fill, inner border, label, press scale,
// opacity and the keyboard focus ring.
#pragma once

#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <optional>
#include <utility>

class QPainter;

namespace sorvel {

struct CapsuleButtonLook {
    QColor fill;
    std::optional<QColor> border = std::nullopt;
    QColor text;
    QFont font;
    double opacity = 1.0;
    double scale = 1.0;
    bool focusRing = false;
    QColor focusColor;
    bool elide = false;
    // A symbol drawn before the label (after it when it trails), `symbolSide` points square, `symbolGap` points
    // from it; none when null.
    QImage symbol = {};
    double symbolSide = 0;
    bool symbolTrails = false;
    double symbolGap = 6;
};

void paintCapsuleButton(QPainter& painter, const QRectF& bounds, const QString& label, const CapsuleButtonLook& look);

// The look the design system's standard and pill buttons share: the colours the button draws now, its press
// scale, and the violet focus ring while it has focus; the button adds what only it has.
template <class Button>
CapsuleButtonLook standardCapsuleLook(const Button& button, QFont font) {
    CapsuleButtonLook look;
    look.fill = button.fillColor();
    look.border = button.borderColor();
    look.text = button.labelColor();
    look.font = std::move(font);
    look.scale = button.drawnScale();
    look.focusRing = button.hasFocus();
    look.focusColor = SorvelPalette::violet.resolve(button.environment().colorScheme);
    return look;
}

}  // namespace sorvel
