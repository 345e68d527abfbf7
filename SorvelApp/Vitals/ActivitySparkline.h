// The line chart of one card on the activity screen: the last minute of one reading, drawn over a baseline.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <optional>
#include <vector>

namespace sorvel {

class ActivitySparkline : public View {
    Q_OBJECT

public:
    explicit ActivitySparkline(DynamicColor color, QWidget* parent = nullptr);

    // One entry per sample, oldest first; an absent entry leaves a gap. Without a ceiling the chart scales to its
    // largest value.
    void setValues(std::vector<std::optional<double>> values, std::optional<double> ceiling);
    const std::vector<std::optional<double>>& values() const { return values_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor color_;
    std::vector<std::optional<double>> values_;
    std::optional<double> ceiling_;
};

}  // namespace sorvel
