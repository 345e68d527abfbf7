#include "SorvelApp/Home/Common/HomeSlot.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

namespace sorvel {

HomeSlot::HomeSlot(QWidget* retired, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 0, parent), retired_(retired) {
    setObjectName(QStringLiteral("home-slot"));
    hide();
}

HomeSlot::~HomeSlot() = default;

void HomeSlot::keep(QWidget* part) {
    key_.reset();
    place(part);
}

void HomeSlot::clear() {
    key_.reset();
    place(nullptr);
}

void HomeSlot::place(QWidget* part) {
    if (part == part_) {
        setVisible(part != nullptr);
        return;
    }
    // The control that had the keyboard in the old part hands it to its like in the new one. Hidden with the focus
    // inside, the old part would pass it to the next control of the window, and the scrolling page would jump to show
    // that one.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (!part_ || !focused || !part_->isAncestorOf(focused)) focused = nullptr;
    const QString focusedName = focused ? focused->accessibleName() : QString();
    const QMetaObject* focusedKind = focused ? focused->metaObject() : nullptr;
    if (focused) focused->clearFocus();
    // The old part leaves the page now; it may be inside the click that got here, so it is deleted once that has
    // returned.
    if (QWidget* old = part_) {
        stackLayout()->removeWidget(old);
        old->hide();
        if (retired_) old->setParent(retired_);
        old->deleteLater();
    }
    part_ = part;
    if (part) {
        add(part);
        part->show();
    }
    setVisible(part != nullptr);
    if (focused && part && !focusedName.isEmpty()) {
        for (QWidget* like : part->findChildren<QWidget*>()) {
            if (like->metaObject() == focusedKind && like->accessibleName() == focusedName && like->isVisible()) {
                like->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

}  // namespace sorvel
