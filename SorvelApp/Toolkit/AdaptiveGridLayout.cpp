/*
 * Arranges items row by row in equal columns whose number comes from the width. Measuring and
 * placing share one pass, arrange: heightForWidth runs it without moving anything and setGeometry
 * runs it to place the items, so both come to the same height for a width. Empty items, such as
 * hidden widgets, take no cell. The layout owns its items until takeAt hands one over.
 */
#include "SorvelApp/Toolkit/AdaptiveGridLayout.h"

#include <QtWidgets/QWidget>

#include <algorithm>

namespace sorvel {

// The lower bounds keep the divisor in columnsFor at 1 or more.
AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent), minimumColumnWidth_(std::max(1, minimumColumnWidth)), gap_(std::max(0, spacing)) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    for (QLayoutItem* item : items_) delete item;
}

int AdaptiveGridLayout::columnsFor(int width) const {
    // n columns need n widths but only n - 1 gaps, so one gap is added to the width before
    // dividing. With a minimum of 200 and a gap of 10, a width of 620 gives 630 / 210 = 3 columns
    // and 619 gives 2.
    return std::max(1, (width + gap_) / (minimumColumnWidth_ + gap_));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

int AdaptiveGridLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// The caller owns the returned item, as the destructor no longer sees it. Null past the end is
// what stops a loop of takeAt(0).
QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const { return Qt::Horizontal; }

bool AdaptiveGridLayout::hasHeightForWidth() const { return true; }

int AdaptiveGridLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize AdaptiveGridLayout::minimumSize() const {
    // The height follows the width (heightForWidth); a minimum of the one-column height would make a scroll view
    // around the grid scroll by that much at every width.
    const QMargins m = contentsMargins();
    int tallest = 0;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) tallest = std::max(tallest, item->minimumSize().height());
    return QSize(minimumColumnWidth_ + m.left() + m.right(), tallest + m.top() + m.bottom());
}

QSize AdaptiveGridLayout::sizeHint() const {
    // Asks for at most four columns: six items at 200 with a gap of 10 ask for a width of 830. The
    // margins are added before measuring because arrange takes them off again.
    const int columns = std::max(1, std::min(count(), 4));
    const int width = columns * minimumColumnWidth_ + (columns - 1) * gap_;
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), heightForWidth(width + m.left() + m.right()));
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnsFor(area.width());
    // The division rounds down, so a few pixels may stay free at the end: 625 wide with three
    // columns and gaps of 10 gives cells of 201 and leaves 2.
    const int cell = std::max(1, (area.width() - (columns - 1) * gap_) / columns);
    std::vector<QLayoutItem*> visible;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) visible.push_back(item);
    int y = area.y();
    for (std::size_t start = 0; start < visible.size(); start += static_cast<std::size_t>(columns)) {
        const std::size_t end = std::min(visible.size(), start + static_cast<std::size_t>(columns));
        int rowHeight = 0;
        std::vector<QSize> sizes;
        for (std::size_t i = start; i < end; ++i) {
            QLayoutItem* item = visible[i];
            const bool grows =
                (item->expandingDirections() & Qt::Horizontal) ||
                (item->widget() && item->widget()->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
            // The width is settled first because the height may depend on it. In a cell of 201, a
            // child that does not grow keeps a hint of 120, while one of 300 is cut to 201.
            const int width = grows ? cell : std::min(cell, item->sizeHint().width());
            const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            sizes.emplace_back(width, height);
            rowHeight = std::max(rowHeight, height);
        }
        if (apply)
            for (std::size_t i = start; i < end; ++i) {
                const int column = static_cast<int>(i - start);
                visible[i]->setGeometry(
                    QRect(area.x() + column * (cell + gap_), y, sizes[i - start].width(), sizes[i - start].height()));
            }
        // The gap goes between rows only: rows of 40 and 60 with a gap of 10 make 110.
        y += rowHeight + (end < visible.size() ? gap_ : 0);
    }
    const QMargins m = contentsMargins();
    // Subtracting the start makes the height independent of where the rectangle lies; without
    // visible items only the margins remain.
    return y - area.y() + m.top() + m.bottom();
}

}  // namespace sorvel
