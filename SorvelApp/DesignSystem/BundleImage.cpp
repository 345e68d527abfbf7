#include "SorvelApp/DesignSystem/BundleImage.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

// Outside any namespace, as Qt's resource initialiser requires.
static void initialiseSorvelResources() { Q_INIT_RESOURCE(Sorvel); }

namespace sorvel {

namespace {
QString& rootOverride() {
    static QString root;
    return root;
}
}  // namespace

void BundleImage::loadResources() {
    static const bool loaded = [] {
        initialiseSorvelResources();
        return true;
    }();
    (void)loaded;
}

QString BundleImage::resourceRoot() {
    loadResources();
    return rootOverride().isEmpty() ? QStringLiteral(":") : rootOverride();
}

void BundleImage::setResourceRoot(const QString& folder) { rootOverride() = folder; }

std::optional<QString> BundleImage::resourcePath(const QString& name, const QString& extension,
                                                 const QString& subdirectory) {
    const QString path =
        resourceRoot() + QLatin1Char('/') + subdirectory + QLatin1Char('/') + name + QLatin1Char('.') + extension;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return std::nullopt;
    return path;
}

std::optional<QImage> bundleImage(const QString& named, const QString& subdirectory, double devicePixelRatio) {
    std::optional<QString> path;
    double ratio = 1.0;
    if (devicePixelRatio > 1.0) {
        path = BundleImage::resourcePath(named + QStringLiteral("@2x"), QStringLiteral("png"), subdirectory);
        if (path) ratio = 2.0;
    }
    if (!path) path = BundleImage::resourcePath(named, QStringLiteral("png"), subdirectory);
    if (!path) return std::nullopt;
    QImageReader reader(*path, "png");
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    image.setDevicePixelRatio(ratio);
    return image;
}

}  // namespace sorvel
