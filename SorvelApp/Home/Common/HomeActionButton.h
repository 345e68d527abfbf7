// The capsule of the Home screen's main action buttons: violet (primary) or the card surface with a hairline
// (secondary), a faint ring under the pointer, a small press, dimmed while pressed or disabled.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"

namespace sorvel {

class HomeActionButton : public PressableButton {
    Q_OBJECT

public:
    HomeActionButton(const QString& title, bool primary, QWidget* parent = nullptr);

    bool isPrimary() const { return primary_; }
    // Enabled and in the active window.
    bool isInteractive() const;
    QColor fillColor() const;
    QColor labelColor() const;
    double drawnOpacity() const;
    double drawnScale() const;
    // The hover ring's opacity now: 0.3 while hovered and interactive.
    double ringOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool primary_;
};

}  // namespace sorvel
