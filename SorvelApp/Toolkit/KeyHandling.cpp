#include "SorvelApp/Toolkit/KeyHandling.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QWidget>

namespace sorvel {

KeyHandling::KeyHandling(QWidget* widget) : QObject(widget) {
    setObjectName(QStringLiteral("_sorvel_keyHandling"));
    widget->installEventFilter(this);
}

KeyHandling* KeyHandling::of(QWidget* widget) {
    if (auto* existing =
            widget->findChild<KeyHandling*>(QStringLiteral("_sorvel_keyHandling"), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new KeyHandling(widget);
}

void KeyHandling::onKeyPress(QWidget* widget, int key, Handler handler) {
    of(widget)->entries_.push_back({key, std::move(handler)});
}

void KeyHandling::onExitCommand(QWidget* widget, std::function<void()> action) {
    onKeyPress(widget, Qt::Key_Escape, [action = std::move(action)] {
        action();
        return true;
    });
}

void KeyHandling::keyboardShortcut(QWidget* widget, const QKeySequence& sequence, std::function<void()> action) {
    auto* shortcut = new QShortcut(sequence, widget);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, widget, std::move(action));
}

bool KeyHandling::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    int key = keyEvent->key();
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    for (const Entry& entry : entries_) {
        if (entry.key == key && entry.handler()) {
            event->accept();
            return true;
        }
    }
    return false;
}

}  // namespace sorvel
