// The check box (a 20-point rounded square, violet with a check mark when on) and the toggle that
// pairs it with a label (SorvelCheckBoxToggleStyle), presented to assistive technologies as a check box.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"
#include "SorvelApp/Toolkit/View.h"

class QPainter;

namespace sorvel {

class Text;

// Draws the check box in the 20-point `square`, for lists that paint their rows themselves.
void paintSorvelCheckBox(QPainter& painter, const QRectF& square, bool on, ColorScheme scheme, double textScale,
                         double devicePixelRatio, bool enabled = true);

class SorvelCheckBox : public View {
    Q_OBJECT

public:
    explicit SorvelCheckBox(bool on = false, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    std::optional<QColor> fillColor() const;
    QColor outlineColor() const;

    QSize sizeHint() const override { return QSize(20, 20); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_;
};

class SorvelCheckBoxToggle : public PressableButton {
    Q_OBJECT

public:
    explicit SorvelCheckBoxToggle(const QString& label, bool on = false, QWidget* parent = nullptr);

    SorvelCheckBox* checkBox() const { return box_; }
    Text* label() const { return label_; }
    double drawnOpacity() const { return isEnabled() ? 1.0 : 0.5; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateOpacity();

    SorvelCheckBox* box_;
    Text* label_;
};

}  // namespace sorvel
