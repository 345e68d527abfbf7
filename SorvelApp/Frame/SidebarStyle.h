// The sidebar's colours and measures, and the focus ring every sidebar item draws.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtCore/QRectF>

class QPainter;

namespace sorvel::SidebarStyle {

inline constexpr double width = 216;
// Below this window width the sidebar's spacings and paddings narrow; its width stays.
inline constexpr double compactWindowWidth = 1100;
inline constexpr double horizontalPadding = 15;
inline constexpr double itemHeight = 41;
inline constexpr double cornerRadius = 9;

// The panel: deep violet in both schemes.
inline constexpr DynamicColor panel{{0x5450C2}, {0x39316D}};
inline constexpr DynamicColor tagline = DynamicColor::fixed(0xE0DCFF);
inline constexpr DynamicColor selectionMarker = DynamicColor::fixed(0xFFB18C);
inline constexpr DynamicColor foreground = DynamicColor::fixed(0xFFFFFF).withOpacity(0.93);
inline constexpr DynamicColor selectedForeground = DynamicColor::fixed(0xFFFFFF);
inline constexpr DynamicColor selectedFill = DynamicColor::fixed(0xFFFFFF).withOpacity(0.133);
inline constexpr DynamicColor badgeFill = DynamicColor::fixed(0xFFFFFF).withOpacity(0.10);
inline constexpr DynamicColor footerDivider = DynamicColor::fixed(0xFFFFFF).withOpacity(0.12);
inline constexpr DynamicColor focusRing = DynamicColor::fixed(0xFFFFFF).withOpacity(0.9);

inline double itemPadding(bool compact) { return compact ? 6 : 11; }
inline double itemSpacing(bool compact) { return compact ? 6 : 10; }

// A 2-point ring inside the item's rounded rectangle.
void paintFocusRing(QPainter& painter, const QRectF& rect);

}  // namespace sorvel::SidebarStyle
