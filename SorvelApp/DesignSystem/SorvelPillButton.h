// The capsule pill button (SorvelPillButtonStyle): primary (filled violet with a soft shadow) or
// secondary (card with a lavender line, soft fill on hover), regular or small; it shrinks a little
// while pressed unless reduced motion is on.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"

namespace sorvel {

class SorvelPillButton : public PressableButton {
    Q_OBJECT

public:
    SorvelPillButton(const QString& title, bool primary, bool small = false, QWidget* parent = nullptr);

    bool isPrimary() const { return primary_; }
    bool isSmall() const { return small_; }
    QColor fillColor() const;
    std::optional<QColor> borderColor() const;
    QColor labelColor() const;
    bool hasShadow() const;
    double drawnScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;
    void changeEvent(QEvent* event) override;

private:
    void updateShadow();

    bool primary_;
    bool small_;
};

}  // namespace sorvel
