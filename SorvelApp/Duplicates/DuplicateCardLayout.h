// Where the parts of one painted group card lie, at one text scale: the list paints, hit-tests and reads out
// the cards by the same geometry.
#pragma once

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Duplicates/Logic/DuplicateResults.h"

#include <QtCore/QRectF>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <vector>

namespace sorvel::GroupCardGeometry {

// The gap lies inside the item's rectangle, below the card. cardHeight() leaves it out, so an item
// has to be cardHeight() + cardSpacing tall for the parts to fit.
inline constexpr double cardSpacing = 12;
inline constexpr double cardRadius = 18;
inline constexpr double badgeSide = 38;
inline constexpr double checkSide = 20;
inline constexpr double checkGap = 8;
inline const QString linkTitle = QStringLiteral("Keep this one instead");
inline const QString keeperPill = QStringLiteral("KEEPS");

// Fonts and line heights of a card at one text scale; measured once per scale.
struct Metrics {
    double scale = 1;
    QFont name, count, size, badge, path, link, pill, note;
    double nameHeight = 0, countHeight = 0, pathHeight = 0, pillHeight = 0, noteHeight = 0;
    double linkWidth = 0, pillWidth = 0;
    double headerHeight = 0, keeperHeight = 0, copyHeight = 0, noteRowHeight = 0;

    // Keeps one set of metrics. The reference points to that shared object, so a call with another
    // scale changes what an earlier caller still refers to; use it at once or copy it.
    static const Metrics& of(double scale) {
        static Metrics cached;
        // A filled cache has a header of at least badgeSide. Without that test the empty cache
        // would pass for scale 1, its default.
        if (cached.headerHeight > 0 && cached.scale == scale) return cached;
        Metrics m;
        m.scale = scale;
        m.name = sorvelFont(14, FontWeight::semibold, std::nullopt, scale);
        m.count = sorvelFont(12, std::nullopt, std::nullopt, scale);
        m.size = sorvelFont(13, FontWeight::semibold, std::nullopt, scale);
        m.badge = sorvelFont(10, FontWeight::bold, std::nullopt, scale);
        m.path = sorvelFont(11, std::nullopt, FontDesign::monospaced, scale);
        m.link = sorvelFont(11, std::nullopt, std::nullopt, scale);
        m.pill = sorvelFont(10, FontWeight::bold, std::nullopt, scale);
        m.note = sorvelFont(11, std::nullopt, std::nullopt, scale);
        m.nameHeight = QFontMetricsF(m.name).height();
        m.countHeight = QFontMetricsF(m.count).height();
        m.pathHeight = QFontMetricsF(m.path).height();
        m.pillHeight = QFontMetricsF(m.pill).height() + 6;
        m.noteHeight = QFontMetricsF(m.note).height();
        m.linkWidth = QFontMetricsF(m.link).horizontalAdvance(linkTitle);
        m.pillWidth = QFontMetricsF(m.pill).horizontalAdvance(keeperPill) + 16;
        // The badge sets the least height: with a name of 17 and a count of 15 the text needs 17 +
        // 1 + 15 = 33, so the header stays at 38.
        m.headerHeight = std::max(badgeSide, m.nameHeight + 1 + m.countHeight);
        m.keeperHeight = 20 + std::max(m.pathHeight, m.pillHeight);
        m.copyHeight = 16 + std::max(checkSide, m.pathHeight);
        m.noteRowHeight = 20 + m.noteHeight;
        cached = m;
        return cached;
    }
};

// One file of the group is the kept one, so five files mean four copies. The group must hold at
// least one file, because size() - 1 is unsigned and would wrap round.
inline std::size_t shownCount(const DuplicateGroup& group) {
    return std::min(group.files.size() - 1, DuplicateResults::shownCopyLimit);
}

// Strictly more: a group with exactly shownCopyLimit copies shows them all and needs no note.
inline bool hasNote(const DuplicateGroup& group) { return group.files.size() - 1 > DuplicateResults::shownCopyLimit; }

// Adds up the same steps that CardLayout walks through, so change both together. With header 38,
// keeper 40 and two copy rows of 36 and no note, the card is 16 + 38 + 10 + 40 + 72 + 16 = 192
// high, and its item 204.
inline double cardHeight(const DuplicateGroup& group, const Metrics& m) {
    return 16 + m.headerHeight + 10 + m.keeperHeight + double(shownCount(group)) * m.copyHeight +
           (hasNote(group) ? m.noteRowHeight : 0) + 16;
}

// Where the parts of one card lie inside the item's rectangle.
struct CardLayout {
    QRectF card, inner, header;
    QRectF keeperRow;
    std::vector<QRectF> copyRows;
    // Stays a null rectangle when the group has no note.
    QRectF noteRow;

    CardLayout(const QRectF& item, const DuplicateGroup& group, const Metrics& m) {
        card = item.adjusted(0, 0, 0, -cardSpacing);
        inner = card.adjusted(18, 16, -18, -16);
        header = QRectF(inner.left(), inner.top(), inner.width(), m.headerHeight);
        double y = header.bottom() + 10;
        keeperRow = QRectF(inner.left(), y, inner.width(), m.keeperHeight);
        y = keeperRow.bottom();
        const std::size_t shown = shownCount(group);
        copyRows.reserve(shown);
        // y moves on after the last row too, so the note starts where the rows end.
        for (std::size_t index = 0; index < shown; ++index, y += m.copyHeight)
            copyRows.emplace_back(inner.left(), y, inner.width(), m.copyHeight);
        if (hasNote(group)) noteRow = QRectF(inner.left(), y, inner.width(), m.noteRowHeight);
    }

    QRectF checkBox(const QRectF& row) const {
        // Centred on the row's height: in a row from 100 to 136 the centre is 118, and the box
        // runs from 108 to 128.
        return QRectF(row.left() + 4, row.center().y() - checkSide / 2, checkSide, checkSide);
    }
    QRectF link(const QRectF& row, const Metrics& m) const {
        // As wide as the title but as high as the row, which gives a larger target than the text
        // alone.
        return QRectF(row.right() - 4 - m.linkWidth, row.top(), m.linkWidth, row.height());
    }
    // The check box with its label: everything left of the link.
    QRectF toggle(const QRectF& row, const Metrics& m) const {
        // Ends 12 before the link, so the two never overlap. In a row from 0 to 400 with a link
        // 130 wide, the link starts at 266 and this is 254 wide.
        return QRectF(row.left(), row.top(), link(row, m).left() - 12 - row.left(), row.height());
    }
};

}  // namespace sorvel::GroupCardGeometry
