#include "SorvelApp/DesignSystem/SegmentedPicker.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

constexpr double titleSize = 12;
constexpr double inset = 2;
constexpr double symbolGap = 5;

std::vector<SegmentedPicker::Segment> titled(const QStringList& titles) {
    std::vector<SegmentedPicker::Segment> segments;
    for (const QString& title : titles) segments.push_back({title});
    return segments;
}

}  // namespace

PickerSegment::PickerSegment(const QString& title, std::string symbol, QWidget* parent)
    : PressableButton(parent), title_(title), symbol_(std::move(symbol)) {
    setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    setCheckable(true);
    setAutoExclusive(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setLabel(this, title);
}

QSize PickerSegment::sizeHint() const {
    const double scale = environment().sorvelTextScale;
    const QFontMetrics metrics(sorvelFont(titleSize, FontWeight::medium, std::nullopt, scale));
    int width = metrics.horizontalAdvance(title_) + 24;
    if (!symbol_.empty()) width += static_cast<int>(std::ceil(SorvelSymbols::side(11, scale) + symbolGap));
    return {width, metrics.height() + 10};
}

int PickerSegment::wholeTitleWidth() const {
    const double scale = environment().sorvelTextScale;
    const QFontMetrics metrics(sorvelFont(titleSize, FontWeight::semibold, std::nullopt, scale));
    const double symbolRoom = symbol_.empty() ? 0 : SorvelSymbols::side(11, scale) + symbolGap;
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(title_) + 12 + symbolRoom));
}

QSize PickerSegment::minimumSizeHint() const {
    // A fixed-width picker may squeeze its segments; the title then elides.
    return {24, sizeHint().height()};
}

void PickerSegment::paintEvent(QPaintEvent*) {
    const EnvironmentValues env = environment();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        painter.fillPath(Shape::rounded(6).path(area), SorvelPalette::card.resolve(env.colorScheme));
    }
    const QFont font = sorvelFont(titleSize, isChecked() ? FontWeight::semibold : FontWeight::medium, std::nullopt,
                                  env.sorvelTextScale);
    painter.setFont(font);
    const DynamicColor color = isChecked() ? SorvelPalette::ink : SorvelPalette::inkMuted;
    QColor pen = color.resolve(env.colorScheme);
    if (isDown()) pen.setAlphaF(pen.alphaF() * 0.7f);
    painter.setPen(pen);

    const QFontMetrics metrics(font);
    const double side = symbol_.empty() ? 0 : SorvelSymbols::side(11, env.sorvelTextScale);
    const double gap = symbol_.empty() ? 0 : symbolGap;
    const double room = std::max(0.0, width() - 12 - side - gap);
    const QString title = metrics.elidedText(title_, Qt::ElideRight, static_cast<int>(room));
    const double contentWidth = side + gap + metrics.horizontalAdvance(title);
    double x = (width() - contentWidth) / 2;
    if (!symbol_.empty()) {
        const QImage image = SorvelSymbols::render(symbol_, side, pen, devicePixelRatioF());
        painter.drawImage(QRectF(x, (height() - side) / 2, side, side), image);
        x += side + gap;
    }
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
}

SegmentedPicker::SegmentedPicker(const QString& label, const QStringList& segments, QWidget* parent)
    : SegmentedPicker(label, titled(segments), parent) {}

SegmentedPicker::SegmentedPicker(const QString& label, const std::vector<Segment>& segments, QWidget* parent)
    : View(parent) {
    Accessibility::setLabel(this, label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const Segment& each : segments) {
        auto* segment = new PickerSegment(each.title, each.symbol, this);
        connect(segment, &QAbstractButton::clicked, this, [this, title = each.title] {
            setSelected(title);
            emit picked(title);
        });
        layout->addWidget(segment);
        segments_.push_back(segment);
    }
}

void SegmentedPicker::setSelected(const QString& tag) {
    selected_ = tag;
    for (PickerSegment* segment : segments_) segment->setChecked(segment->title() == tag);
    update();
}

void SegmentedPicker::setPreferredWidth(int width) {
    preferredWidth_ = width;
    applyPreferredWidth();
}

void SegmentedPicker::applyPreferredWidth() {
    if (!preferredWidth_) return;
    int whole = 0;
    int hinted = 0;
    for (const PickerSegment* segment : segments_) {
        whole += segment->wholeTitleWidth();
        hinted += segment->sizeHint().width();
    }
    // Widened only where a title would be cut, then with the segments' own padding.
    setFixedWidth(whole <= *preferredWidth_ ? *preferredWidth_ : std::max(*preferredWidth_, hinted));
}

void SegmentedPicker::environmentChanged() {
    applyPreferredWidth();
    View::environmentChanged();
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shape::rounded(8).path(QRectF(rect())), SorvelPalette::track.resolve(colorScheme()));
}

}  // namespace sorvel
