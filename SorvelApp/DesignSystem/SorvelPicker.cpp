#include "SorvelApp/DesignSystem/SorvelPicker.h"

#include "SorvelApp/DesignSystem/SorvelControlStyle.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtGui/QPainter>
#include <QtCore/QAbstractItemModel>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QScrollBar>

namespace sorvel {

namespace {

constexpr double leading = 8;
constexpr double trailing = 22;
constexpr double radius = 6;
constexpr int minimumHeight = 26;

}  // namespace

void paintPickerBox(QPainter& painter, const QRectF& bounds, const PickerLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lifted = look.enabled && (look.hovered || look.focused);
    painter.setPen(QPen((lifted ? SorvelPalette::lavenderLine : SorvelPalette::line).resolve(look.scheme), 1));
    painter.setBrush(SorvelPalette::card.resolve(look.scheme));
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void paintPicker(QPainter& painter, const QRectF& bounds, const QString& text, const QFont& font,
                 const PickerLook& look) {
    const ColorScheme scheme = look.scheme;
    painter.save();
    paintPickerBox(painter, bounds, look);

    const QColor ink = (look.enabled ? SorvelPalette::ink : SorvelPalette::inkMuted).resolve(scheme);
    painter.setFont(font);
    painter.setPen(ink);
    const QRectF label = bounds.adjusted(leading, 0, -trailing, 0);
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, static_cast<int>(label.width())));

    // A small chevron pointing down, centred in the trailing space.
    const QPointF centre(bounds.right() - trailing / 2, bounds.center().y());
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-3.5, -1.75));
    chevron.lineTo(centre + QPointF(0, 1.75));
    chevron.lineTo(centre + QPointF(3.5, -1.75));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(SorvelPalette::inkMuted.resolve(scheme), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    painter.restore();
}

QSize pickerSize(QSize textSize) {
    return {textSize.width() + static_cast<int>(leading + trailing) + 2,
            std::max(minimumHeight, textSize.height() + 8)};
}

SorvelPicker::SorvelPicker(QWidget* parent) : QComboBox(parent) {
    followTextSize();
    setAttribute(Qt::WA_Hover);
    const auto forget = [this] { hint_.reset(); };
    connect(model(), &QAbstractItemModel::rowsInserted, this, forget);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, forget);
    connect(model(), &QAbstractItemModel::dataChanged, this, forget);
    connect(model(), &QAbstractItemModel::modelReset, this, forget);
}

QSize SorvelPicker::sizeHint() const {
    if (hint_) return *hint_;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int index = 0; index < count(); ++index) widest = std::max(widest, metrics.horizontalAdvance(itemText(index)));
    hint_ = pickerSize({widest, metrics.height()});
    return *hint_;
}

QSize SorvelPicker::minimumSizeHint() const { return sizeHint(); }

void SorvelPicker::followTextSize() {
    const QFont scaled = sorvelFont(12, std::nullopt, std::nullopt, Environment::of(this).sorvelTextScale);
    if (font() != scaled) setFont(scaled);
}

bool SorvelPicker::event(QEvent* event) {
    const bool handled = QComboBox::event(event);
    if (Environment::isChangeEvent(event)) followTextSize();
    if (event->type() == QEvent::FontChange) {
        hint_.reset();
        updateGeometry();
    }
    return handled;
}

void SorvelPicker::showPopup() {
    SorvelControlStyle::dress(view()->window());
    SorvelControlStyle::dress(view());
    // The list draws each choice in the font its item names, else in one of its own: the picker's, at the text size.
    for (int index = 0; index < count(); ++index) {
        if (itemData(index, Qt::FontRole).value<QFont>() != font()) setItemData(index, font(), Qt::FontRole);
    }
    // As wide as its longest choice, however narrow the picker is laid out.
    int widest = view()->sizeHintForColumn(0) + 2 * view()->frameWidth();
    if (count() > maxVisibleItems()) widest += view()->verticalScrollBar()->sizeHint().width();
    view()->setMinimumWidth(widest);
    QComboBox::showPopup();
}

void SorvelPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPicker(painter, rect(), currentText(), font(),
                PickerLook{.scheme = Environment::of(this).colorScheme,
                           .enabled = isEnabled(),
                           .hovered = underMouse(),
                           .focused = hasFocus()});
}

}  // namespace sorvel
