// A horizontal row that stacks its items, leading-aligned, when it is narrower than they are side by side, so a
// narrow window or larger text moves a button below its neighbours instead of cutting it.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class StackingRow : public Box {
    Q_OBJECT

public:
    StackingRow(Qt::Alignment alignment, double spacing, QWidget* parent = nullptr);

    // The width the items take side by side: their preferred widths with the spacing between them.
    int widthInOneRow() const;
    bool isStacked() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void arrange();

    Qt::Alignment rowAlignment_;
};

}  // namespace sorvel
