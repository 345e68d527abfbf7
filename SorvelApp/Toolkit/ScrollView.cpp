#include "SorvelApp/Toolkit/ScrollView.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/ThinScrollBar.h"

namespace sorvel {

ScrollView::ScrollView(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setWidget(content);
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setVerticalScrollBar(new ThinScrollBar);
}

int ScrollView::contentHeight() const {
    QWidget* content = widget();
    if (content == nullptr) return 0;
    const int w = viewport()->width();
    return content->hasHeightForWidth() ? content->heightForWidth(w) : content->sizeHint().height();
}

bool ScrollView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        const bool handled = QScrollArea::event(event);
        Environment::broadcastChange(this);
        return handled;
    }
    // The indicator takes its colours from the scheme when it paints.
    if (event->type() == Environment::changeEventType()) {
        verticalScrollBar()->update();
        return true;
    }
    return QScrollArea::event(event);
}

}  // namespace sorvel
