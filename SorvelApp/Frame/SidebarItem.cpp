#include "SorvelApp/Frame/SidebarItem.h"

#include "SorvelApp/Frame/SidebarStyle.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

#include <cmath>

namespace sorvel {

SidebarItem::SidebarItem(std::optional<SorvelSidebarFocusTarget> target, double height, QWidget* parent)
    : PressableButton(parent), target_(std::move(target)), height_(height), layout_(new QHBoxLayout(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::lround(height)));
    setHitShape(std::nullopt);
    layout_->setContentsMargins(0, 0, 0, 0);
    setCompact(false);
}

void SidebarItem::setKeyboardFocus(bool keyboardFocus) {
    if (keyboardFocus_ == keyboardFocus) return;
    keyboardFocus_ = keyboardFocus;
    update();
}

void SidebarItem::setCompact(bool compact) {
    compact_ = compact;
    const int padding = static_cast<int>(SidebarStyle::itemPadding(compact));
    layout_->setContentsMargins(padding, 0, padding, 0);
    layout_->setSpacing(static_cast<int>(SidebarStyle::itemSpacing(compact)));
    compactChanged();
}

void SidebarItem::addContent(QWidget* child, int stretch) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    child->setFocusPolicy(Qt::NoFocus);
    layout_->addWidget(child, stretch, Qt::AlignVCenter);
}

QSize SidebarItem::sizeHint() const {
    return QSize(layout_->sizeHint().width(), static_cast<int>(std::lround(height_)));
}

QSize SidebarItem::minimumSizeHint() const { return QSize(0, static_cast<int>(std::lround(height_))); }

void SidebarItem::paintEvent(QPaintEvent*) {
    if (!showsFocusRing()) return;
    QPainter painter(this);
    SidebarStyle::paintFocusRing(painter, QRectF(rect()));
}

void SidebarItem::keyPressEvent(QKeyEvent* event) {
    if (keyHandler && keyHandler(event->key())) {
        event->accept();
        return;
    }
    // Space and Return are the item's own business; nothing else clicks it from the keyboard.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    PressableButton::keyPressEvent(event);
}

void SidebarItem::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    PressableButton::keyReleaseEvent(event);
}

void SidebarItem::focusInEvent(QFocusEvent* event) {
    PressableButton::focusInEvent(event);
    if (focusHandler) focusHandler(true);
    update();
}

void SidebarItem::focusOutEvent(QFocusEvent* event) {
    PressableButton::focusOutEvent(event);
    if (focusHandler) focusHandler(false);
    update();
}

}  // namespace sorvel
