// The capsule pill button (SorvelPillButtonStyle): primary (filled violet with a soft shadow) or
// secondary (card with a lavender line, soft fill on hover), regular or small; it shrinks a little
// while pressed unless reduced motion is on.
#pragma once

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/PressableButton.h"

#include <optional>
#include <string>

namespace sorvel {

class SorvelPillButton : public PressableButton {
    Q_OBJECT

public:
    SorvelPillButton(const QString& title, bool primary, bool small = false, QWidget* parent = nullptr);

    // A named symbol in the label's colour before the title, or after it when it trails; none by default.
    struct Symbol {
        std::string name;
        double pointSize = 13;
        bool trails = false;
        std::optional<FontWeight> weight = std::nullopt;
        double gap = 6;
    };
    void setSymbol(Symbol symbol);
    const std::optional<Symbol>& symbol() const { return symbol_; }

    bool isPrimary() const { return primary_; }
    bool isSmall() const { return small_; }
    QColor fillColor() const;
    std::optional<QColor> borderColor() const;
    QColor labelColor() const;
    bool hasShadow() const;
    // How far past the button's edges a primary button's shadow reaches: a parent that cuts it there draws it cut.
    static Edges shadowReach();
    double drawnScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;
    void changeEvent(QEvent* event) override;

private:
    void updateShadow();

    double symbolRoom() const;

    bool primary_;
    bool small_;
    std::optional<Symbol> symbol_;
};

}  // namespace sorvel
