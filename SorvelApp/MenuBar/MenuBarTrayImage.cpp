#include "SorvelApp/MenuBar/MenuBarTrayImage.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtCore/QtMath>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

namespace sorvel {

QImage menuBarTrayImage(const QString& meterText, int height, const QColor& color) {
    const double side = height * 0.8;
    QFont font = sorvelFont(13, FontWeight::medium, FontDesign::monospaced);
    font.setPixelSize(std::max(9, qRound(height * 0.62)));
    const QFontMetricsF metrics(font);
    const double gap = meterText.isEmpty() ? 0 : height * 0.25;
    const int width = qCeil(side + gap + metrics.horizontalAdvance(meterText) + 2);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QImage symbol = SorvelSymbols::render("cat", side, color);
    painter.drawImage(QRectF(0, (height - side) / 2, side, side), symbol);
    if (!meterText.isEmpty()) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(side + gap, 0, width - side - gap, height), Qt::AlignLeft | Qt::AlignVCenter,
                         meterText);
    }
    return image;
}

}  // namespace sorvel
