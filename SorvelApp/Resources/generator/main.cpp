// Draws the application's artwork into the resource folder: the logo's SVG sources and their PNGs at
// 1x and 2x, the mascot's movies (animated WebP with alpha) and stills, and the resource list.
// Usage: sorvel_make_assets <SorvelApp/Resources>   (run with QT_QPA_PLATFORM=offscreen)
#include "AnimatedWebPWriter.h"
#include "BrandArtwork.h"
#include "MascotArtwork.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QSaveFile>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

QImage renderSvg(const QByteArray& svg, QSize size) {
    QSvgRenderer renderer(svg);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool writeLogo(const QString& resources, const QString& name, const QByteArray& svg) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) return false;
    const QSize base = renderer.defaultSize();
    return writeFile(resources + QStringLiteral("/artwork/") + name + QStringLiteral(".svg"), svg) &&
           renderSvg(svg, base).save(resources + QStringLiteral("/Sorvel/Brand/") + name + QStringLiteral(".png")) &&
           renderSvg(svg, base * 2)
               .save(resources + QStringLiteral("/Sorvel/Brand/") + name + QStringLiteral("@2x.png"));
}

bool writeMascot(const QString& resources) {
    using namespace sorvel;
    for (const MascotArtwork::Movie& movie : MascotArtwork::movies()) {
        std::vector<QImage> frames;
        for (int i = 0; i < movie.frameCount; ++i) {
            // A loop's last frame leads back into its first; a one-shot ends on its final picture.
            const double progress = movie.loops ? double(i) / movie.frameCount : double(i) / (movie.frameCount - 1);
            frames.push_back(MascotArtwork::frame(movie.resourceName, progress));
        }
        const QString base = resources + QStringLiteral("/Sorvel/Mascot/") + movie.resourceName;
        if (!AnimatedWebPWriter::write(base + QStringLiteral(".webp"), frames, movie.frameDurationMs)) return false;
        const QImage& still = movie.loops ? frames.front() : frames.back();
        if (!still.save(base + QStringLiteral(".png"))) return false;
        std::printf("%s: %d frames\n", qPrintable(movie.resourceName), movie.frameCount);
    }
    return true;
}

bool writeResourceList(const QString& resources) {
    QStringList files;
    QDirIterator it(resources + QStringLiteral("/Sorvel"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(resources).relativeFilePath(it.next());
    files.sort();
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const QString& file : files) qrc += "    <file>" + file.toUtf8() + "</file>\n";
    qrc += "</qresource>\n</RCC>\n";
    return writeFile(resources + QStringLiteral("/Sorvel.qrc"), qrc);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sorvel_make_assets <SorvelApp/Resources>\n");
        return 2;
    }
    const QString resources = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    for (const char* folder : {"artwork", "Sorvel/Brand", "Sorvel/Mascot", "Sorvel/Symbols"}) {
        QDir().mkpath(resources + QLatin1Char('/') + QLatin1String(folder));
    }
    QFont inter(QStringLiteral("Inter"));
    inter.setPixelSize(25);
    inter.setWeight(QFont::Bold);
    if (QFontInfo(inter).family() != QLatin1String("Inter")) {
        std::fprintf(stderr, "the Inter font (fonts-inter) is needed for the wordmark\n");
        return 1;
    }
    const double nameAdvance = QFontMetricsF(inter).horizontalAdvance(QStringLiteral("Sorvel"));
    const bool written =
        writeLogo(resources, QStringLiteral("SorvelMark"), sorvel::BrandArtwork::markSvg()) &&
        writeLogo(resources, QStringLiteral("SorvelWordmark"), sorvel::BrandArtwork::wordmarkSvg(nameAdvance)) &&
        writeMascot(resources) && writeResourceList(resources);
    if (!written) {
        std::fprintf(stderr, "could not write the artwork\n");
        return 1;
    }
    return 0;
}
