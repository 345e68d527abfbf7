// Chips left to right, wrapping onto further lines: `spacing` between chips and between lines. A chip wider than
// the line is narrowed to it; the first chip of a line never moves to the next one.
#pragma once

#include <QtCore/QRect>
#include <QtWidgets/QLayout>

#include <functional>

#include <vector>

namespace sorvel {

class SorvelChipFlow : public QLayout {
public:
    struct Placement {
        std::vector<QRect> frames;
        int width = 0;
        int height = 0;
    };

    explicit SorvelChipFlow(double spacing, QWidget* parent = nullptr);
    ~SorvelChipFlow() override;

    // The placement pass for children of the given ideal sizes in `width` (sizeAt answers a child's size when
    // offered a narrower width).
    static Placement arrange(const std::vector<QSize>& ideal, int width, int spacing,
                             const std::function<QSize(std::size_t, int)>& sizeAt = {});

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    Placement place(int width) const;

    int spacing_;
    std::vector<QLayoutItem*> items_;
};

}  // namespace sorvel
