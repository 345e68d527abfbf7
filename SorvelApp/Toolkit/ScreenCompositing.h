// Whether the screen blends translucent windows: on X11 only while a compositing manager owns the screen's
// _NET_WM_CM_S selection; Wayland always does; the offscreen platform and others are taken as not.
#pragma once

namespace sorvel::ScreenCompositing {

bool isActive();

}  // namespace sorvel::ScreenCompositing
