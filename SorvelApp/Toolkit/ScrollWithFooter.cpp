#include "SorvelApp/Toolkit/ScrollWithFooter.h"

#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

ScrollWithFooter::ScrollWithFooter(QWidget* content, QWidget* footer, QWidget* parent) : View(parent), footer_(footer) {
    auto* column = new QWidget;
    inside_ = new QVBoxLayout(column);
    inside_->setContentsMargins(0, 0, 0, 0);
    inside_->setSpacing(0);
    inside_->addWidget(content, 1);
    scroll_ = new ScrollView(column);
    outside_ = new QVBoxLayout(this);
    outside_->setContentsMargins(0, 0, 0, 0);
    outside_->setSpacing(0);
    outside_->addWidget(scroll_, 1);
    outside_->addWidget(footer_);
    // The footer grows and shrinks with its texts: where it goes is decided again after its layout changes.
    footer_->installEventFilter(this);
}

void ScrollWithFooter::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    place();
}

bool ScrollWithFooter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == footer_ && event->type() == QEvent::LayoutRequest && !placing_)
        QTimer::singleShot(0, this, [this] { place(); });
    return View::eventFilter(watched, event);
}

void ScrollWithFooter::place() {
    if (footer_->isHidden()) return;
    const int footerHeight =
        footer_->hasHeightForWidth() ? footer_->heightForWidth(width()) : footer_->sizeHint().height();
    const bool scrolls = height() - footerHeight < 2 * footerHeight;
    if (scrolls == footerScrolls_) return;
    footerScrolls_ = scrolls;
    placing_ = true;
    (scrolls ? outside_ : inside_)->removeWidget(footer_);
    (scrolls ? inside_ : outside_)->addWidget(footer_);
    footer_->show();
    placing_ = false;
}

}  // namespace sorvel
