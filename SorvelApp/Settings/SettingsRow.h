// One settings row: the tile (when given), the heading taking the width left and the trailing controls at their
// size. When the heading would be left too narrow to read beside the controls (a narrow window, larger text), the
// controls go below the heading, and one below the other where they do not fit side by side there either.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <initializer_list>

namespace sorvel {

class StackingRow;

class SettingsRow : public Box {
    Q_OBJECT

public:
    SettingsRow(QWidget* tile, QWidget* heading, std::initializer_list<QWidget*> trailing, bool topAligned,
                QWidget* parent = nullptr);

    bool controlsBelow() const { return below_; }
    // The least width the heading keeps beside the controls.
    static constexpr int headingMinimum = 220;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void arrange();

    QWidget* tile_ = nullptr;
    Box* column_ = nullptr;
    StackingRow* trailing_ = nullptr;
    bool below_ = false;
    bool arranging_ = false;
};

}  // namespace sorvel
