/*
 * Draws the tray label as one image: a rounded plate, the symbol, and the meter text when there is
 * any. Every measure is a share of the height, and the width is worked out from the text before
 * the image is made.
 */
#include "SorvelApp/MenuBar/MenuBarTrayImage.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtCore/QtMath>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

namespace sorvel {

QImage menuBarTrayImage(const QString& meterText, int height) {
    const QColor color(Qt::white);
    const double side = height * 0.8;
    QFont font = sorvelFont(13, FontWeight::medium, FontDesign::monospaced);
    // Replaces the size passed to sorvelFont(): a height of 22 gives 14 pixels, and 12 would give
    // 7 but is held at 9. The metrics below must come after this line to measure the real font.
    font.setPixelSize(std::max(9, qRound(height * 0.62)));
    const QFontMetricsF metrics(font);
    const double gap = meterText.isEmpty() ? 0 : height * 0.25;
    const double inset = height * 0.1;
    const int width = qCeil(2 * inset + side + gap + metrics.horizontalAdvance(meterText));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; clearing it keeps the corners outside the rounded plate
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // On its own violet plate: the tray's background is the desktop's and may be light or dark.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x57, 0x52, 0xC5));
    painter.drawRoundedRect(QRectF(0, 0, width, height), height * 0.25, height * 0.25);
    const QImage symbol = SorvelSymbols::render("cat", side, color);
    painter.drawImage(QRectF(inset, (height - side) / 2, side, side), symbol);
    if (!meterText.isEmpty()) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(inset + side + gap, 0, width - inset - side - gap, height),
                         Qt::AlignLeft | Qt::AlignVCenter, meterText);
    }
    return image;
}

}  // namespace sorvel
