#include "SorvelApp/DesignSystem/SorvelStepDot.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"

#include <QtGui/QPainter>

namespace sorvel {

SorvelStepDot::SorvelStepDot(SorvelStepState state, std::optional<int> number, bool spinning, QWidget* parent)
    : View(parent), state_(state), number_(number), spinning_(spinning) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    spinner_ = new SorvelSpinner(16, SorvelPalette::violet, this);
    spinner_->setGeometry(3, 3, 16, 16);
    Accessibility::setHidden(this);
    updateSpinner();
}

void SorvelStepDot::setState(SorvelStepState state) {
    state_ = state;
    updateSpinner();
    update();
}

bool SorvelStepDot::showsSpinner() const { return state_ == SorvelStepState::now && spinning_; }

void SorvelStepDot::updateSpinner() { spinner_->setVisible(showsSpinner()); }

QString SorvelStepDot::centreText() const {
    if (state_ != SorvelStepState::todo && state_ != SorvelStepState::now) return {};
    if (showsSpinner() || !number_) return {};
    return QString::number(*number_);
}

void SorvelStepDot::setAppearance(double value) {
    appearance_ = value;
    update();
}

void SorvelStepDot::playInsertion() {
    setAppearance(0.0);
    animateProperty(this, "appearance", 0.0, 1.0, Animation::easeInOut(0.25), environment().sorvelReduceMotion);
}

void SorvelStepDot::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    spinner_->setGeometry((width() - 16) / 2, (height() - 16) / 2, 16, 16);
}

void SorvelStepDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const EnvironmentValues env = environment();
    const ColorScheme scheme = env.colorScheme;
    const QRectF frame((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22);
    if (appearance_ < 1.0) {
        const double scale = 0.4 + 0.6 * appearance_;
        painter.translate(frame.center());
        painter.scale(scale, scale);
        painter.translate(-frame.center());
        painter.setOpacity(appearance_);
    }
    auto ring = [&](DynamicColor color, double line) {
        painter.setPen(QPen(color.resolve(scheme), line));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(frame.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    };
    auto disc = [&](DynamicColor color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color.resolve(scheme));
        painter.drawEllipse(frame);
    };
    auto centre = [&](DynamicColor color) {
        painter.setPen(color.resolve(scheme));
        painter.setFont(sorvelFont(11, FontWeight::bold, std::nullopt, env.sorvelTextScale));
        painter.drawText(frame, Qt::AlignCenter, centreText());
    };
    auto symbol = [&](const char* name, double size, FontWeight weight, QColor color) {
        const double side = SorvelSymbols::side(size, env.sorvelTextScale);
        const QImage image = SorvelSymbols::render(name, side, color, devicePixelRatioF(), weight);
        painter.drawImage(QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side), image);
    };
    switch (state_) {
    case SorvelStepState::todo:
        ring(SorvelPalette::lavender, 2.0);
        centre(SorvelPalette::inkMuted);
        break;
    case SorvelStepState::now:
        if (showsSpinner()) break;
        disc(SorvelPalette::violetTint);
        centre(SorvelPalette::violet);
        break;
    case SorvelStepState::done:
        disc(SorvelPalette::greenFill);
        symbol("checkmark", 10, FontWeight::heavy, Qt::white);
        break;
    case SorvelStepState::wait:
        disc(SorvelPalette::amberTint);
        ring(SorvelPalette::amber.withOpacity(0.35), 1.5);
        symbol("clock", 11, FontWeight::semibold, SorvelPalette::amber.resolve(scheme));
        break;
    }
}

}  // namespace sorvel
