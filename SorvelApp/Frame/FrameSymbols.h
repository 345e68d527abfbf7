// The frame's named symbols that the design system's table does not carry yet (the sections' symbols,
// the drive and the appearance symbols), and a symbol view that draws from both.
#pragma once

#include "SorvelApp/DesignSystem/SymbolView.h"

#include <QtCore/QByteArray>
#include <QtGui/QImage>

#include <optional>
#include <string_view>

namespace sorvel {

namespace FrameSymbols {
// Our own drawing of a symbol the design system's table lacks; none for any other name.
std::optional<QByteArray> source(std::string_view name);
// The design system's symbol when its table has it, else ours; a null image for an unknown name.
QImage render(std::string_view name, double side, const QColor& color, double devicePixelRatio = 1.0,
              std::optional<FontWeight> weight = std::nullopt);
}  // namespace FrameSymbols

class ShellSymbolView : public SymbolView {
    Q_OBJECT

public:
    ShellSymbolView(std::string name, double pointSize, std::optional<DynamicColor> color = std::nullopt,
                    std::optional<FontWeight> weight = std::nullopt, QWidget* parent = nullptr);

    // Degrees the symbol is turned about its centre.
    void setRotation(double degrees);
    double rotation() const { return rotation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<FontWeight> weight_;
    double rotation_ = 0;
};

}  // namespace sorvel
