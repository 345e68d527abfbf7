// Text buttons that read as links: the plain link (SorvelLinkStyle: 11-point medium violet) and the
// text link of a chosen colour and size (SorvelTextLinkStyle: semibold, 4 points above and below).
// Both fade to 60 % while pressed, without animation. Either may lead with a named symbol in the label's colour.
#pragma once

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/PressableButton.h"

#include <optional>
#include <string>

namespace sorvel {

class SorvelLinkButton : public PressableButton {
    Q_OBJECT

public:
    explicit SorvelLinkButton(const QString& title, QWidget* parent = nullptr);
    static SorvelLinkButton* textLink(const QString& title, DynamicColor color, double size, QWidget* parent = nullptr);

    QColor labelColor() const;
    double drawnOpacity() const { return isDown() ? 0.6 : 1.0; }
    QFont labelFont() const;
    // A named symbol before the title, sized with the text; none by default.
    void setSymbol(std::optional<std::string> name);
    const std::optional<std::string>& symbol() const { return symbol_; }
    double symbolSide() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_ = 11;
    FontWeight weight_ = FontWeight::medium;
    DynamicColor color_;
    double verticalPadding_ = 0;
    std::optional<std::string> symbol_;
};

}  // namespace sorvel
