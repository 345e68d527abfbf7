#include "SorvelApp/Toolkit/HeightCache.h"

#include <QtCore/QEvent>

namespace sorvel {

HeightCache::HeightCache(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    content_->setParent(this);
    setSizePolicy(content_->sizePolicy());
    setMinimumSize(content_->minimumSize());
    setMaximumSize(content_->maximumSize());
    content_->installEventFilter(this);
}

bool HeightCache::hasHeightForWidth() const { return content_->hasHeightForWidth(); }

int HeightCache::heightForWidth(int width) const {
    if (const auto found = heights_.constFind(width); found != heights_.constEnd()) return *found;
    const int height = content_->heightForWidth(width);
    // A layout never shown tells nobody when its content changes.
    if (isVisible()) heights_.insert(width, height);
    return height;
}

QSize HeightCache::sizeHint() const { return content_->sizeHint(); }

QSize HeightCache::minimumSizeHint() const { return content_->minimumSizeHint(); }

void HeightCache::forget() {
    heights_.clear();
    updateGeometry();
}

bool HeightCache::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) forget();
    return QWidget::event(event);
}

bool HeightCache::eventFilter(QObject* watched, QEvent* event) {
    // The content's layout asks to be redone whenever anything inside it changed size, shown or hidden.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) forget();
    return QWidget::eventFilter(watched, event);
}

void HeightCache::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    content_->setGeometry(rect());
}

}  // namespace sorvel
