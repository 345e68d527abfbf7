#include "SorvelApp/Home/Common/HomeSlot.h"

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
}

}  // namespace sorvel
