// A popover: a frameless window of its owner's that closes on Escape or a click anywhere outside it and the
// windows opened from it (a colour picker opened inside stays part of it, unlike with a Qt::Popup, which
// closes as soon as another window opens). It paints the card surface with rounded corners and a hairline
// border, its content laid out inside the border. Closed with the window it was opened for; deleted when closed.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtWidgets/QWidget>

namespace sorvel {

// The popover's surface and border: the design system's card and line colours.
inline constexpr DynamicColor popoverSurface{{0xFFFFFF}, {0x302C49}};
inline constexpr DynamicColor popoverBorder{{0xE1DFF1}, {0x48415F}};

class Popover : public QWidget {
    Q_OBJECT

public:
    explicit Popover(QWidget* owner, double cornerRadius = 12);
    ~Popover() override;

    // Whether the widget lies in this popover or in a window opened from it.
    bool holds(const QWidget* widget) const;
    // Moves its top left to `origin`, or as near as keeps it whole inside its screen's free area.
    void moveWithinScreen(QPoint origin);
    bool isTranslucent() const { return translucent_; }
    double cornerRadius() const { return cornerRadius_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double cornerRadius_;
    bool translucent_;
};

// Deletes at once every popover `owner` opened, closed ones still waiting for their deletion too, their handlers in
// the owner dropped first: for the owner's destructor. A popover left to be deleted as the owner's child would call
// those handlers when the owner's own part is already gone.
void discardPopovers(QWidget* owner);

}  // namespace sorvel
