#include "SorvelApp/Home/Common/HomeSlot.h"

#include <QtCore/QTimer>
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
    place(part, false);
}

void HomeSlot::clear() { setVisible(false); }

void HomeSlot::retire(QWidget* part, QWidget* retired) {
    if (part == nullptr) return;
    part->hide();
    if (retired) part->setParent(retired);
    QTimer::singleShot(0, retired, [doomed = QPointer<QWidget>(part)] { delete doomed.data(); });
}

void HomeSlot::place(QWidget* part, bool owned) {
    if (part == part_) {
        if (part && part->isHidden()) part->show();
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
    if (QWidget* old = part_) {
        if (owned_) {
            stackLayout()->removeWidget(old);
            retire(old, retired_);
        } else {
            old->hide();  // its owner's, to show again
        }
    }
    part_ = part;
    owned_ = owned;
    if (part) {
        if (part->parentWidget() != this) add(part);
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
