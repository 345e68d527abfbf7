// A popover: a frameless window of its owner's that closes on Escape or a click anywhere outside it and the
// windows opened from it (a colour picker opened inside stays part of it, unlike with a Qt::Popup, which
// closes as soon as another window opens). Deleted when closed.
#pragma once

#include <QtWidgets/QWidget>

namespace sorvel {

class Popover : public QWidget {
    Q_OBJECT

public:
    explicit Popover(QWidget* owner);
    ~Popover() override;

    // Whether the widget lies in this popover or in a window opened from it.
    bool holds(const QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace sorvel
