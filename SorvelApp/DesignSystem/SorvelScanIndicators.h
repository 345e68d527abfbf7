// Three small signs that work is going on, each still unless it is active, motion is allowed and the
// application is in front: SorvelFocusedLight (a faint grid with a band of light sweeping across it),
// SorvelSweepBar (a thin bar with a bright segment crossing it) and SorvelActivityDot (a pulsing dot).
// None takes clicks or speaks to assistive technologies.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QPointer>
#include <QtGui/QPixmap>

#include <optional>
#include <vector>

class QTimer;
#include <QtCore/QVariantAnimation>

namespace sorvel {

namespace ScanIndicators {
// Active, motion allowed and the application in front.
bool animating(bool active, bool reduceMotion, bool applicationActive);
}  // namespace ScanIndicators

class SorvelFocusedLight : public View {
    Q_OBJECT

public:
    static constexpr double cycle = 3.8, sweep = 3.2, bandWidth = 44, gridStep = 36;

    struct Band {
        double x;  // the band's left edge
        double fade;  // 0 to 1
        bool operator==(const Band&) const = default;
    };
    // The band at `seconds` of the wall clock in a light `width` wide; none in the pause between sweeps.
    static std::optional<Band> band(double seconds, double width);
    // Where the grid's lines stand along one side: every 36 points from 0, and the far edge when it falls on one.
    static std::vector<double> gridLines(double length);

    explicit SorvelFocusedLight(bool active, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    // The card's fill and grid, drawn once for a size and scheme: the band moves over them 30 times a second.
    const QPixmap& backdrop(ColorScheme scheme);
    bool active_;
    QTimer* timer_;
    QPixmap backdrop_;
    ColorScheme backdropScheme_ = ColorScheme::light;
};

class SorvelSweepBar : public View {
    Q_OBJECT

public:
    static double segmentWidth(double width);

    explicit SorvelSweepBar(bool active, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isAnimating() const;
    QSize sizeHint() const override { return QSize(120, 5); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    bool active_;
    QPointer<QVariantAnimation> crossing_;
    double position_ = 0;  // 0 entering at the left, 1 gone at the right
};

class SorvelActivityDot : public View {
    Q_OBJECT

public:
    explicit SorvelActivityDot(bool active, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isAnimating() const;
    double drawnOpacity() const { return opacity_; }
    QSize sizeHint() const override { return QSize(7, 7); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    bool active_;
    QPointer<QVariantAnimation> breathing_;
    double opacity_ = 1;
};

}  // namespace sorvel
