// The inspector's action buttons (ExploreInspectorButtonStyle): a capsule with an icon and a title,
// filled violet when primary, dimmed when disabled and while pressed.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"

#include <string>

namespace sorvel {

class ExploreInspectorButton : public PressableButton {
    Q_OBJECT

public:
    ExploreInspectorButton(const QString& title, std::string symbol, bool primary, QWidget* parent = nullptr);

    // A new title and icon; nothing happens when both are the ones shown.
    void setTitle(const QString& title, std::string symbol);

    bool isPrimary() const { return primary_; }
    QColor fillColor() const;
    QColor labelColor() const;
    // None for the primary look.
    std::optional<QColor> borderColor() const;
    double drawnOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    bool primary_;
};

}  // namespace sorvel
