/*
 * Draws text and the hover card with the caller's painter, on top of a picture that is already
 * there. Names and sizes are read from the store at each paint and cut to the width they get, so
 * nothing is kept between paints. Both drawing functions save and restore the painter around their
 * clip, font and pen changes; the label colour alone is set outside that and stays set afterwards.
 * The text helpers also serve callers that need the same wording without painting.
 */
#include "SorvelApp/Treemap/TreemapPainting.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Treemap/TreemapOverlays.h"
#include "platform/SharedFormatters.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace sorvel {

namespace {

// The desktop's stock colours for label text and separators.
constexpr DynamicColor primaryLabel{{0x000000}, {0xFFFFFF}, 0.85};
constexpr DynamicColor secondaryLabel{{0x000000}, {0xFFFFFF}, 0.5};
constexpr DynamicColor separatorColor{{0x000000}, {0xFFFFFF}, 0.1};

// The cast drops any fraction, so 11.9 would give 11 pixels. Weights other than medium and
// semibold become normal.
QFont treemapFont(double size, FontWeight weight) {
    QFont font(sorvelFontFamily());
    font.setPixelSize(static_cast<int>(size));
    switch (weight) {
    case FontWeight::medium: font.setWeight(QFont::Medium); break;
    case FontWeight::semibold: font.setWeight(QFont::DemiBold); break;
    default: font.setWeight(QFont::Normal); break;
    }
    return font;
}

// Text on one line, cut at the tail with an ellipsis when it does not fit.
void drawTruncated(QPainter& painter, const QRectF& rect, const QString& text) {
    // The side margins can use up the width: a tile 8 points wide leaves 8 - 10 = -2, and nothing
    // is drawn.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    // Measured with the painter's current font, so callers set the font before calling.
    const QString shown = QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

}  // namespace

QString TreemapPainting::sizeText(const NodeStore& store, NodeID node, SizeMode mode) {
    return QString::fromStdString(sharedByteCountFormatter().string(store.aggregatedSize(node, mode)));
}

QString TreemapPainting::nameText(const NodeStore& store, NodeID node) {
    return QString::fromStdString(store.name(node));
}

void TreemapPainting::drawLabels(QPainter& painter, const RenderedTreemap& rendering, const NodeStore& store,
                                 SizeMode mode, const QColor& color) {
    const QFont headerFont = treemapFont(11, FontWeight::semibold);
    const QFont nameFont = treemapFont(10, FontWeight::medium);
    const QFont sizeFont = treemapFont(10, FontWeight::regular);
    painter.setPen(color);
    for (const TreemapLabel& label : rendering.labels) {
        // Name and size are looked up by id, so an id outside this store is skipped.
        if (label.nodeID < 0 || label.nodeID >= store.count()) continue;
        const QRectF rect(label.rect.x, label.rect.y, label.rect.width, label.rect.height);
        painter.save();
        // A header is clipped to a fixed 15 points; a tile's clip ends 1 point above its bottom
        // edge and never has a negative height.
        const double clipHeight = label.isHeader ? 15 : std::max(0.0, rect.height() - 2);
        painter.setClipRect(QRectF(rect.x() + 2, rect.y() + 1, std::max(0.0, rect.width() - 4), clipHeight));
        painter.setFont(label.isHeader ? headerFont : nameFont);
        drawTruncated(painter, QRectF(rect.x() + 5, rect.y() + 2, rect.width() - 10, 14),
                      nameText(store, label.nodeID));
        // The size line runs from 17 to 30 points down, so the minimum height keeps it inside the
        // tile. A tile of 60 x 36 gets one, a tile of 55 x 36 does not.
        if (!label.isHeader && rect.width() > 55 && rect.height() > 35) {
            painter.setFont(sizeFont);
            drawTruncated(painter, QRectF(rect.x() + 5, rect.y() + 17, rect.width() - 10, 13),
                          sizeText(store, label.nodeID, mode));
        }
        // Without this the last tile's clip would still cut whatever is painted after the labels.
        painter.restore();
    }
}

void TreemapPainting::drawHoverCard(QPainter& painter, const NodeStore& store, NodeID node, SizeMode mode,
                                    const QString& kindWord, QPointF point, const QRectF& bounds, ColorScheme scheme) {
    const QString title = nameText(store, node);
    const QString detail = sizeText(store, node, mode) + QStringLiteral(" · ") + kindWord;

    const QFont titleFont = treemapFont(12, FontWeight::semibold);
    const QFont detailFont = treemapFont(11, FontWeight::regular);
    // The longer line sets the width, with 10 points added on each side: 100 points of text give
    // 120. Text of 400 would give 420, is held to 320, and is then cut to 300.
    const double textWidth = std::max(QFontMetricsF(titleFont).horizontalAdvance(title),
                                      QFontMetricsF(detailFont).horizontalAdvance(detail));
    const double width = std::min(textWidth + 20, TreemapOverlays::hoverCardMaximumWidth);
    const QRectF card = TreemapOverlays::hoverCardRect(point, width, bounds);

    painter.save();
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    painter.fillPath(path, windowBackground.withOpacity(0.96).resolve(scheme));
    painter.setPen(QPen(separatorColor.resolve(scheme), 1));
    painter.drawPath(path);
    painter.setFont(titleFont);
    painter.setPen(primaryLabel.resolve(scheme));
    drawTruncated(painter, QRectF(card.x() + 10, card.y() + 5, card.width() - 20, 16), title);
    painter.setFont(detailFont);
    painter.setPen(secondaryLabel.resolve(scheme));
    drawTruncated(painter, QRectF(card.x() + 10, card.y() + 22, card.width() - 20, 15), detail);
    painter.restore();
}

}  // namespace sorvel
