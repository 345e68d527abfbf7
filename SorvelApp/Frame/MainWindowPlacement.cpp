/*
 * Works out where windows go and applies the result to Qt widgets. The size and frame functions
 * are plain arithmetic on outer frames, decorations included, and touch no widget. setFrame and
 * placeInsideScreen turn such frames into what Qt expects, using the margins between a widget's
 * frameGeometry and its geometry. placeInsideScreen gets its final frame from keptInside, while
 * grownFrame only returns a frame for its caller to apply.
 */
#include "SorvelApp/Frame/MainWindowPlacement.h"

#include "SorvelApp/Toolkit/Animation.h"

#include <QtCore/QMargins>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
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

// Example: a frame 1048 x 700 at (100, 50), preferred 1280 x 820, in a visible area of 1440 x 900
// at the origin. Keeping the centre line gives x = 100 + 524 - 640 = -16, which is moved to 0; y
// stays 50, as 50 + 820 still fits.
std::optional<WindowRect> grownFrame(const WindowRect& frame, const WindowRect& visible, double width,
                                     double heightLimit, WindowSize preferred) {
    if (std::abs(frame.width - width) > 1.0) return std::nullopt;
    if (frame.height > heightLimit + 60) return std::nullopt;
    // A window short in just one dimension still grows in that one.
    if (frame.width >= preferred.width && frame.height >= preferred.height) return std::nullopt;

    // The inner max keeps a dimension that already exceeds the preferred one. The outer min caps
    // it at the visible area, which also keeps the upper bounds for x and y below from falling
    // under the lower ones.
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
    // With decorations of 8 at the left, right and bottom and 30 at the top, an outer frame of
    // 1280 x 820 at (100, 50) gives a client area of 1264 x 782 at (108, 80).
    const QRect target(static_cast<int>(std::lround(frame.x)) + (inner.x() - outer.x()),
                       static_cast<int>(std::lround(frame.y)) + (inner.y() - outer.y()),
                       static_cast<int>(std::lround(frame.width)) - (outer.width() - inner.width()),
                       static_cast<int>(std::lround(frame.height)) - (outer.height() - inner.height()));
    animateProperty(window, "geometry", inner, target, Animation::easeInOut(0.2), !animated);
}

WindowRect keptInside(const WindowRect& frame, const WindowRect& visible, WindowSize minimum) {
    // The minimum is applied last and wins over the visible size, so the result can be larger than
    // the screen: 800 visible with a minimum of 1000 gives 1000.
    const double width = std::max(std::min(frame.width, visible.width), minimum.width);
    const double height = std::max(std::min(frame.height, visible.height), minimum.height);
    // Where it cannot fit whole, its top left stays on screen: the title bar with it.
    const double x = std::max(std::min(frame.x, visible.x + visible.width - width), visible.x);
    const double y = std::max(std::min(frame.y, visible.y + visible.height - height), visible.y);
    return WindowRect{x, y, width, height};
}

namespace {

// All four margins are zero while the window system has not decorated the window. QRect's right
// and bottom lie one less than left + width and top + height, but that cancels out in the
// differences.
QMargins decorationsOf(const QWidget* window) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

WindowRect rectOf(const QRect& rect) {
    return WindowRect{double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

}  // namespace

void placeInsideScreen(QWidget* window, const QWidget* over) {
    const bool visibleOver = over != nullptr && over->isVisible();
    QScreen* screen = visibleOver ? over->screen() : window->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect visible = screen->availableGeometry();
    QMargins decorations = decorationsOf(window);
    if (decorations.isNull() && visibleOver) decorations = decorationsOf(over);
    // Built from the client area plus the margins, not from frameGeometry, which would lack
    // margins borrowed from `over`.
    QRect outer = window->geometry().marginsAdded(decorations);
    // Qt sets WA_Moved when a widget is moved explicitly, so the move at the end makes later calls
    // keep the window's position.
    if (!window->testAttribute(Qt::WA_Moved)) {
        // Not placed yet: centred over the main window, else on the screen.
        const QRect around = visibleOver ? over->frameGeometry() : visible;
        outer.moveCenter(around.center());
    }
    // The widget's minimum is for its client area, while keptInside works on outer frames, so the
    // decorations are added.
    const QSize least = window->minimumSize().grownBy(decorations);
    const WindowRect kept =
        keptInside(rectOf(outer), rectOf(visible), WindowSize{double(least.width()), double(least.height())});
    // For a top-level widget, resize takes the client size but move takes the outer frame's
    // corner, so only the size loses the margins. The casts drop nothing, since the values come
    // from whole numbers.
    window->resize(static_cast<int>(kept.width) - decorations.left() - decorations.right(),
                   static_cast<int>(kept.height) - decorations.top() - decorations.bottom());
    window->move(static_cast<int>(kept.x), static_cast<int>(kept.y));
}

}  // namespace sorvel::MainWindowPlacement
