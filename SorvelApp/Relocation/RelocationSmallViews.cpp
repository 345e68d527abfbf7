#include "SorvelApp/Relocation/RelocationSmallViews.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

constexpr double laneToken = 26;

}  // namespace

RelocationLane::Geometry RelocationLane::geometry(double seconds, double width, bool reduceMotion) {
    const double phase = reduceMotion ? 0.5 : std::fmod(seconds, 2.4) / 2.4;
    const double offset = reduceMotion ? 0 : std::fmod(seconds, 0.6) / 0.6 * 12;
    const double eased = phase < 0.5 ? 2 * phase * phase : 1 - std::pow(2 - 2 * phase, 2) / 2;
    double opacity = 1;
    if (!reduceMotion) {
        if (phase < 0.12)
            opacity = phase / 0.12;
        else if (phase > 0.88)
            opacity = (1 - phase) / 0.12;
    }
    return {eased * std::max(width - laneToken, 0.0), opacity, offset};
}

RelocationLane::RelocationLane(QWidget* parent) : View(parent), timer_(new QTimer(this)) {
    setFixedHeight(static_cast<int>(laneToken));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName({});
    timer_->setInterval(1000 / 30);
    connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    environmentChanged();
}

bool RelocationLane::reduceMotion() const {
    const auto values = environment();
    return values.sorvelReduceMotion || values.accessibilityReduceMotion;
}

void RelocationLane::environmentChanged() {
    if (reduceMotion())
        timer_->stop();
    else
        timer_->start();
    update();
}

void RelocationLane::paintEvent(QPaintEvent*) {
    const auto scheme = colorScheme();
    const double seconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch() % 86'400'000) / 1000.0;
    const auto at = geometry(seconds, width(), reduceMotion());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen dashes(SorvelPalette::lavenderLine.resolve(scheme), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashes.setDashPattern({3, 3});  // in pen widths: 6 on, 6 off
    dashes.setDashOffset(-at.dashOffset / 2);
    painter.setPen(dashes);
    painter.drawLine(QPointF(0, 13), QPointF(width(), 13));

    painter.setOpacity(at.tokenOpacity);
    const QRectF token(at.tokenX, 0, laneToken, laneToken);
    QColor shadow(0, 0, 0, static_cast<int>(0.18 * 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawRoundedRect(token.translated(0, 2).adjusted(1, 1, -1, -1), 7, 7);
    painter.setBrush(SorvelPalette::card.resolve(scheme));
    painter.setPen(QPen(SorvelPalette::softLine.resolve(scheme), 1));
    painter.drawRoundedRect(token.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SorvelPalette::coralFixed.resolve(scheme));
    painter.drawEllipse(token.center(), 8, 8);
}

RelocationMeter::RelocationMeter(double fraction, QWidget* parent) : View(parent), fraction_(fraction) {
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RelocationMeter::setFraction(double fraction) {
    fraction_ = fraction;
    update();
}

void RelocationMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SorvelPalette::track.resolve(colorScheme()));
    painter.drawRoundedRect(rect(), 2.5, 2.5);
    painter.setBrush(SorvelPalette::violet.resolve(colorScheme()));
    painter.drawRoundedRect(QRectF(0, 0, std::max(fraction_ * width(), 5.0), 5), 2.5, 2.5);
}

RelocationAmberNotice::RelocationAmberNotice(const QString& text, std::string icon, QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignTop, 10, parent) {
    auto* symbol = new SymbolView(std::move(icon), 13, SorvelPalette::amber);
    symbol->setContentsMargins(0, 1, 0, 0);
    text_ = new Text(
        text, {.size = 12, .weight = std::nullopt, .color = SorvelPalette::amber, .wraps = true, .lineSpacing = 2});
    add(symbol, Qt::AlignTop);
    add(text_, Qt::AlignTop);
    padding(Edges::symmetric(12, 10));
    background(SorvelPalette::amberTint, Shape::rounded(12));
    setAccessibleName(text);
    fillWidth(this);
}

void RelocationAmberNotice::setText(const QString& text) {
    text_->setText(text);
    setAccessibleName(text);
}

QString RelocationAmberNotice::text() const { return text_->text(); }

RelocationProblemDot::RelocationProblemDot(QWidget* parent) : View(parent) { setFixedSize(22, 22); }

void RelocationProblemDot::paintEvent(QPaintEvent*) {
    const auto scheme = colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SorvelPalette::amberTint.resolve(scheme));
    painter.drawEllipse(rect());
    painter.setPen(QPen(SorvelPalette::amber.withOpacity(0.35).resolve(scheme), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    QFont font = painter.font();
    font.setPointSizeF(10);
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(SorvelPalette::amber.resolve(scheme));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("!"));
}

}  // namespace sorvel
