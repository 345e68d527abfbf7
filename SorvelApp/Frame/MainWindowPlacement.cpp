#include "SorvelApp/Frame/MainWindowPlacement.h"

#include "SorvelApp/Toolkit/Animation.h"

#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace sorvel::MainWindowPlacement {

WindowSize defaultSize(std::optional<WindowSize> visible) {
    if (!visible) return {1280, 820};
    return {std::min(visible->width, 1280.0), std::min(visible->height, 820.0)};
}

double heightLimit(std::optional<double> visibleHeight) {
    return visibleHeight ? std::min(*visibleHeight, 720.0) : 720.0;
}

std::optional<WindowRect> grownFrame(const WindowRect& frame, const WindowRect& visible, double width,
                                     double heightLimit, WindowSize preferred) {
    if (std::abs(frame.width - width) > 1.0) return std::nullopt;
    if (frame.height > heightLimit + 60) return std::nullopt;
    if (frame.width >= preferred.width && frame.height >= preferred.height) return std::nullopt;

    const double newWidth = std::min(visible.width, std::max(frame.width, preferred.width));
    const double newHeight = std::min(visible.height, std::max(frame.height, preferred.height));
    double x = frame.x + frame.width / 2 - newWidth / 2;
    double y = frame.y;  // the top edge stays
    x = std::min(std::max(x, visible.x), visible.x + visible.width - newWidth);
    y = std::min(std::max(y, visible.y), visible.y + visible.height - newHeight);
    return WindowRect{x, y, newWidth, newHeight};
}

void setFrame(QWidget* window, const WindowRect& frame, bool animated) {
    // The window system adds its decorations around the client area: the same margins around the new frame.
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QRect target(static_cast<int>(std::lround(frame.x)) + (inner.x() - outer.x()),
                       static_cast<int>(std::lround(frame.y)) + (inner.y() - outer.y()),
                       static_cast<int>(std::lround(frame.width)) - (outer.width() - inner.width()),
                       static_cast<int>(std::lround(frame.height)) - (outer.height() - inner.height()));
    animateProperty(window, "geometry", inner, target, Animation::easeInOut(0.2), !animated);
}

}  // namespace sorvel::MainWindowPlacement
