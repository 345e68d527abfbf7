// What the treemap view paints over its rendering in its own colours: the tiles' names and sizes, and the card
// of the tile under the pointer.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"
#include "model/SizeMode.h"
#include "treemap/RenderedTreemap.h"

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>

class QPainter;

namespace sorvel::TreemapPainting {

// The desktop's stock colour for window backgrounds.
inline constexpr DynamicColor windowBackground{{0xECECEC}, {0x323232}};

QString nameText(const NodeStore& store, NodeID node);
QString sizeText(const NodeStore& store, NodeID node, SizeMode mode);

// Each label's name, and its size where the tile has room, clipped to its tile.
void drawLabels(QPainter& painter, const RenderedTreemap& rendering, const NodeStore& store, SizeMode mode,
                const QColor& color);
// The node's name over its size and kind word, in a card placed near point inside bounds.
void drawHoverCard(QPainter& painter, const NodeStore& store, NodeID node, SizeMode mode, const QString& kindWord,
                   QPointF point, const QRectF& bounds, ColorScheme scheme);

}  // namespace sorvel::TreemapPainting
