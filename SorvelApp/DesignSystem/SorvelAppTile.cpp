#include "SorvelApp/DesignSystem/SorvelAppTile.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QtMath>
#include <QtGui/QPainter>

namespace sorvel {

SorvelAppTile::SorvelAppTile(const QString& name, std::optional<QImage> icon, double size, bool dimmed, QWidget* parent)
    : View(parent), name_(name), icon_(std::move(icon)), size_(size), dimmed_(dimmed) {
    if (icon_ && icon_->isNull()) icon_.reset();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setHidden(this);
}

std::uint32_t SorvelAppTile::nameHash(const QString& name) {
    std::uint32_t hash = 0;
    for (const char32_t scalar : name.toUcs4()) hash = hash * 31u + static_cast<std::uint32_t>(scalar);
    return hash;
}

Rgb SorvelAppTile::fallbackColor(const QString& name) { return fallbackColors[nameHash(name) % fallbackColors.size()]; }

QString SorvelAppTile::letter(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

QSize SorvelAppTile::sizeHint() const {
    const int side = qCeil(size_);
    return QSize(side, side);
}

void SorvelAppTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(drawnOpacity());
    const QRectF square((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
    if (icon_) {
        painter.drawImage(square, *icon_);
        return;
    }
    painter.fillPath(Shape::rounded(0.28 * size_).path(square), fallbackColor(name_).color());
    painter.setPen(Qt::white);
    painter.setFont(sorvelFont(0.46 * size_, FontWeight::bold, std::nullopt, environment().sorvelTextScale));
    painter.drawText(square, Qt::AlignCenter, letter(name_));
}

}  // namespace sorvel
