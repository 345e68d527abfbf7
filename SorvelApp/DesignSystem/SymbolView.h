// A named symbol drawn in a colour: sized like text of a given point size (and scaled with the
// user's text size), or resizable to fill its frame.
#pragma once

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/View.h"

#include <optional>
#include <string>

namespace sorvel {

class SymbolView : public View {
    Q_OBJECT

public:
    SymbolView(std::string name, double pointSize, std::optional<DynamicColor> color = std::nullopt,
               std::optional<FontWeight> weight = std::nullopt, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    void setName(std::string name);
    void setColor(std::optional<DynamicColor> color);
    // Fill the frame (keeping the square) instead of following the text size.
    void setResizable(bool resizable);
    QColor resolvedColor() const;
    // The side of the square the symbol is drawn in, in points.
    double side() const;
    // Degrees the symbol is turned about its centre (a disclosure chevron pointing down).
    void setRotation(double degrees);
    double rotation() const { return rotation_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return resizable_ ? QSize(0, 0) : sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;

private:
    std::string name_;
    double pointSize_;
    std::optional<DynamicColor> color_;
    std::optional<FontWeight> weight_;
    bool resizable_ = false;
    double rotation_ = 0;
};

}  // namespace sorvel
