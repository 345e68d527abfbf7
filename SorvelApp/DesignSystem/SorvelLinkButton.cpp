#include "SorvelApp/DesignSystem/SorvelLinkButton.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <QtCore/QtMath>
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

QSize SorvelLinkButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    return QSize(qCeil(metrics.horizontalAdvance(text())), qCeil(metrics.height() + 2 * verticalPadding_));
}

void SorvelLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(drawnOpacity());
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        QColor ring = labelColor();
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 1.0, Qt::DotLine));
        painter.drawLine(QPointF(0, height() - 1.5), QPointF(width(), height() - 1.5));
    }
}

}  // namespace sorvel
