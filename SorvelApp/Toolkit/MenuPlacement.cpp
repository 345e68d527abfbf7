/*
 * Works out where a menu fits beside its anchor and opens it there. popUpBelow places it from its
 * size hint, before it is shown; a filter object, a child of the menu, repeats the same
 * calculation with the real size at each resize while the menu is visible. Both go through
 * placedMenu, so opening and growing follow one rule.
 */
#include "SorvelApp/Toolkit/MenuPlacement.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtWidgets/QMenu>

#include <algorithm>

namespace sorvel {

namespace {

constexpr int menuGap = 4;

QRect placedMenu(QSize size, QRect anchor, QRect screen) {
    int x = anchor.left();
    // QRect's right() is the last pixel inside, hence the + 1. On a screen of 0 to 1919, a 200
    // wide menu under an anchor from 1800 to 1899 would end at 2000, so it starts at 1700 instead.
    if (x + size.width() > screen.right() + 1) x = anchor.right() + 1 - size.width();
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires;
    // a menu wider than the screen starts at its left edge.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    int y = anchor.bottom() + 1 + menuGap;
    if (y + size.height() > screen.bottom() + 1) y = anchor.top() - menuGap - size.height();
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

// Rows added or changed while the menu is open widen it from where it stands: it is placed again.
class KeepsInside : public QObject {
public:
    KeepsInside(QMenu* menu, QWidget* anchor) : QObject(menu), anchor_(anchor) {
        setObjectName(QString::fromLatin1(name));
        menu->installEventFilter(this);
    }
    static constexpr const char* name = "sorvel-menu-keeps-inside";
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = static_cast<QMenu*>(watched);
        if (event->type() == QEvent::Resize && menu->isVisible() && anchor_) {
            const QRect place = placedMenu(menu->size(), anchorRect(), screenRect(menu));
            if (place.topLeft() != menu->pos()) menu->move(place.topLeft());
        }
        return false;
    }
    QRect anchorRect() const { return {anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()}; }
    static QRect screenRect(const QWidget* widget) {
        const QScreen* screen = widget->screen();
        return screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1 << 20, 1 << 20));
    }

private:
    QPointer<QWidget> anchor_;
};

}  // namespace

void popUpBelow(QMenu* menu, QWidget* anchor) {
    // The name finds the filter of an earlier opening, so a menu opened repeatedly does not
    // collect filters.
    auto* keeper = static_cast<KeepsInside*>(
        menu->findChild<QObject*>(QString::fromLatin1(KeepsInside::name), Qt::FindDirectChildrenOnly));
    if (keeper == nullptr) keeper = new KeepsInside(menu, anchor);
    menu->ensurePolished();
    const QRect place = placedMenu(menu->sizeHint(), keeper->anchorRect(), KeepsInside::screenRect(anchor));
    menu->popup(place.topLeft());
}

}  // namespace sorvel
