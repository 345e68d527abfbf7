// What the treemap view lays over a rendering: the selection's outline box, the veil over kinds that are
// not highlighted, and where the hover card goes.
#pragma once

#include "model/NodeID.h"
#include "model/NodeStore.h"
#include "treemap/RenderedTreemap.h"
#include "treemap/TreemapGeometry.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtGui/QImage>

#include <cstdint>
#include <optional>
#include <set>

namespace sorvel::TreemapOverlays {

// Opacity of the black veil over tiles whose kind is not highlighted.
inline constexpr std::uint8_t dimAlpha = 140;
inline constexpr double hoverCardHeight = 42;
inline constexpr double hoverCardMaximumWidth = 320;

// Bounding box in points of the pixels that show the node; for a folder also every pixel of a node
// beneath it (its header band, borders and all its tiles). None when no pixel shows it.
std::optional<TreemapRect> selectionRect(NodeID node, const RenderedTreemap& rendering, const NodeStore* store);

// A black veil of dimAlpha over every painted pixel whose node's kind is not in highlight; clear
// elsewhere. None without pixels or when the image cannot be made.
std::optional<QImage> makeDimOverlay(int pixelWidth, int pixelHeight, const NodeIDBuffer& idBuffer,
                                     const NodeStore& store, const std::set<std::int32_t>& highlight);

// The card's frame: below and right of the pointer, flipped left of or above it near the far edges,
// never closer than 4 points to the top or left edge.
QRectF hoverCardRect(QPointF hoverPoint, double width, const QRectF& bounds);

}  // namespace sorvel::TreemapOverlays
