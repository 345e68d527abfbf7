#include "SorvelApp/MenuBar/MenuBarTrayImage.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtCore/QtMath>
#include <QtGui/QFontMetricsF>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>

namespace sorvel {

namespace {

// Area-based matching would hand a slot a little larger than the symbol the wide label, squeezed; this engine
// chooses by width instead.
class TrayIconEngine : public QIconEngine {
public:
    explicit TrayIconEngine(QString meterText)
        : meterText_(std::move(meterText)), label_(menuBarTrayImage(meterText_, 22)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (size.isEmpty()) return {};
        const bool labelFits = size.width() * label_.height() >= label_.width() * size.height();
        const int height = std::min(size.height(), labelFits ? size.height() : size.width());
        QImage image = labelFits ? (height == label_.height() ? label_ : menuBarTrayImage(meterText_, height))
                                 : menuBarTrayImage({}, height);
        return QPixmap::fromImage(std::move(image));
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap shown = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        if (shown.isNull()) return;
        shown.setDevicePixelRatio(ratio);
        const QSizeF logical = QSizeF(shown.size()) / ratio;
        const QPointF origin(rect.x() + (rect.width() - logical.width()) / 2,
                             rect.y() + (rect.height() - logical.height()) / 2);
        painter->drawPixmap(origin, shown);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(22, 22), QSize(44, 44), label_.size()};
    }
    QIconEngine* clone() const override { return new TrayIconEngine(*this); }
    QString key() const override { return QStringLiteral("sorvel-tray"); }

private:
    QString meterText_;
    QImage label_;
};

}  // namespace

QImage menuBarTrayImage(const QString& meterText, int height) {
    const QColor color(Qt::white);
    const double side = height * 0.8;
    QFont font = sorvelFont(13, FontWeight::medium, FontDesign::monospaced);
    font.setPixelSize(std::max(9, qRound(height * 0.62)));
    const QFontMetricsF metrics(font);
    const double gap = meterText.isEmpty() ? 0 : height * 0.25;
    const double inset = height * 0.1;
    const int width = qCeil(2 * inset + side + gap + metrics.horizontalAdvance(meterText));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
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

QIcon menuBarTrayIcon(const QString& meterText) { return QIcon(new TrayIconEngine(meterText)); }

}  // namespace sorvel
