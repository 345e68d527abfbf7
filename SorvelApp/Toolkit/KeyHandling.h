// Key presses answered by a widget and everything focused inside it (onKeyPress, the exit
// command), and keyboard shortcuts scoped to a window.
#pragma once

#include <QtCore/QObject>
#include <QtGui/QKeySequence>

#include <functional>
#include <vector>

class QWidget;

namespace sorvel {

class KeyHandling : public QObject {
    Q_OBJECT

public:
    // handler answers true when it handled the key; unhandled keys go on to the parent as usual.
    using Handler = std::function<bool()>;

    // Keys pressed while widget or something inside it has focus (Return and Enter alike).
    static void onKeyPress(QWidget* widget, int key, Handler handler);
    // Escape.
    static void onExitCommand(QWidget* widget, std::function<void()> action);
    // A shortcut active while the widget's window is active.
    static void keyboardShortcut(QWidget* widget, const QKeySequence& sequence, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyHandling(QWidget* widget);
    static KeyHandling* of(QWidget* widget);

    struct Entry {
        int key;
        Handler handler;
    };
    std::vector<Entry> entries_;
};

}  // namespace sorvel
