#include "SorvelApp/Toolkit/ScrollView.h"

#include "SorvelApp/Toolkit/Environment.h"

#include <QtWidgets/QScrollBar>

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
    restyle();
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
    if (event->type() == Environment::changeEventType()) {
        restyle();
        return true;
    }
    return QScrollArea::event(event);
}

void ScrollView::restyle() {
    const bool dark = Environment::of(this).colorScheme == ColorScheme::dark;
    const QString handle =
        dark ? QStringLiteral("rgba(241, 238, 251, 0.28)") : QStringLiteral("rgba(48, 46, 69, 0.22)");
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 3px 2px 3px 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 28px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(handle));
}

}  // namespace sorvel
