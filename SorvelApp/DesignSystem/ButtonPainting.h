// Drawing shared by the design system's capsule buttons: fill, inner border, label, press scale,
// opacity and the keyboard focus ring.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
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
};

void paintCapsuleButton(QPainter& painter, const QRectF& bounds, const QString& label, const CapsuleButtonLook& look);

}  // namespace sorvel
