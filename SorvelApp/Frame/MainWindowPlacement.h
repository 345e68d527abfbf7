// The main window's default size and the growth of a main window that opened at its narrow launch
// size. Screen coordinates with the origin at the top left, y downward, in points.
#pragma once

#include <optional>

class QWidget;

namespace sorvel {

struct WindowRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const WindowRect&) const = default;
};

struct WindowSize {
    double width = 0;
    double height = 0;
    bool operator==(const WindowSize&) const = default;
};

namespace MainWindowPlacement {

// The narrow width a main window may open at, and what tells it apart.
inline constexpr double launchWidth = 1048;

// At most 1280 x 820, within the main screen's visible area; 1280 x 820 without a screen.
WindowSize defaultSize(std::optional<WindowSize> visible);
// The tallest a narrow launch window may be: the visible height up to 720; 720 without a screen.
double heightLimit(std::optional<double> visibleHeight);

// The new frame of a window that opened `width` wide (within a point) and at most heightLimit + 60
// high while smaller than preferred: grown to the preferred size within the visible frame, its top edge
// and centre line kept, then moved only as far as needed to lie inside. None when it is left alone.
std::optional<WindowRect> grownFrame(const WindowRect& frame, const WindowRect& visible, double width,
                                     double heightLimit, WindowSize preferred);

// Gives the top-level window that outer frame: eased over a fifth of a second when `animated` (reduced motion
// off), else at once.
void setFrame(QWidget* window, const WindowRect& frame, bool animated);

// The frame made no larger than the visible frame (nor smaller than `minimum`), then moved only as far as needed
// to lie inside it.
WindowRect keptInside(const WindowRect& frame, const WindowRect& visible, WindowSize minimum = {});

// Opens a window of the application inside the visible area of its screen, decorations included: a window not
// placed yet centred over `over` (the main window) or the screen, one placed before moved back inside. Until the
// window system has decorated the window, it counts with the decorations `over` has.
void placeInsideScreen(QWidget* window, const QWidget* over);

}  // namespace MainWindowPlacement

}  // namespace sorvel
