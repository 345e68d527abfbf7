/*
 * Draws a row of text segments on a rounded track and keeps one of them checked. A click on a
 * segment goes through setSelected, which sets the checked state of all segments from their
 * titles, and is then announced with picked; calling setSelected from code changes the picture
 * without the signal.
 */
#include "SorvelApp/History/SegmentedPicker.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

namespace sorvel {

namespace {

constexpr double titleSize = 12;
constexpr double inset = 2;

}  // namespace

PickerSegment::PickerSegment(const QString& title, QWidget* parent) : PressableButton(parent) {
    setText(title);
    setCheckable(true);
    // An auto-exclusive group refuses to uncheck its last checked button, but a tag that matches
    // no segment has to clear them all.
    setAutoExclusive(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setLabel(this, title);
}

// Measured at medium weight whatever the state, so the segments keep their widths when the
// selection moves and the title turns semibold.
QSize PickerSegment::sizeHint() const {
    const QFontMetrics metrics(sorvelFont(titleSize, FontWeight::medium, std::nullopt, environment().sorvelTextScale));
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 10};
}

void PickerSegment::paintEvent(QPaintEvent*) {
    const EnvironmentValues env = environment();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        painter.fillPath(Shape::rounded(6).path(area), SorvelPalette::card.resolve(env.colorScheme));
    }
    painter.setFont(sorvelFont(titleSize, isChecked() ? FontWeight::semibold : FontWeight::medium, std::nullopt,
                               env.sorvelTextScale));
    const DynamicColor color = isChecked() ? SorvelPalette::ink : SorvelPalette::inkMuted;
    QColor pen = color.resolve(env.colorScheme);
    if (isDown()) pen.setAlphaF(pen.alphaF() * 0.7f);
    painter.setPen(pen);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

SegmentedPicker::SegmentedPicker(const QString& label, const QStringList& segments, QWidget* parent) : View(parent) {
    Accessibility::setLabel(this, label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const QString& title : segments) {
        auto* segment = new PickerSegment(title, this);
        connect(segment, &QAbstractButton::clicked, this, [this, title] {
            // The click has already toggled the segment, so pressing the selected one has just
            // unchecked it; this checks it again before listeners hear of the pick.
            setSelected(title);
            emit picked(title);
        });
        layout->addWidget(segment);
        segments_.push_back(segment);
    }
}

// Segments with the same title would all be checked together, since the title is the tag.
void SegmentedPicker::setSelected(const QString& tag) {
    selected_ = tag;
    for (PickerSegment* segment : segments_) segment->setChecked(segment->text() == tag);
    update();
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shape::rounded(8).path(QRectF(rect())), SorvelPalette::track.resolve(colorScheme()));
}

}  // namespace sorvel
