// One focusable item of the sidebar (a section row, the tools heading, the Settings button): it hands
// its keys and focus changes to the sidebar and draws the focus ring only while told the focus came from
// the keyboard.
#pragma once

#include "SorvelApp/Frame/Logic/SorvelSidebarFocusTarget.h"
#include "SorvelApp/Toolkit/PressableButton.h"

#include <functional>
#include <optional>

class QHBoxLayout;

namespace sorvel {

class SidebarItem : public PressableButton {
    Q_OBJECT

public:
    SidebarItem(std::optional<SorvelSidebarFocusTarget> target, double height, QWidget* parent = nullptr);

    const std::optional<SorvelSidebarFocusTarget>& focusTarget() const { return target_; }

    // Whether a focused item shows its ring (the sidebar's keyboardFocus).
    void setKeyboardFocus(bool keyboardFocus);
    bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }

    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

    // Answers a key press while the item has focus; true when handled.
    std::function<bool(int key)> keyHandler;
    // Told when the item gains (true) or loses (false) focus.
    std::function<void(bool focused)> focusHandler;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QHBoxLayout* contentLayout() const { return layout_; }
    // Children are drawn by the item's own paint; they take no input.
    void addContent(QWidget* child, int stretch = 0);
    virtual void compactChanged() {}
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Selection is set by the shell, never by the button's own toggling.
    void nextCheckState() override {}

private:
    std::optional<SorvelSidebarFocusTarget> target_;
    double height_;
    bool keyboardFocus_ = false;
    bool compact_ = false;
    QHBoxLayout* layout_;
};

}  // namespace sorvel
