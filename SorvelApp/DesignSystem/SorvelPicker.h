// The design system's pop-up picker: a rounded box on the card surface with a 1-point line (lavender while the
// pointer is over it), the current choice in ink and a chevron, its list on the card with the violet tint behind
// the highlighted choice. It paints itself in the scheme it is drawn in, so it follows the appearance; its
// choices, data and signals are the stock pop-up button's.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtWidgets/QComboBox>

#include <optional>

class QPainter;

namespace sorvel {

struct PickerLook {
    ColorScheme scheme = ColorScheme::light;
    bool enabled = true;
    bool hovered = false;
    bool focused = false;
};

// Draws a picker's rounded box alone (its line lavender while lifted).
void paintPickerBox(QPainter& painter, const QRectF& bounds, const PickerLook& look);
// Draws a picker's box, its current choice in `font` and its chevron in `bounds`.
void paintPicker(QPainter& painter, const QRectF& bounds, const QString& text, const QFont& font,
                 const PickerLook& look);
// The box around a label of `textSize` (the choice's width and the font's height).
QSize pickerSize(QSize textSize);

class SorvelPicker : public QComboBox {
    Q_OBJECT

public:
    explicit SorvelPicker(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The list in the picker's palette, also where the application's style is not the design system's.
    void showPopup() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The label's font at the text size of the window it is in.
    void followTextSize();

    // Layouts ask often; the widest choice is measured again only when the choices change.
    mutable std::optional<QSize> hint_;
};

}  // namespace sorvel
