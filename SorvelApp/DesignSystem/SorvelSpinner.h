// The turning spinner: a faint full ring with a short arc going round once every 0.8 seconds; under
// reduced motion a still, full ring.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QPointer>

class QAbstractAnimation;

namespace sorvel {

class SorvelSpinner : public View {
    Q_OBJECT
    // Degrees the arc has turned, 0 to 360.
    Q_PROPERTY(double rotation READ rotation WRITE setRotation)

public:
    SorvelSpinner(double size, DynamicColor color, QWidget* parent = nullptr);

    double rotation() const { return rotation_; }
    void setRotation(double degrees);
    bool isTurning() const;
    // The share of the outline the front arc covers: 0.28, or all of it under reduced motion.
    double arcLength() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;

private:
    void startTurning();
    void stopTurning();

    double size_;
    DynamicColor color_;
    double rotation_ = 0;
    QPointer<QAbstractAnimation> turning_;
};

}  // namespace sorvel
