// A horizontal row that stacks its items, leading-aligned, when it is narrower than they are side by side, so a
// narrow window or larger text moves a button below its neighbours instead of cutting it.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <vector>

namespace sorvel {

class StackingRow : public Box {
    Q_OBJECT

public:
    StackingRow(Qt::Alignment alignment, double spacing, QWidget* parent = nullptr);

    // The width the items take side by side: their preferred widths with the spacing between them.
    int widthInOneRow() const;
    bool isStacked() const;
    // Asks for the width side by side even while stacked, so a parent that gives it no more than it asks for lets
    // it go back to one row when there is room; its least width is then set by its owner.
    void preferOneRow() { prefersOneRow_ = true; }
    // Stacked, `item` keeps to the trailing edge, so what ends the row still reads as its end on a line of its own.
    void keepTrailingWhenStacked(QWidget* item);
    QSize sizeHint() const override;
    // As narrow as its widest item, stacked: side by side, its width would hold the row in one line.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void arrange();

    Qt::Alignment rowAlignment_;
    bool prefersOneRow_ = false;
    std::vector<const QWidget*> trailingWhenStacked_;
};

}  // namespace sorvel
