#include "SorvelApp/Settings/SettingsRow.h"

#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/StackingRow.h"

#include <QtCore/QEvent>
#include <QtWidgets/QLayout>

#include <algorithm>

namespace sorvel {

SettingsRow::SettingsRow(QWidget* tile, QWidget* heading, std::initializer_list<QWidget*> trailing, bool topAligned,
                         QWidget* parent)
    : Box(Axis::horizontal, topAligned ? Qt::AlignTop : Qt::AlignVCenter, 14, parent), tile_(tile) {
    if (tile_ != nullptr) add(tile_);
    column_ = VStack(Qt::AlignLeft, 10, {fillWidth(heading)});
    add(fillWidth(column_));
    trailing_ = new StackingRow(Qt::AlignVCenter, 10);
    trailing_->preferOneRow();
    for (QWidget* control : trailing)
        if (control != nullptr) trailing_->add(control);
    add(trailing_);
    padding(Edges::symmetric(18, 14));
}

void SettingsRow::resizeEvent(QResizeEvent* event) {
    Box::resizeEvent(event);
    arrange();
}

bool SettingsRow::event(QEvent* event) {
    const bool handled = Box::event(event);
    // A control shown, hidden or retitled changes the room the heading keeps.
    if (event->type() == QEvent::LayoutRequest) arrange();
    return handled;
}

void SettingsRow::arrange() {
    if (arranging_ || width() <= 0) return;
    arranging_ = true;
    const int controls = trailing_->widthInOneRow();
    const QMargins margins = contentsMargins();
    const int spacing = stackLayout()->spacing();
    const int tile = tile_ != nullptr && !tile_->isHidden() ? tile_->sizeHint().width() + spacing : 0;
    const int beside = width() - margins.left() - margins.right() - tile - spacing - controls;
    const bool below = controls > 0 && beside < headingMinimum;
    // Below the heading the controls ask for one row and keep room for the widest alone: a least width of the whole
    // row would hold the page wider than the window once the window narrows or a scroll bar appears.
    int widest = 0;
    for (QWidget* child : trailing_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isHidden()) widest = std::max(widest, child->sizeHint().width());
    trailing_->setMinimumWidth(below ? widest : 0);
    if (below != below_) {
        below_ = below;
        stackLayout()->removeWidget(trailing_);
        column_->stackLayout()->removeWidget(trailing_);
        if (below) {
            column_->add(trailing_, Qt::AlignLeft);
        } else {
            add(trailing_);
        }
    }
    arranging_ = false;
}

}  // namespace sorvel
