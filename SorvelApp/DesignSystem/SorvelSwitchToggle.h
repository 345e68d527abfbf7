// A switch-style toggle: its label on the leading side, a capsule switch on the trailing side that is
// tinted when on. Presented to assistive technologies as a check box.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/PressableButton.h"

namespace sorvel {

class Text;

class SorvelSwitchToggle : public PressableButton {
    Q_OBJECT
    // 0 off, 1 on; the knob slides between them.
    Q_PROPERTY(double knobPosition READ knobPosition WRITE setKnobPosition)

public:
    SorvelSwitchToggle(const QString& label, DynamicColor tint, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    // Sets the state without telling anyone (the stored value changed).
    void setOn(bool on);
    double knobPosition() const { return knob_; }
    void setKnobPosition(double value);
    Text* label() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QRectF switchRect() const;

    bool keyboardFocus_ = false;
    DynamicColor tint_;
    Text* label_;
    double knob_ = 0;
};

}  // namespace sorvel
