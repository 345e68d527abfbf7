#include "SorvelApp/DesignSystem/SorvelChipFlow.h"

#include <QtWidgets/QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace sorvel {

SorvelChipFlow::SorvelChipFlow(double spacing, QWidget* parent)
    : QLayout(parent), spacing_(static_cast<int>(std::lround(spacing))) {
    setContentsMargins(0, 0, 0, 0);
}

SorvelChipFlow::~SorvelChipFlow() {
    for (QLayoutItem* item : items_) delete item;
}

SorvelChipFlow::Placement SorvelChipFlow::arrange(const std::vector<QSize>& ideal, int width, int spacing,
                                                  const std::function<QSize(std::size_t, int)>& sizeAt) {
    Placement result;
    int x = 0, y = 0, lineHeight = 0, usedWidth = 0;
    for (std::size_t i = 0; i < ideal.size(); ++i) {
        QSize size = ideal[i];
        if (size.width() > width) {
            const QSize offered = sizeAt ? sizeAt(i, width) : QSize(width, size.height());
            size = QSize(std::min(width, offered.width()), offered.height());
        }
        if (x > 0 && x + size.width() > width) {
            y += lineHeight + spacing;
            lineHeight = 0;
            x = 0;
        }
        result.frames.emplace_back(x, y, size.width(), size.height());
        lineHeight = std::max(lineHeight, size.height());
        x += size.width() + spacing;
        usedWidth = std::max(usedWidth, x - spacing);
    }
    result.height = ideal.empty() ? 0 : y + lineHeight;
    result.width = usedWidth;
    return result;
}

SorvelChipFlow::Placement SorvelChipFlow::place(int width) const {
    std::vector<QSize> ideal;
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        shown.push_back(item);
        ideal.push_back(item->sizeHint());
    }
    auto placement = arrange(ideal, width, spacing_, [&](std::size_t i, int offered) {
        const QLayoutItem* item = shown[i];
        const int height = item->hasHeightForWidth() ? item->heightForWidth(offered) : item->sizeHint().height();
        return QSize(offered, height);
    });
    return placement;
}

void SorvelChipFlow::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* SorvelChipFlow::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* SorvelChipFlow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

QSize SorvelChipFlow::sizeHint() const {
    const auto placement = place(INT_MAX / 2);
    return {placement.width, placement.height};
}

QSize SorvelChipFlow::minimumSize() const { return {0, 0}; }

int SorvelChipFlow::heightForWidth(int width) const { return place(width).height; }

void SorvelChipFlow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto placement = place(rect.width());
    std::size_t next = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QRect frame = placement.frames[next++];
        item->setGeometry(frame.translated(rect.topLeft()));
    }
}

}  // namespace sorvel
