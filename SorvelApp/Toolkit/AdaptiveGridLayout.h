// A grid whose column count follows its width: as many columns of at least `minimumColumnWidth` as fit,
// sharing the width equally, filled row by row. A child that grows horizontally takes its cell's width,
// any other keeps its own and sits at the cell's leading edge; each row is as tall as its tallest child.
#pragma once

#include <QtWidgets/QLayout>

#include <vector>

namespace sorvel {

class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns at a width (at least one).
    int columnsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` when `apply`; the height used either way.
    int arrange(const QRect& rect, bool apply) const;

    int minimumColumnWidth_;
    int gap_;
    std::vector<QLayoutItem*> items_;
};

}  // namespace sorvel
