#include "SorvelApp/DesignSystem/SorvelLinkButton.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtCore/QtMath>
#include <QtGui/QImage>

#include <algorithm>
#include <QtGui/QPainter>

namespace sorvel {

SorvelLinkButton::SorvelLinkButton(const QString& title, QWidget* parent)
    : PressableButton(parent), color_(SorvelPalette::violet) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

SorvelLinkButton* SorvelLinkButton::textLink(const QString& title, DynamicColor color, double size, QWidget* parent) {
    auto* button = new SorvelLinkButton(title, parent);
    button->size_ = size;
    button->weight_ = FontWeight::semibold;
    button->color_ = color;
    button->verticalPadding_ = 4;
    return button;
}

QColor SorvelLinkButton::labelColor() const { return color_.resolve(environment().colorScheme); }

QFont SorvelLinkButton::labelFont() const {
    return sorvelFont(size_, weight_, std::nullopt, environment().sorvelTextScale);
}

namespace {
constexpr double linkSymbolGap = 4;
}

void SorvelLinkButton::setSymbol(std::optional<std::string> name) {
    if (symbol_ == name) return;
    symbol_ = std::move(name);
    updateGeometry();
    update();
}

double SorvelLinkButton::symbolSide() const {
    if (!symbol_ || !SorvelSymbols::resourcePath(*symbol_)) return 0;
    return SorvelSymbols::side(size_, environment().sorvelTextScale);
}

QSize SorvelLinkButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const double side = symbolSide();
    const double symbolRoom = side > 0 ? side + linkSymbolGap : 0;
    return QSize(qCeil(metrics.horizontalAdvance(text()) + symbolRoom),
                 qCeil(std::max(metrics.height(), side) + 2 * verticalPadding_));
}

void SorvelLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(drawnOpacity());
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    QRectF label(rect());
    if (const double side = symbolSide(); side > 0) {
        // Symbol and title stay together, centred as one run.
        const double run = side + linkSymbolGap + QFontMetricsF(labelFont()).horizontalAdvance(text());
        const double left = (width() - run) / 2;
        const QImage image = SorvelSymbols::render(*symbol_, side, labelColor(), devicePixelRatioF(), weight_);
        painter.drawImage(QRectF(left, (height() - side) / 2, side, side), image);
        label.setLeft(left + side + linkSymbolGap);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    } else {
        painter.drawText(label, Qt::AlignCenter, text());
    }
    if (hasFocus()) {
        QColor ring = labelColor();
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 1.0, Qt::DotLine));
        painter.drawLine(QPointF(0, height() - 1.5), QPointF(width(), height() - 1.5));
    }
}

}  // namespace sorvel
