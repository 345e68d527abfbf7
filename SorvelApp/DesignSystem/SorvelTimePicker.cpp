/*
 * Keeps the time as an hour from 0 to 23 and a minute, and applies the locale's clock only when
 * text is made. Painting and hit testing both lay the text out afresh through pieces(), so a click
 * is matched against what is drawn. Arrow keys, the stepper, digits and period letters end in
 * choose(), which stores the time, repaints and emits timeChosen, while setTime() stores without
 * emitting. The selected part and the digits typed so far decide what the next key acts on.
 */
#include "SorvelApp/DesignSystem/SorvelTimePicker.h"
#include "SorvelApp/DesignSystem/SorvelFieldText.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPicker.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace sorvel {

namespace {

constexpr double textInset = 6;
constexpr double stepperWidth = 16;

// In C++ the result of % takes the sign of the left operand, so count is added before the second
// %: wrapped(-1, 24) goes from -1 to 23, and wrapped(24, 24) gives 0.
int wrapped(int value, int count) { return ((value % count) + count) % count; }

}  // namespace

// Reads the pattern by the places of its letters. In "h:mm AP" the last h is at 0 and the first m
// at 2, so the separator is the ":" between them, and the A at 5 means a twelve-hour clock with
// the period last. Whatever the pattern does not give keeps the struct's default.
TimeFieldFormat TimeFieldFormat::of(const QLocale& locale) {
    const QString pattern = locale.timeFormat(QLocale::ShortFormat);
    TimeFieldFormat format;
    const auto hourAt = std::max(pattern.lastIndexOf(QLatin1Char('h')), pattern.lastIndexOf(QLatin1Char('H')));
    const auto minuteAt = pattern.indexOf(QLatin1Char('m'));
    const auto periodAt = pattern.indexOf(QLatin1Char('a'), 0, Qt::CaseInsensitive);
    format.twelveHour = periodAt >= 0;
    format.padHour = pattern.contains(QStringLiteral("hh"), Qt::CaseInsensitive);
    if (hourAt >= 0 && minuteAt > hourAt + 1) format.separator = pattern.mid(hourAt + 1, minuteAt - hourAt - 1);
    format.periodFirst = format.twelveHour && hourAt >= 0 && periodAt < hourAt;
    if (!locale.amText().isEmpty()) format.am = locale.amText();
    if (!locale.pmText().isEmpty()) format.pm = locale.pmText();
    return format;
}

QString TimeFieldFormat::hourText(int hour) const {
    // On a twelve-hour clock 0 and 12 both show as 12, and 13 shows as 1.
    const int shown = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
    return QStringLiteral("%1").arg(shown, padHour ? 2 : 1, 10, QLatin1Char('0'));
}

QString TimeFieldFormat::minuteText(int minute) const {
    return QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0'));
}

QString TimeFieldFormat::periodText(int hour) const { return hour < 12 ? am : pm; }

QString TimeFieldFormat::text(int hour, int minute) const {
    const QString time = hourText(hour) + separator + minuteText(minute);
    if (!twelveHour) return time;
    return periodFirst ? periodText(hour) + QLatin1Char(' ') + time : time + QLatin1Char(' ') + periodText(hour);
}

// The format is worked out once from the locale given here, so a later change of the system locale
// does not alter an existing field.
SorvelTimePicker::SorvelTimePicker(const QLocale& locale, QWidget* parent)
    : QWidget(parent), format_(TimeFieldFormat::of(locale)) {
    SorvelFieldText::follow(this, 12);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::SpinBox);
}

void SorvelTimePicker::setTime(int hour, int minute) {
    // Out-of-range input is pulled to the nearest end: hour 25 and minute -3 become 23 and 0.
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);
    if (hour == hour_ && minute == minute_) return;
    hour_ = hour;
    minute_ = minute;
    update();
}

std::vector<SorvelTimePicker::Part> SorvelTimePicker::parts() const {
    if (!format_.twelveHour) return {Part::hour, Part::minute};
    if (format_.periodFirst) return {Part::period, Part::hour, Part::minute};
    return {Part::hour, Part::minute, Part::period};
}

// Lists the texts in the order TimeFieldFormat::text() writes them, then walks x from the left
// inset by each text's advance. Separators carry no part, which keeps them from being selected or
// highlighted.
std::vector<SorvelTimePicker::Piece> SorvelTimePicker::pieces() const {
    std::vector<Piece> list;
    const auto period = [&] { list.push_back({Part::period, format_.periodText(hour_), {}}); };
    if (format_.twelveHour && format_.periodFirst) {
        period();
        list.push_back({std::nullopt, QStringLiteral(" "), {}});
    }
    list.push_back({Part::hour, format_.hourText(hour_), {}});
    list.push_back({std::nullopt, format_.separator, {}});
    list.push_back({Part::minute, format_.minuteText(minute_), {}});
    if (format_.twelveHour && !format_.periodFirst) {
        list.push_back({std::nullopt, QStringLiteral(" "), {}});
        period();
    }
    const QFontMetricsF metrics(font());
    double x = textInset;
    for (Piece& piece : list) {
        const double width = metrics.horizontalAdvance(piece.text);
        piece.bounds = QRectF(x, 0, width, height());
        x += width;
    }
    return list;
}

QRectF SorvelTimePicker::stepperBounds() const {
    return {width() - stepperWidth - 2, 0, stepperWidth, static_cast<double>(height())};
}

QSize SorvelTimePicker::sizeHint() const {
    // Wide enough for the widest time of this clock, so the field keeps its width while stepping.
    const QFontMetrics metrics(font());
    // Both samples show two digits for the hour: 22:58 reads 10:58 plus the period, and 20:58
    // reads as itself.
    const QString widest = format_.text(format_.twelveHour ? 22 : 20, 58);
    const QSize box = pickerSize({metrics.horizontalAdvance(widest), metrics.height()});
    return {metrics.horizontalAdvance(widest) + static_cast<int>(2 * textInset + stepperWidth) + 4, box.height()};
}

void SorvelTimePicker::select(Part part) {
    // Half-typed digits belong to the part they were typed into. Selecting the same part again
    // keeps them.
    if (part_ != part) typed_.reset();
    part_ = part;
    update();
}

// Stops at either end instead of wrapping, so moving right from the last part stays there.
void SorvelTimePicker::moveSelection(int by) {
    const auto order = parts();
    const auto at = std::find(order.begin(), order.end(), part_) - order.begin();
    const auto next = std::clamp<qsizetype>(at + by, 0, static_cast<qsizetype>(order.size()) - 1);
    select(order[static_cast<size_t>(next)]);
}

// Callers pass values already in range, as nothing is clamped here. An unchanged time emits
// nothing.
void SorvelTimePicker::choose(int hour, int minute) {
    if (hour == hour_ && minute == minute_) return;
    hour_ = hour;
    minute_ = minute;
    update();
    emit timeChosen(hour_, minute_);
}

// Each part wraps on its own: a minute going from 59 to 0 leaves the hour alone. The period
// ignores the direction, since 12 hours either way lead to the same hour, 9 to 21 and 21 to 9.
void SorvelTimePicker::step(int by) {
    typed_.reset();
    switch (part_) {
    case Part::hour: choose(wrapped(hour_ + by, 24), minute_); break;
    case Part::minute: choose(hour_, wrapped(minute_ + by, 60)); break;
    case Part::period: choose(wrapped(hour_ + 12, 24), minute_); break;
    }
}

// Each digit takes effect at once and may be refined by the next. On a 24-hour clock a 2 sets hour
// 2 and waits, since 20 is still allowed; a 3 after it makes 23 and moves on to the minute. A
// first digit of 3 moves on directly, because 30 is too high.
void SorvelTimePicker::type(int digit) {
    if (part_ == Part::period) return;
    const bool hourPart = part_ == Part::hour;
    const int lowest = hourPart && format_.twelveHour ? 1 : 0;
    const int highest = hourPart ? (format_.twelveHour ? 12 : 23) : 59;
    int value = typed_ ? *typed_ * 10 + digit : digit;
    // A number grown too large starts again from the last digit: 2 then 5 on a 24-hour clock gives
    // hour 5.
    if (value > highest) value = digit;
    // Another digit could still make a valid number: wait for it, showing what is typed so far.
    const bool complete = value * 10 > highest;
    typed_ = complete ? std::nullopt : std::optional(value);
    // On a twelve-hour clock a lone 0 is remembered but leaves the time as it is, so 0 then 9
    // still gives 9.
    if (value >= lowest) {
        if (!hourPart) {
            choose(hour_, value);
        } else if (format_.twelveHour) {
            // The half of the day is kept: typing 12 gives hour 0 in the morning and 12 in the
            // afternoon.
            choose(value % 12 + (hour_ >= 12 ? 12 : 0), minute_);
        } else {
            choose(value, minute_);
        }
    }
    if (complete) moveSelection(1);
}

bool SorvelTimePicker::event(QEvent* event) {
    // paintEvent reads the hover state through underMouse(), so entering and leaving need a
    // repaint.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
    return QWidget::event(event);
}

void SorvelTimePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::of(this).colorScheme;
    paintPickerBox(
        painter, rect(),
        PickerLook{.scheme = scheme, .enabled = isEnabled(), .hovered = underMouse(), .focused = hasFocus()});
    const QColor ink = (isEnabled() ? SorvelPalette::ink : SorvelPalette::inkMuted).resolve(scheme);
    painter.setFont(font());
    for (const Piece& piece : pieces()) {
        if (hasFocus() && piece.part == part_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(SorvelPalette::violetTint.resolve(scheme));
            painter.drawRoundedRect(piece.bounds.adjusted(-1.5, 4, 1.5, -4), 3, 3);
        }
        painter.setPen(hasFocus() && piece.part == part_ ? SorvelPalette::violet.resolve(scheme) : ink);
        painter.drawText(piece.bounds, Qt::AlignCenter, piece.text);
    }

    // Two small chevrons, up over down.
    const QRectF stepper = stepperBounds();
    const QPointF centre = stepper.center();
    QPainterPath arrows;
    arrows.moveTo(centre + QPointF(-3, -2.5));
    arrows.lineTo(centre + QPointF(0, -5.5));
    arrows.lineTo(centre + QPointF(3, -2.5));
    arrows.moveTo(centre + QPointF(-3, 2.5));
    arrows.lineTo(centre + QPointF(0, 5.5));
    arrows.lineTo(centre + QPointF(3, 2.5));
    // The highlight above may have left its brush on the painter, which would fill the chevrons.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(SorvelPalette::inkMuted.resolve(scheme), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arrows);
}

void SorvelTimePicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF at = event->position();
    if (stepperBounds().contains(at)) {
        step(at.y() < height() / 2.0 ? 1 : -1);
        return;
    }
    // Outside the stepper a click selects the part whose centre is closest, so one on a separator
    // or on empty space still picks something.
    std::optional<Part> nearest;
    double distance = 0;
    for (const Piece& piece : pieces()) {
        if (!piece.part) continue;
        const double away = std::abs(piece.bounds.center().x() - at.x());
        if (!nearest || away < distance) {
            nearest = piece.part;
            distance = away;
        }
    }
    if (nearest) select(*nearest);
}

void SorvelTimePicker::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    switch (event->key()) {
    case Qt::Key_Up: step(1); return;
    case Qt::Key_Down: step(-1); return;
    case Qt::Key_Left: moveSelection(-1); return;
    case Qt::Key_Right: moveSelection(1); return;
    default: break;
    }
    if (text.size() == 1 && text[0].isDigit()) {
        type(text[0].digitValue());
        return;
    }
    if (format_.twelveHour && text.size() == 1) {
        const QChar letter = text[0].toLower();
        const bool am = format_.am.startsWith(letter, Qt::CaseInsensitive);
        const bool pm = format_.pm.startsWith(letter, Qt::CaseInsensitive);
        // A letter counts only if it starts exactly one of the two period texts. If both begin
        // alike, or neither matches, the key goes on to QWidget.
        if (am != pm) {
            select(Part::period);
            // Keeps the clock reading and swaps the half: with p, hour 9 becomes 21 and 21 stays
            // 21.
            choose(hour_ % 12 + (pm ? 12 : 0), minute_);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SorvelTimePicker::focusOutEvent(QFocusEvent* event) {
    // A digit typed after coming back starts a new number instead of extending the old one. The
    // time itself was already set.
    typed_.reset();
    QWidget::focusOutEvent(event);
}

}  // namespace sorvel
