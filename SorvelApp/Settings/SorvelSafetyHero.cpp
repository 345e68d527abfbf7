#include "SorvelApp/Settings/SorvelSafetyHero.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Settings/SettingsColors.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtCore/QPropertyAnimation>
#include <QtCore/QSequentialAnimationGroup>
#include <QtGui/QPainter>

namespace sorvel {

SorvelSafetyHero::SorvelSafetyHero(QWidget* parent) : Box(Axis::horizontal, Qt::AlignVCenter, 16, parent) {
    // The block is 48 points; the halo reaches 10 beyond it while glowing, so it gets room around the tile.
    halo_ = new SafetyHeroHalo(this);
    auto* tile = new Box(Axis::overlay, Qt::AlignCenter, 0);
    tile->background(SettingsColors::safetyHeroTile, Shape::rounded(14));
    tile->add(new SymbolView("checkmark.shield", 24, SorvelPalette::white, FontWeight::semibold));
    tile->setFixedSize(48, 48);
    block_ = new Box(Axis::overlay, Qt::AlignCenter, 0);
    block_->add(tile);
    block_->setFixedSize(48, 48);
    Accessibility::setHidden(block_);
    Accessibility::setHidden(halo_);
    add(block_);

    auto* texts = new Box(Axis::vertical, Qt::AlignLeft, 3);
    texts->add(new Text(QStringLiteral("Sorvel only ever cleans what you choose"),
                        {.size = 16, .weight = FontWeight::bold, .color = SorvelPalette::white, .wraps = true}));
    texts->add(new Text(QStringLiteral("These protections are built in. They can\u2019t be switched off, so "
                                       "there\u2019s nothing to configure."),
                        {.size = 12, .color = SettingsColors::safetyHeroSubtitle, .wraps = true}));
    add(fillWidth(texts));
    padding(18);
    background(SettingsColors::safetyHeroFill, Shape::rounded(18));
    setAccessibleName(QStringLiteral("Sorvel only ever cleans what you choose. These protections are built in."));
}

void SorvelSafetyHero::resizeEvent(QResizeEvent* event) {
    Box::resizeEvent(event);
    placeHalo();
}

void SorvelSafetyHero::showEvent(QShowEvent* event) {
    Box::showEvent(event);
    placeHalo();
}

void SorvelSafetyHero::placeHalo() {
    halo_->setGeometry(block_->geometry().adjusted(-10, -10, 10, 10));
    halo_->lower();
}

SafetyHeroHalo::SafetyHeroHalo(QWidget* parent) : View(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void SafetyHeroHalo::setGlow(double value) {
    glow_ = value;
    update();
}

bool SafetyHeroHalo::isPulsing() const { return pulse_ != nullptr && pulse_->state() == QAbstractAnimation::Running; }

void SafetyHeroHalo::showEvent(QShowEvent* event) {
    View::showEvent(event);
    updateGlow();
}

void SafetyHeroHalo::environmentChanged() {
    View::environmentChanged();
    updateGlow();
}

void SafetyHeroHalo::updateGlow() {
    if (environment().sorvelReduceMotion || !isVisible()) {
        if (pulse_ != nullptr) pulse_->stop();
        setGlow(0);
        return;
    }
    if (isPulsing()) return;
    if (pulse_ == nullptr) {
        auto* group = new QSequentialAnimationGroup(this);
        for (const auto& [from, to] : {std::pair(0.0, 1.0), std::pair(1.0, 0.0)}) {
            auto* half = new QPropertyAnimation(this, "glow");
            half->setStartValue(from);
            half->setEndValue(to);
            half->setDuration(1400);
            half->setEasingCurve(QEasingCurve::InOutQuad);
            group->addAnimation(half);
        }
        group->setLoopCount(-1);
        pulse_ = group;
    }
    pulse_->start();
}

void SafetyHeroHalo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The block's square at rest, 10 points beyond it on every side at the height of the glow.
    const double inset = 10 * (1 - glow_);
    const QRectF rect = QRectF(this->rect()).adjusted(inset, inset, -inset, -inset);
    QColor white(Qt::white);
    white.setAlphaF(static_cast<float>(0.25 * (1 - glow_)));
    painter.fillPath(Shape::rounded(14 + 10 * glow_).path(rect), white);
}

}  // namespace sorvel
