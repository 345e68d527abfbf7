// The violet banner atop the Scan & safety tab: a shield on its tile and the two lines saying the protections
// are built in.
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/View.h"

class QAbstractAnimation;

namespace sorvel {

// The pale halo behind the banner's shield: small and visible at rest, grown and faded while glowing; it pulses
// between the two unless motion is reduced.
class SafetyHeroHalo : public View {
    Q_OBJECT
    Q_PROPERTY(double glow READ glow WRITE setGlow)

public:
    explicit SafetyHeroHalo(QWidget* parent = nullptr);
    double glow() const { return glow_; }
    void setGlow(double value);
    bool isPulsing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void environmentChanged() override;

private:
    void updateGlow();

    double glow_ = 0;
    QAbstractAnimation* pulse_ = nullptr;
};

class SorvelSafetyHero : public Box {
    Q_OBJECT

public:
    explicit SorvelSafetyHero(QWidget* parent = nullptr);
    SafetyHeroHalo* halo() const { return halo_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeHalo();

    Box* block_;
    SafetyHeroHalo* halo_;
};

}  // namespace sorvel
