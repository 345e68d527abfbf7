// The application's standard button (SorvelButtonStyle): a capsule, primary (filled violet) or
// secondary (card with a line), that dims when disabled and shrinks a little while pressed.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"

#include <optional>
#include <string>

namespace sorvel {

class SorvelButton : public PressableButton {
    Q_OBJECT

public:
    SorvelButton(const QString& title, bool primary, QWidget* parent = nullptr);

    bool isPrimary() const { return primary_; }
    // A button whose role changes with the state it shows (the current choice of a toggle row).
    void setPrimary(bool primary);
    // A named symbol before the title, in the label's colour; none by default.
    void setSymbol(std::optional<std::string> name);
    const std::optional<std::string>& symbol() const { return symbol_; }
    // What the button draws now: fill, border (none when clear), label colour, opacity and scale.
    QColor fillColor() const;
    std::optional<QColor> borderColor() const;
    QColor labelColor() const;
    double drawnOpacity() const;
    double drawnScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double symbolSide() const;

    bool primary_;
    std::optional<std::string> symbol_;
};

}  // namespace sorvel
