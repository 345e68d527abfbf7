// Clipping a widget and everything drawn inside it to a shape, with smooth edges.
#pragma once

#include "SorvelApp/Toolkit/Shape.h"

#include <QtWidgets/QGraphicsEffect>

namespace sorvel {

class ClipShapeEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit ClipShapeEffect(Shape shape, QObject* parent = nullptr);
    Shape shape() const { return shape_; }

protected:
    void draw(QPainter* painter) override;

private:
    Shape shape_;
};

// Replaces any other graphics effect of the widget.
QWidget* clipShape(QWidget* widget, Shape shape);

}  // namespace sorvel
