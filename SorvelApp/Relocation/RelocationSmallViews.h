// The small views the relocation sheets share: the lane a token travels along from this computer to the drive,
// and the marker of an item that failed.
#pragma once

#include "SorvelApp/Toolkit/View.h"

class QTimer;

namespace sorvel {

class RelocationLane : public View {
    Q_OBJECT

public:
    // Where the token stands at a moment: its left edge and opacity, and how far the dashes have marched.
    struct Geometry {
        double tokenX = 0;
        double tokenOpacity = 1;
        double dashOffset = 0;
    };
    static Geometry geometry(double seconds, double width, bool reduceMotion);

    explicit RelocationLane(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(120, 26); }
    QSize minimumSizeHint() const override { return QSize(0, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;

private:
    bool reduceMotion() const;
    QTimer* timer_;
};

class RelocationProblemDot : public View {
    Q_OBJECT

public:
    explicit RelocationProblemDot(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(22, 22); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sorvel
