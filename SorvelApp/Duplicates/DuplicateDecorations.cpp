/*
 * Draws the decorated widgets of the duplicates screens: card surfaces, chips, large choice
 * buttons, and the floating, rippling and done effects. Colours are resolved for the current
 * scheme while painting, and fonts and symbols follow the environment's text scale, so sizes are
 * measured with the same fonts that paint. The moving widgets keep their progress in an animation
 * or take it from the clock, and each frame only places or repaints. Motion starts when a widget
 * is shown and stops with hiding for the float and the ripples. Where reduced motion is set, they
 * show a still state instead.
 */
#include "SorvelApp/Duplicates/DuplicateDecorations.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtCore/QTimerEvent>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace sorvel {

namespace {

// Used for measuring and for painting, so a selected chip is as wide as its heavier title needs.
QFont chipFont(bool selected, double scale) {
    return sorvelFont(12, selected ? FontWeight::semibold : FontWeight::regular, std::nullopt, scale);
}

// textBounds() and paintEvent() both build on these, which keeps the text clear of the symbol's
// square.
constexpr double choicePadding = 18;
constexpr double choiceSquare = 40;
constexpr double choiceGap = 14;

QFont choiceTitleFont(double scale) { return sorvelFont(14, FontWeight::semibold, std::nullopt, scale); }
QFont choiceDetailFont(double scale) { return sorvelFont(12, std::nullopt, std::nullopt, scale); }

}  // namespace

void DuplicateCardSurface::paint(QPainter& painter, const QRectF& bounds, double radius, ColorScheme scheme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath shape;
    // The shape stops one point short of the bottom, which leaves room for its copy in the line
    // colour. That copy is drawn first, and the card then covers all of it but the lower edge.
    shape.addRoundedRect(bounds.adjusted(0, 0, 0, -1), radius, radius);
    // The hard line under the bottom edge: the same shape one point lower, in the hairline colour.
    painter.setBrush(SorvelPalette::line.resolve(scheme));
    painter.drawPath(shape.translated(0, 1));
    painter.setBrush(SorvelPalette::card.resolve(scheme));
    painter.drawPath(shape);
    painter.restore();
}

DuplicateCard::DuplicateCard(Axis axis, Qt::Alignment alignment, double spacing, double radius, QWidget* parent)
    : Box(axis, alignment, spacing, parent), radius_(radius) {}

void DuplicateCard::paintEvent(QPaintEvent* event) {
    {
        // The braces end this painter before the base class paints, because a widget may have only
        // one active painter at a time.
        QPainter painter(this);
        DuplicateCardSurface::paint(painter, QRectF(rect()), radius_, colorScheme());
    }
    Box::paintEvent(event);
}

DuplicateChip::DuplicateChip(const QString& title, bool plain, QWidget* parent)
    : PressableButton(parent), plain_(plain) {
    setText(title);
    setHitShape(Shape::capsule());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    // Assistive technologies read the chosen chip as checked.
    setCheckable(true);
}

void DuplicateChip::setSelected(bool selected) {
    // Returning early spares a new layout and a repaint when nothing changes.
    if (selected_ == selected) return;
    selected_ = selected;
    setChecked(selected);
    // The selected title is set in a heavier weight, which is wider.
    updateGeometry();
    update();
}

QSize DuplicateChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont(selected_, environment().sorvelTextScale));
    // Rounded up so that the title is not cut: 60.2 + 24 gives 85. The padding comes to 12 at each
    // side and 6 above and below.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 24)), int(std::ceil(metrics.height() + 12)));
}

void DuplicateChip::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = environment().colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Being pressed is tested first; a chip that is neither pressed nor enabled is drawn at 0.55.
    painter.setOpacity(isDown() ? 0.8 : isEnabled() ? 1.0 : 0.55);
    // Half a point inwards, so that the one-point outline lies within the widget and is not cut
    // off at its edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = bounds.height() / 2;
    if (selected_) {
        painter.setBrush(SorvelPalette::violetFill.resolve(scheme));
        painter.setPen(plain_ ? QPen(Qt::NoPen) : QPen(SorvelPalette::violetFill.resolve(scheme), 1));
        painter.drawRoundedRect(bounds, radius, radius);
    } else if (!plain_) {
        painter.setBrush(SorvelPalette::card.resolve(scheme));
        painter.setPen(QPen(SorvelPalette::line.resolve(scheme), 1));
        painter.drawRoundedRect(bounds, radius, radius);
    }
    painter.setPen((selected_ ? SorvelPalette::raised : SorvelPalette::ink).resolve(scheme));
    painter.setFont(chipFont(selected_, environment().sorvelTextScale));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

DuplicateChoiceButton::DuplicateChoiceButton(bool recommended, const QString& symbol, DynamicColor squareFill,
                                             const QString& title, const QString& detail, QWidget* parent)
    : PressableButton(parent), recommended_(recommended), symbol_(symbol), squareFill_(squareFill), detail_(detail) {
    setText(title);
    setPressAnimation(Animation::easeOut(0.14));
    setHitShape(Shape::rounded(16));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(title);
}

// Gives the area right of the square. A card 280 wide leaves 280 - 72 - 18 = 190 for the text. The
// width never falls below 40, so that wrapping still has something to work with in a very narrow
// card.
QRectF DuplicateChoiceButton::textBounds(const QRectF& card) const {
    const double left = choicePadding + choiceSquare + choiceGap;
    return QRectF(card.left() + left, card.top() + choicePadding, std::max(card.width() - left - choicePadding, 40.0),
                  card.height() - 2 * choicePadding);
}

int DuplicateChoiceButton::heightForWidth(int width) const {
    const double scale = environment().sorvelTextScale;
    // The height of 1000 is just ample room; the width alone decides how the text wraps.
    const QRectF text = textBounds(QRectF(0, 0, width, 1000));
    const QFontMetricsF detail(choiceDetailFont(scale));
    const double textHeight = titleHeight(text.width()) + 3 +
                              detail.boundingRect(QRectF(0, 0, text.width(), 1000), Qt::TextWordWrap, detail_).height();
    // The card is drawn 3 points below the top and 10 above the bottom, where its lift and shadow go.
    return int(std::ceil(std::max(textHeight, choiceSquare) + 2 * choicePadding + 13));
}

// Shared by heightForWidth() and paintEvent(), so the detail starts below the title even when the
// title wraps onto several lines.
double DuplicateChoiceButton::titleHeight(double width) const {
    const QFontMetricsF title(choiceTitleFont(environment().sorvelTextScale));
    return title.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap, text()).height();
}

QSize DuplicateChoiceButton::sizeHint() const { return QSize(280, heightForWidth(280)); }
QSize DuplicateChoiceButton::minimumSizeHint() const { return QSize(180, heightForWidth(180)); }

void DuplicateChoiceButton::resizeEvent(QResizeEvent* event) {
    PressableButton::resizeEvent(event);
    // A row of buttons does not ask for the height of a width: the detail's lines set the least height here.
    const int needed = heightForWidth(width());
    // The least height goes down as well as up, since a wider button needs fewer lines.
    if (minimumHeight() != needed) setMinimumHeight(needed);
}

bool DuplicateChoiceButton::lifted() const { return isHovered() && isEnabled() && !environment().sorvelReduceMotion; }

void DuplicateChoiceButton::paintEvent(QPaintEvent*) {
    const EnvironmentValues env = environment();
    const ColorScheme scheme = env.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.55);
    // Leaves the space that heightForWidth() adds: 3 above for the lift and 10 below for the
    // shadow.
    QRectF card = QRectF(rect()).adjusted(1, 3, -1, -10);
    if (lifted()) {
        // The card moves and the widget does not, so the area under the pointer stays the same. In
        // a widget 100 high the card's bottom goes from 90 to 88, and the shadow reaches 88 + 6 +
        // 2 = 96, still inside.
        card.translate(0, -2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Rgb{0x302E45}.color(0.10));
        painter.drawRoundedRect(card.translated(0, 6).adjusted(2, 2, -2, 2), 16, 16);
    }
    if (isDown() && isEnabled() && !env.sorvelReduceMotion) {
        // Moving the centre to the origin and back makes the card shrink about its middle; scaling
        // alone would pull it towards the top left corner. The transform stays in force, so symbol
        // and text shrink along with the card.
        painter.translate(card.center());
        painter.scale(0.985, 0.985);
        painter.translate(-card.center());
    }
    painter.setBrush(SorvelPalette::card.resolve(scheme));
    const bool hoverLine = isHovered() && isEnabled();
    const double lineWidth = recommended_ ? 2 : 1;
    // A recommended button keeps its violet line under the pointer; the hover colour is for the
    // others.
    const DynamicColor line = recommended_ ? SorvelPalette::violet
                              : hoverLine  ? SorvelPalette::lavenderLine
                                           : SorvelPalette::line;
    painter.setPen(QPen(line.resolve(scheme), lineWidth));
    // A pen is centred on its path, so the path goes in by half the line width to keep the border
    // within the card.
    painter.drawRoundedRect(card.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2), 16, 16);

    const QRectF square(card.left() + choicePadding, card.top() + choicePadding, choiceSquare, choiceSquare);
    painter.setPen(Qt::NoPen);
    painter.setBrush(squareFill_.resolve(scheme));
    painter.drawRoundedRect(square, 12, 12);
    const double side = SorvelSymbols::side(17, env.sorvelTextScale);
    // Rendered for the screen's pixel ratio and then drawn at its size in points, which keeps it
    // sharp on dense screens.
    const QImage symbol = SorvelSymbols::render(symbol_.toStdString(), side, SorvelPalette::violet.resolve(scheme),
                                                devicePixelRatioF(), FontWeight::semibold);
    painter.drawImage(QRectF(square.center().x() - side / 2, square.center().y() - side / 2, side, side), symbol);

    // Taken from the card after the lift, so the text rises with it.
    const QRectF text = textBounds(card);
    const double title = titleHeight(text.width());
    painter.setFont(choiceTitleFont(env.sorvelTextScale));
    painter.setPen(SorvelPalette::ink.resolve(scheme));
    painter.drawText(QRectF(text.left(), text.top(), text.width(), title),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, this->text());
    painter.setFont(choiceDetailFont(env.sorvelTextScale));
    painter.setPen(SorvelPalette::inkMuted.resolve(scheme));
    painter.drawText(QRectF(text.left(), text.top() + title + 3, text.width(), text.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, detail_);
}

DuplicateFloat::DuplicateFloat(QWidget* content, QWidget* parent)
    : View(parent), content_(content), motion_(new QVariantAnimation(this)) {
    // The content becomes a child, so it is placed in this widget's coordinates and deleted along
    // with it.
    content_->setParent(this);
    motion_->setStartValue(0.0);
    motion_->setEndValue(7.0);
    motion_->setDuration(1600);
    motion_->setEasingCurve(QEasingCurve::InOutSine);
    // Up in 1.6 seconds, down in 1.6 seconds, and again.
    connect(motion_, &QVariantAnimation::finished, this, [this] {
        // The direction is turned before the restart. Started forwards again, the content would
        // jump from 7 back to 0 instead of sinking.
        motion_->setDirection(motion_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                  : QAbstractAnimation::Forward);
        motion_->start();
    });
    connect(motion_, &QVariantAnimation::valueChanged, this, [this] { place(); });
}

double DuplicateFloat::offset() const {
    // Zero whenever the motion does not run, so place() then puts the content at rest whatever
    // value the animation last had.
    if (environment().sorvelReduceMotion || motion_->state() != QAbstractAnimation::Running) return 0;
    return motion_->currentValue().toDouble();
}

// Moves the content up without changing its size, in whole points: an offset of 3.6 becomes 4.
void DuplicateFloat::place() { content_->setGeometry(rect().translated(0, -int(std::lround(offset())))); }

void DuplicateFloat::showEvent(QShowEvent* event) {
    View::showEvent(event);
    // Already running motion is left alone.
    if (!environment().sorvelReduceMotion && motion_->state() != QAbstractAnimation::Running) motion_->start();
    place();
}

void DuplicateFloat::hideEvent(QHideEvent* event) {
    // Keeps the animation from running on while nobody can see it.
    motion_->stop();
    View::hideEvent(event);
}

void DuplicateFloat::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    place();
}

void DuplicateFloat::environmentChanged() {
    View::environmentChanged();
    // Stopped before place(), so that offset() is 0 and the content returns to its resting
    // position at once.
    if (environment().sorvelReduceMotion) motion_->stop();
    place();
}

// Clicks go through to whatever lies beneath the rings.
DuplicateRipples::DuplicateRipples(QWidget* parent) : View(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void DuplicateRipples::setActive(bool active) {
    active_ = active;
    schedule();
    update();
}

bool DuplicateRipples::isMoving() const { return active_ && !environment().sorvelReduceMotion; }

// Gives scale and opacity of one ring, 0.8 seconds apart in a cycle of 2.4. At second 0 ring 2
// starts at scale 0.55 and opacity 0.5. Ring 1 is a third through: eased is 1 - 0.667 squared,
// about 0.556, which gives scale 0.97 and opacity 0.22. The easing makes a ring grow fast at first
// and fade out fully as it reaches 1.3.
std::pair<double, double> DuplicateRipples::ring(int index, double seconds) {
    const double progress = std::fmod(seconds + (2 - index) * 0.8, 2.4) / 2.4;
    const double eased = 1 - (1 - progress) * (1 - progress);
    return {0.55 + 0.75 * eased, 0.5 * (1 - eased)};
}

// Brings the timer in line with the present state, so it can be called after any change. A running
// timer is not started again, which would put off its next frame.
void DuplicateRipples::schedule() {
    if (isMoving() && isVisible()) {
        if (!frames_.isActive()) frames_.start(16, this);
    } else {
        frames_.stop();
    }
}

void DuplicateRipples::timerEvent(QTimerEvent* event) {
    // The timer does no more than ask for a repaint; paintEvent() works out the positions itself.
    if (event->timerId() == frames_.timerId()) update();
}

void DuplicateRipples::showEvent(QShowEvent* event) {
    View::showEvent(event);
    schedule();
}

void DuplicateRipples::hideEvent(QHideEvent* event) {
    // Stopped directly and not through schedule(): a minimised window sends hide events while
    // isVisible() stays true, and schedule() would let the timer run on.
    frames_.stop();
    View::hideEvent(event);
}

void DuplicateRipples::environmentChanged() {
    View::environmentChanged();
    schedule();
    update();
}

void DuplicateRipples::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QColor violet = SorvelPalette::violet.resolve(colorScheme());
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Without motion a single faint ring marks the place.
    if (!isMoving()) {
        QColor still = violet;
        still.setAlphaF(0.18);
        painter.setPen(QPen(still, 2));
        painter.drawEllipse(bounds);
        return;
    }
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // The phase comes from the clock and not from a frame count, so late or dropped frames do not
    // slow the rings and a restart needs no reset.
    const double seconds = double(reference.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
    for (int index = 0; index < 3; ++index) {
        const auto [scale, opacity] = ring(index, seconds);
        QColor color = violet;
        color.setAlphaF(opacity);
        // The painter's scale also applies to the pen, so the width is divided by it: at 0.55 the
        // pen is 3.64 wide and comes out as 2.
        painter.setPen(QPen(color, 2 / scale));
        painter.save();
        painter.translate(bounds.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
        painter.drawEllipse(bounds);
        painter.restore();
    }
}

DuplicateDoneMark::DuplicateDoneMark(QWidget* parent) : View(parent), spring_(new QVariantAnimation(this)) {
    setFixedSize(44, 44);
    spring_->setStartValue(0.0);
    spring_->setEndValue(1.0);
    spring_->setDuration(500);
    // This curve runs a little past 1 before it settles, which gives the mark its spring.
    spring_->setEasingCurve(QEasingCurve::OutBack);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

void DuplicateDoneMark::showEvent(QShowEvent* event) {
    View::showEvent(event);
    // Full size straight away, with no animation.
    if (environment().sorvelReduceMotion) {
        shown_ = 1;
        return;
    }
    // Reset before the start, so that a mark shown again does not flash at full size first.
    shown_ = 0;
    spring_->start();
}

void DuplicateDoneMark::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Grows from 0.4 to 1. The overshoot shows in the size, where 1.1 gives 1.06, while the
    // opacity is clamped because it has to stay between 0 and 1.
    const double scale = 0.4 + 0.6 * shown_;
    painter.setOpacity(std::clamp(shown_, 0.0, 1.0));
    const QRectF bounds(rect());
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(SorvelPalette::greenTint.resolve(scheme));
    painter.drawEllipse(bounds);
    // Drawn under the same transform as the disc, so the two grow together.
    const double side = SorvelSymbols::side(19, environment().sorvelTextScale);
    painter.drawImage(QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side),
                      SorvelSymbols::render("checkmark", side, SorvelPalette::green.resolve(scheme),
                                            devicePixelRatioF(), FontWeight::bold));
}

}  // namespace sorvel
