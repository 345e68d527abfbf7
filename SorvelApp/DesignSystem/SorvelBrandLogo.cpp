#include "SorvelApp/DesignSystem/SorvelBrandLogo.h"

#include "SorvelApp/DesignSystem/BundleImage.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtMath>
#include <QtGui/QPainter>

namespace sorvel {

namespace {
constexpr double plateMargin = 7;
const QString brandFolder = QStringLiteral("Sorvel/Brand");
QString productName() { return QCoreApplication::translate("SorvelBrandLogo", "Sorvel"); }
}  // namespace

SorvelBrandLogo::SorvelBrandLogo(SorvelBrandLogoStyle style, SorvelBrandContrast contrast, bool accessibilityLabel,
                                 QWidget* parent)
    : View(parent), style_(style), contrast_(contrast) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Accessibility::setRole(this, QAccessible::Graphic);
    Accessibility::setLabel(this, accessibilityLabel ? productName() : QString());
    Accessibility::setHidden(this, !accessibilityLabel);
}

bool SorvelBrandLogo::isPlated(SorvelBrandLogoStyle style, SorvelBrandContrast contrast, ColorScheme scheme) {
    if (style != SorvelBrandLogoStyle::wordmark) return false;
    return contrast == SorvelBrandContrast::light || scheme == ColorScheme::dark;
}

double SorvelBrandLogo::plateOpacity(ColorScheme scheme) { return scheme == ColorScheme::dark ? 0.92 : 0.96; }

QString SorvelBrandLogo::resourceName(SorvelBrandLogoStyle style) {
    return style == SorvelBrandLogoStyle::mark ? QStringLiteral("SorvelMark") : QStringLiteral("SorvelWordmark");
}

bool SorvelBrandLogo::isPlated() const { return isPlated(style_, contrast_, colorScheme()); }

std::optional<QImage> SorvelBrandLogo::picture() const {
    const double ratio = std::max(2.0, devicePixelRatioF());
    const QString root = BundleImage::resourceRoot();
    if (!picture_ || picture_->ratio != ratio || picture_->root != root)
        picture_ = Picture{ratio, root, bundleImage(resourceName(style_), brandFolder, ratio)};
    return picture_->image;
}

QColor SorvelBrandLogo::fallbackTextColor() const {
    return isPlated() ? Rgb{0x302E45}.color() : SorvelPalette::ink.resolve(colorScheme());
}

QSize SorvelBrandLogo::sizeHint() const {
    const double margin = isPlated() ? 2 * plateMargin : 0;
    if (const auto image = picture()) {
        const QSizeF size = image->deviceIndependentSize();
        return QSize(qCeil(size.width() + margin), qCeil(size.height() + margin));
    }
    if (style_ == SorvelBrandLogoStyle::mark) return QSize(30, 30);
    const QFontMetricsF metrics(
        sorvelFont(25, FontWeight::semibold, FontDesign::rounded, environment().sorvelTextScale));
    return QSize(qCeil(metrics.horizontalAdvance(productName()) + margin), qCeil(metrics.height() + margin));
}

void SorvelBrandLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ColorScheme scheme = colorScheme();
    const bool plated = isPlated();
    const QRectF bounds(rect());
    const QRectF area = plated ? bounds.adjusted(plateMargin, plateMargin, -plateMargin, -plateMargin) : bounds;

    const std::optional<QImage> image = picture();
    // The picture (or its stand-in) fitted into the area, keeping its proportions.
    QRectF drawn = area;
    if (image) {
        QSizeF size = image->deviceIndependentSize();
        size.scale(area.size(), Qt::KeepAspectRatio);
        drawn = QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                       size.height());
    }
    if (plated) {
        // The plate sits centred behind the picture and its margin.
        const QRectF plate = image ? drawn.adjusted(-plateMargin, -plateMargin, plateMargin, plateMargin) : bounds;
        QColor white(Qt::white);
        white.setAlphaF(static_cast<float>(plateOpacity(scheme)));
        painter.fillPath(Shape::rounded(10).path(plate), white);
    }
    if (image) {
        painter.drawImage(drawn, *image);
        return;
    }
    if (style_ == SorvelBrandLogoStyle::mark) {
        const double side = std::min(area.width(), area.height());
        const QImage paw =
            SorvelSymbols::render("pawprint.fill", side, SorvelPalette::violet.resolve(scheme), devicePixelRatioF());
        painter.drawImage(QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side), paw);
        return;
    }
    painter.setFont(sorvelFont(25, FontWeight::semibold, FontDesign::rounded, environment().sorvelTextScale));
    painter.setPen(fallbackTextColor());
    painter.drawText(area, Qt::AlignCenter, productName());
}

}  // namespace sorvel
