#include "SorvelApp/Toolkit/StackingRow.h"

#include <QtWidgets/QBoxLayout>

#include <algorithm>

namespace sorvel {

StackingRow::StackingRow(Qt::Alignment alignment, double spacing, QWidget* parent)
    : Box(Axis::horizontal, alignment, spacing, parent), rowAlignment_(alignment & Qt::AlignVertical_Mask) {}

int StackingRow::widthInOneRow() const {
    const auto* layout = static_cast<const QBoxLayout*>(stackLayout());
    int width = layout->spacing() * std::max(0, layout->count() - 1);
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem* item = layout->itemAt(index);
        const QWidget* widget = item->widget();
        if (widget != nullptr && widget->isHidden()) continue;
        // As the layout gives it: its hint within its own bounds.
        width += widget != nullptr
                     ? widget->sizeHint().boundedTo(widget->maximumSize()).expandedTo(widget->minimumSize()).width()
                     : item->sizeHint().width();
    }
    const QMargins margins = contentsMargins();
    return width + margins.left() + margins.right();
}

bool StackingRow::isStacked() const {
    return static_cast<const QBoxLayout*>(stackLayout())->direction() == QBoxLayout::TopToBottom;
}

QSize StackingRow::sizeHint() const {
    const QSize hint = Box::sizeHint();
    return prefersOneRow_ ? QSize(std::max(hint.width(), widthInOneRow()), hint.height()) : hint;
}

QSize StackingRow::minimumSizeHint() const {
    const QSize least = Box::minimumSizeHint();
    if (isStacked()) return least;
    const auto* layout = static_cast<const QBoxLayout*>(stackLayout());
    int widest = 0;
    for (int index = 0; index < layout->count(); ++index) {
        const QWidget* widget = layout->itemAt(index)->widget();
        if (widget != nullptr && !widget->isHidden())
            widest = std::max(widest, layout->itemAt(index)->minimumSize().width());
    }
    const QMargins margins = contentsMargins();
    return {std::min(least.width(), widest + margins.left() + margins.right()), least.height()};
}

void StackingRow::keepTrailingWhenStacked(QWidget* item) {
    trailingWhenStacked_.push_back(item);
    if (!isStacked()) return;
    stackLayout()->setAlignment(item, Qt::AlignRight);
    item->updateGeometry();
}

void StackingRow::resizeEvent(QResizeEvent* event) {
    Box::resizeEvent(event);
    arrange();
}

bool StackingRow::event(QEvent* event) {
    const bool handled = Box::event(event);
    // An item that grows or shrinks (larger text, a text or item shown) changes the width one row needs.
    if (event->type() == QEvent::LayoutRequest) arrange();
    return handled;
}

void StackingRow::arrange() {
    auto* layout = static_cast<QBoxLayout*>(stackLayout());
    const bool oneRow = widthInOneRow() <= width();
    const auto direction = oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout->direction() == direction) return;
    layout->setDirection(direction);
    for (int index = 0; index < layout->count(); ++index) {
        QWidget* widget = layout->itemAt(index)->widget();
        if (widget == nullptr) continue;
        // Stacked, a widget that grows along the row takes the whole width; the others stay at the leading edge,
        // or the trailing one where they end the row.
        const bool grows = widget->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
        const bool trailing = std::ranges::find(trailingWhenStacked_, widget) != trailingWhenStacked_.end();
        const Qt::Alignment stacked = trailing ? Qt::AlignRight : grows ? Qt::Alignment() : Qt::AlignLeft;
        layout->setAlignment(widget, oneRow ? rowAlignment_ : stacked);
        // The layout's item keeps the bounds it measured under the old alignment (an aligned item has no maximum
        // along it): without a fresh measure a capped item would take a wider cell and sit at its start.
        widget->updateGeometry();
    }
}

}  // namespace sorvel
