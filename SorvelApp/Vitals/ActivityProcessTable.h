// The rows of the activity screen's process table, painted from a list of row values rather than built from a
// widget per row: a reading every two seconds over hundreds of processes changes texts, never widgets.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace sorvel {

struct ActivityProcessRow {
    std::int32_t processID = 0;
    QString name;
    QString cpu;
    QString memory;
    QString status;
    // Has a bundle location: its name hands it to the Applications section.
    bool inspectable = false;
    bool operator==(const ActivityProcessRow&) const = default;
};

class ActivityProcessTable : public View {
    Q_OBJECT

public:
    // The columns' fixed widths and the space between cells, in points.
    static constexpr double cpuWidth = 80;
    static constexpr double memoryWidth = 95;
    static constexpr double statusWidth = 80;
    static constexpr double cellSpacing = 12;
    static constexpr double iconSide = 27;

    explicit ActivityProcessTable(std::function<void(std::int32_t processID)> inspect, QWidget* parent = nullptr);

    void setRows(std::vector<ActivityProcessRow> rows);
    // The top and bottom inset of every row.
    void setInset(double inset);
    const std::vector<ActivityProcessRow>& rows() const { return rows_; }
    double rowHeight() const;
    // Where a row's name is drawn, for clicks and tests.
    QRectF nameRect(std::size_t row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void environmentChanged() override;

private:
    QFont rowFont() const;
    QFont smallFont() const;
    // The row under a point and whether the point is on its name; none outside the rows.
    std::optional<std::size_t> rowAt(QPointF point) const;

    std::function<void(std::int32_t)> inspect_;
    std::vector<ActivityProcessRow> rows_;
    double inset_ = 12;
};

}  // namespace sorvel
