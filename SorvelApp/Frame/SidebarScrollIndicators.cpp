#include "SorvelApp/Frame/SidebarScrollIndicators.h"

#include <QtCore/QEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>

namespace sorvel {

SidebarScrollIndicators::SidebarScrollIndicators(QObject* parent) : QObject(parent) {}

void SidebarScrollIndicators::attach(QAbstractScrollArea* scrollArea) {
    if (scrollArea == nullptr) return;
    if (scrollArea_ != scrollArea) {
        dismantle();
        scrollArea_ = scrollArea;
        original_ = Settings{scrollArea->verticalScrollBarPolicy(), scrollArea->horizontalScrollBarPolicy()};
        scrollArea->verticalScrollBar()->installEventFilter(this);
        scrollArea->horizontalScrollBar()->installEventFilter(this);
    }
    apply();
}

void SidebarScrollIndicators::dismantle() {
    if (scrollArea_ && original_) {
        scrollArea_->verticalScrollBar()->removeEventFilter(this);
        scrollArea_->horizontalScrollBar()->removeEventFilter(this);
        applying_ = true;
        scrollArea_->setVerticalScrollBarPolicy(original_->vertical);
        scrollArea_->setHorizontalScrollBarPolicy(original_->horizontal);
        applying_ = false;
    }
    scrollArea_ = nullptr;
    original_.reset();
}

void SidebarScrollIndicators::apply() {
    if (applying_ || !scrollArea_) return;
    applying_ = true;
    // Written only where it differs, so a settled area sees no writes.
    if (scrollArea_->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    if (scrollArea_->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    applying_ = false;
}

bool SidebarScrollIndicators::eventFilter(QObject* watched, QEvent* event) {
    // A scroll bar about to show means something turned it on again.
    if (event->type() == QEvent::Show && scrollArea_ &&
        (watched == scrollArea_->verticalScrollBar() || watched == scrollArea_->horizontalScrollBar())) {
        apply();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace sorvel
