// The small remove button inside a chip (SorvelChipRemoveStyle): a bold "xmark", ink under the pointer and muted
// otherwise, on a lavender square while hovered or pressed.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"

namespace sorvel {

class SymbolView;

class SorvelChipRemove : public PressableButton {
    Q_OBJECT

public:
    explicit SorvelChipRemove(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolView* mark_;
};

}  // namespace sorvel
