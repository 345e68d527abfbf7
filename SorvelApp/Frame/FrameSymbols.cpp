#include "SorvelApp/Frame/FrameSymbols.h"

#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <array>
#include <cmath>
#include <utility>

namespace sorvel {

namespace {

constexpr std::string_view svgOpen =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="#000000" stroke-width="STROKE" stroke-linecap="round" stroke-linejoin="round">)";

// Drawn on the design system's 24-unit grid with 2-unit lines.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> drawings{{
    {"square.split.2x2", R"(<rect x="4" y="4" width="16" height="16" rx="3"/><path d="M12 4v16M4 12h16"/>)"},
    {"square.grid.3x3",
     R"(<g fill="#000000" stroke="none"><rect x="3.5" y="3.5" width="4.6" height="4.6" rx="1.3"/><rect x="9.7" y="3.5" width="4.6" height="4.6" rx="1.3"/><rect x="15.9" y="3.5" width="4.6" height="4.6" rx="1.3"/><rect x="3.5" y="9.7" width="4.6" height="4.6" rx="1.3"/><rect x="9.7" y="9.7" width="4.6" height="4.6" rx="1.3"/><rect x="15.9" y="9.7" width="4.6" height="4.6" rx="1.3"/><rect x="3.5" y="15.9" width="4.6" height="4.6" rx="1.3"/><rect x="9.7" y="15.9" width="4.6" height="4.6" rx="1.3"/><rect x="15.9" y="15.9" width="4.6" height="4.6" rx="1.3"/></g>)"},
    {"doc.on.doc",
     R"(<path d="M5.8 7.2h5.9l3.9 3.9v8.1a1.8 1.8 0 0 1-1.8 1.8H5.8A1.8 1.8 0 0 1 4 19.2V9a1.8 1.8 0 0 1 1.8-1.8z"/><path d="M8.4 7.2V4.8A1.8 1.8 0 0 1 10.2 3h5.7L20 7.1v8.1a1.8 1.8 0 0 1-1.8 1.8h-2.6"/>)"},
    {"chevron.left.forwardslash.chevron.right", R"(<path d="M7.6 7.4L3 12l4.6 4.6M16.4 7.4L21 12l-4.6 4.6M13.7 5l-3.4 14"/>)"},
    {"waveform.path.ecg", R"(<path d="M2.5 12.6h3.9l2-5.2 3.3 10.2 2.6-7.4 1.8 2.4h5.4"/>)"},
    {"clock.arrow.circlepath",
     R"(<path d="M5.1 13.1a7.5 7.5 0 1 0 2-6.2"/><path d="M3.4 10.4l1.7 2.7 2.7-1.6"/><path d="M12.6 8.4v4l2.6 1.6"/>)"},
    {"internaldrive",
     R"(<rect x="3" y="6.5" width="18" height="11" rx="2.4"/><path d="M6.6 13.8h5.6"/><circle cx="16.9" cy="13.8" r="0.55" fill="#000000"/>)"},
    {"circle.lefthalf.filled", R"(<circle cx="12" cy="12" r="8.4"/><path d="M12 3.6a8.4 8.4 0 0 0 0 16.8z" fill="#000000"/>)"},
    {"moon.fill", R"(<path d="M19.9 14.9A8.4 8.4 0 0 1 9.1 4.1a8.4 8.4 0 1 0 10.8 10.8z" fill="#000000"/>)"},
    {"sun.max.fill",
     R"(<circle cx="12" cy="12" r="4" fill="#000000"/><path d="M12 2.6v2.3M12 19.1v2.3M2.6 12h2.3M19.1 12h2.3M5.35 5.35L7 7M17 17l1.65 1.65M5.35 18.65L7 17M17 7l1.65-1.65"/>)"},
}};

// Line width on the grid for each weight, as the design system's symbols take it.
double strokeWidth(std::optional<FontWeight> weight) {
    switch (weight.value_or(FontWeight::regular)) {
    case FontWeight::regular: return 1.7;
    case FontWeight::medium: return 1.9;
    case FontWeight::semibold: return 2.1;
    case FontWeight::bold: return 2.4;
    case FontWeight::heavy: return 2.8;
    }
    return 2.0;
}

}  // namespace

std::optional<QByteArray> FrameSymbols::source(std::string_view name) {
    for (const auto& [symbol, body] : drawings) {
        if (symbol == name) {
            QByteArray svg(svgOpen.data(), static_cast<qsizetype>(svgOpen.size()));
            svg.append(body.data(), static_cast<qsizetype>(body.size()));
            svg.append("</svg>");
            return svg;
        }
    }
    return std::nullopt;
}

QImage FrameSymbols::render(std::string_view name, double side, const QColor& color, double devicePixelRatio,
                            std::optional<FontWeight> weight) {
    if (SorvelSymbols::resourcePath(name)) return SorvelSymbols::render(name, side, color, devicePixelRatio, weight);
    auto svg = source(name);
    if (!svg || side <= 0) return {};
    svg->replace("STROKE", QByteArray::number(strokeWidth(weight), 'f', 2));

    const int pixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(QString::fromUtf8(*svg)).arg(pixels).arg(color.rgba()).arg(devicePixelRatio);
    static QHash<QString, QImage> cache;
    if (auto found = cache.constFind(key); found != cache.constEnd()) return *found;

    QSvgRenderer renderer(*svg);
    if (!renderer.isValid()) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    if (cache.size() > 256) cache.clear();
    cache.insert(key, image);
    return image;
}

ShellSymbolView::ShellSymbolView(std::string name, double pointSize, std::optional<DynamicColor> color,
                                 std::optional<FontWeight> weight, QWidget* parent)
    : SymbolView(std::move(name), pointSize, color, weight, parent), weight_(weight) {}

void ShellSymbolView::setRotation(double degrees) {
    rotation_ = degrees;
    update();
}

void ShellSymbolView::paintEvent(QPaintEvent*) {
    const double s = side();
    const QImage image = FrameSymbols::render(name(), s, resolvedColor(), devicePixelRatioF(), weight_);
    if (image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(rotation_);
    painter.drawImage(QRectF(-s / 2.0, -s / 2.0, s, s), image);
}

}  // namespace sorvel
