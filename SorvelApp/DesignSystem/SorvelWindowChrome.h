// The main window's background: the content lies on it, and dragging any bare part of it moves the
// window, as the platform's title-bar-less windows allow.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QPoint>

#include <optional>

namespace sorvel {

class SorvelWindowChrome : public View {
    Q_OBJECT

public:
    explicit SorvelWindowChrome(QWidget* parent = nullptr);

    // True once a press on the background has moved far enough to become a window move.
    static bool dragStarts(QPoint pressedAt, QPoint now);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QPoint> pressedAt_;
};

}  // namespace sorvel
