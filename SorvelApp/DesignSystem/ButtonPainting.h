// Drawing shared by the design system's capsule buttons: fill, inner border, label, press scale,
// opacity and the keyboard focus ring.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <optional>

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
    // A symbol drawn before the label, `symbolSide` points square, 6 points from it; none when null.
    QImage symbol = {};
    double symbolSide = 0;
};

void paintCapsuleButton(QPainter& painter, const QRectF& bounds, const QString& label, const CapsuleButtonLook& look);

}  // namespace sorvel
