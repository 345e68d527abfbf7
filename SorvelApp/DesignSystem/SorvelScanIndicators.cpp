#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QGuiApplication>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sorvel {

namespace {

bool applicationInFront() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

void quiet(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setHidden(widget);
}

}  // namespace

bool ScanIndicators::animating(bool active, bool reduceMotion, bool applicationActive) {
    return active && !reduceMotion && applicationActive;
}

// The focused light

std::optional<SorvelFocusedLight::Band> SorvelFocusedLight::band(double seconds, double width) {
    const double t = std::fmod(seconds, cycle);
    if (t >= sweep || t < 0) return std::nullopt;
    const double c = std::min(t / sweep, 1.0);
    const double eased = 0.5 - 0.5 * std::cos(std::numbers::pi * c);
    return Band{(width + bandWidth) * eased - bandWidth, std::min(std::min(5 * c, 1.0), 5 * (1 - c))};
}

std::vector<double> SorvelFocusedLight::gridLines(double length) {
    std::vector<double> lines;
    for (double at = 0; at < length; at += gridStep) lines.push_back(at);
    if (length > 0 && std::fmod(length, gridStep) == 0) lines.push_back(length);
    return lines;
}

SorvelFocusedLight::SorvelFocusedLight(bool active, QWidget* parent)
    : View(parent), active_(active), timer_(new QTimer(this)) {
    quiet(this);
    timer_->setInterval(1000 / 30);
    connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { follow(); });
    follow();
}

void SorvelFocusedLight::setActive(bool active) {
    active_ = active;
    follow();
}

bool SorvelFocusedLight::isAnimating() const {
    return ScanIndicators::animating(active_, environment().sorvelReduceMotion, applicationInFront());
}

void SorvelFocusedLight::environmentChanged() {
    follow();
    View::environmentChanged();
}

void SorvelFocusedLight::showEvent(QShowEvent* event) {
    View::showEvent(event);
    follow();
}

void SorvelFocusedLight::hideEvent(QHideEvent* event) {
    View::hideEvent(event);
    follow();
}

void SorvelFocusedLight::follow() {
    // A light kept hidden (the card of a scan that ended, waiting for the next) draws nothing.
    const bool moving = isAnimating() && isVisible();
    if (moving != timer_->isActive()) moving ? timer_->start() : timer_->stop();
    update();
}

namespace {
constexpr double lightCorner = 20;
}  // namespace

const QPixmap& SorvelFocusedLight::backdrop(ColorScheme scheme) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (backdrop_.size() == pixels && backdrop_.devicePixelRatio() == ratio && backdropScheme_ == scheme)
        return backdrop_;
    backdrop_ = QPixmap(pixels);
    backdrop_.setDevicePixelRatio(ratio);
    backdrop_.fill(Qt::transparent);
    backdropScheme_ = scheme;
    QPainter painter(&backdrop_);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath clip;
    clip.addRoundedRect(bounds, lightCorner, lightCorner);
    painter.setClipPath(clip);
    painter.fillRect(bounds, SorvelPalette::fill.resolve(scheme));
    QColor grid = SorvelPalette::violet.resolve(scheme);
    grid.setAlphaF(0.06f);
    painter.setPen(QPen(grid, 1));
    for (double x : gridLines(bounds.width())) painter.drawLine(QPointF(x, 0), QPointF(x, bounds.height()));
    for (double y : gridLines(bounds.height())) painter.drawLine(QPointF(0, y), QPointF(bounds.width(), y));
    return backdrop_;
}

void SorvelFocusedLight::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = environment().colorScheme;
    QPainter painter(this);
    painter.drawPixmap(0, 0, backdrop(scheme));
    if (!isAnimating()) return;
    const double seconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const QRectF bounds(rect());
    const auto shown = band(seconds, bounds.width());
    if (!shown) return;
    painter.setRenderHint(QPainter::Antialiasing);
    // Only a band that reaches a rounded corner needs the card's outline as its clip.
    if (shown->x < lightCorner || shown->x + bandWidth > bounds.width() - lightCorner) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, lightCorner, lightCorner);
        painter.setClipPath(clip);
    }
    QColor violet = SorvelPalette::violet.resolve(scheme);
    QLinearGradient gradient(QPointF(shown->x, 0), QPointF(shown->x + bandWidth, 0));
    QColor clear = violet;
    clear.setAlphaF(0);
    violet.setAlphaF(static_cast<float>(0.2 * shown->fade));
    gradient.setColorAt(0, clear);
    gradient.setColorAt(1, violet);
    painter.fillRect(QRectF(shown->x, 0, bandWidth, bounds.height()), gradient);
    violet.setAlphaF(static_cast<float>(0.4 * shown->fade));
    painter.fillRect(QRectF(shown->x + bandWidth - 1, 0, 1, bounds.height()), violet);
}

// The sweep bar

double SorvelSweepBar::segmentWidth(double width) { return std::max(24.0, 0.38 * width); }

SorvelSweepBar::SorvelSweepBar(bool active, QWidget* parent) : View(parent), active_(active) {
    quiet(this);
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { follow(); });
}

void SorvelSweepBar::setActive(bool active) {
    active_ = active;
    follow();
}

bool SorvelSweepBar::isAnimating() const {
    return ScanIndicators::animating(active_, environment().sorvelReduceMotion, applicationInFront());
}

void SorvelSweepBar::environmentChanged() {
    follow();
    View::environmentChanged();
}

void SorvelSweepBar::showEvent(QShowEvent* event) {
    View::showEvent(event);
    follow();
}

void SorvelSweepBar::hideEvent(QHideEvent* event) {
    if (crossing_) crossing_->stop();  // a bar that comes back starts from its still state
    View::hideEvent(event);
}

void SorvelSweepBar::follow() {
    const bool moving = isAnimating() && isVisible();
    if (moving && !crossing_) {
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(1400);
        animation->setLoopCount(-1);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            position_ = value.toDouble();
            update();
        });
        crossing_ = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        // In step with the wall clock: a bar built again in its place carries on where the last one was.
        animation->setCurrentTime(static_cast<int>(QDateTime::currentMSecsSinceEpoch() % 1400));
    } else if (!moving && crossing_) {
        crossing_->stop();
    }
    update();
}

void SorvelSweepBar::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = environment().colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    painter.setBrush(SorvelPalette::line.resolve(scheme));
    painter.drawRoundedRect(track, radius, radius);
    QColor violet = SorvelPalette::violet.resolve(scheme);
    if (!crossing_) {
        violet.setAlphaF(0.35f);
        painter.setBrush(violet);
        painter.drawRoundedRect(track, radius, radius);
        return;
    }
    const double segment = segmentWidth(track.width());
    const double x = -segment + (track.width() + segment) * position_;
    QLinearGradient gradient(QPointF(x, 0), QPointF(x + segment, 0));
    QColor clear = violet;
    clear.setAlphaF(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.5, violet);
    gradient.setColorAt(1, clear);
    painter.setBrush(gradient);
    // Inside the track's round ends: where two capsules of one height overlap is the capsule over the overlap. (A
    // clipping effect on the bar would settle the whole window's geometry on every frame of the sweep.)
    const double left = std::max(x, 0.0);
    const double right = std::min(x + segment, track.width());
    if (right > left) painter.drawRoundedRect(QRectF(left, 0, right - left, track.height()), radius, radius);
}

// The activity dot

SorvelActivityDot::SorvelActivityDot(bool active, QWidget* parent) : View(parent), active_(active) {
    quiet(this);
    setFixedSize(7, 7);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { follow(); });
}

void SorvelActivityDot::setActive(bool active) {
    active_ = active;
    follow();
}

bool SorvelActivityDot::isAnimating() const {
    return ScanIndicators::animating(active_, environment().sorvelReduceMotion, applicationInFront());
}

void SorvelActivityDot::environmentChanged() {
    follow();
    View::environmentChanged();
}

void SorvelActivityDot::showEvent(QShowEvent* event) {
    View::showEvent(event);
    follow();
}

void SorvelActivityDot::hideEvent(QHideEvent* event) {
    if (breathing_) breathing_->stop();
    opacity_ = 1;
    View::hideEvent(event);
}

void SorvelActivityDot::follow() {
    const bool moving = isAnimating() && isVisible();
    if (moving && !breathing_) {
        auto* animation = new QVariantAnimation(this);
        // Out to 0.4 and back in 1.6 seconds: 0.8 each way, eased.
        animation->setDuration(1600);
        animation->setKeyValueAt(0, 1.0);
        animation->setKeyValueAt(0.5, 0.4);
        animation->setKeyValueAt(1, 1.0);
        animation->setEasingCurve(QEasingCurve::InOutSine);
        animation->setLoopCount(-1);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            opacity_ = value.toDouble();
            update();
        });
        breathing_ = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        animation->setCurrentTime(static_cast<int>(QDateTime::currentMSecsSinceEpoch() % 1600));
    } else if (!moving && breathing_) {
        breathing_->stop();
    }
    if (!moving) opacity_ = 1;  // a still dot is steady and fully opaque
    update();
}

void SorvelActivityDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SorvelPalette::violet.resolve(environment().colorScheme));
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace sorvel
