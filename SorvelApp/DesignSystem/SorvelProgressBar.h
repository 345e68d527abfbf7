// The progress bar: a capsule track filled to a known share, or, while progress is unknown, a
// segment sweeping across it (a still, faint full bar under reduced motion).
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QPointer>

#include <optional>

class QAbstractAnimation;

namespace sorvel {

class SorvelProgressBar : public View {
    Q_OBJECT
    Q_PROPERTY(double displayedFraction READ displayedFraction WRITE setDisplayedFraction)
    // The sweeping segment's position: 0 just before the leading edge, 1 just past the trailing one.
    Q_PROPERTY(double phase READ phase WRITE setPhase)

public:
    SorvelProgressBar(std::optional<double> fraction, double height, DynamicColor tint, QWidget* parent = nullptr);

    // The filled width for a known fraction on a bar `width` wide: the fraction limited to 0…1,
    // never narrower than the bar is high.
    static double fillWidth(double fraction, double width, double height);

    // The colour of the filled part (and of the sweeping segment).
    const DynamicColor& tint() const { return tint_; }
    void setTint(DynamicColor tint);
    std::optional<double> fraction() const { return fraction_; }
    // Changes animate (ease-in-out, 0.22 s) unless reduced motion is on; a change while one animates retargets it,
    // so the bar is never more than one animation behind the figures it is given.
    void setFraction(std::optional<double> fraction);
    double displayedFraction() const { return displayed_; }
    void setDisplayedFraction(double value);
    double phase() const { return phase_; }
    void setPhase(double value);
    bool isSweeping() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void environmentChanged() override;

private:
    void updateSweep();

    std::optional<double> fraction_;
    double height_;
    DynamicColor tint_;
    double displayed_ = 0;
    double phase_ = 0;
    QPointer<QAbstractAnimation> fill_;
    QPointer<QAbstractAnimation> sweep_;
};

}  // namespace sorvel
