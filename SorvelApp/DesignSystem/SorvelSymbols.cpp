#include "SorvelApp/DesignSystem/SorvelSymbols.h"

#include "SorvelApp/DesignSystem/BundleImage.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <string_view>

namespace sorvel::SorvelSymbols {

namespace {

constexpr std::array entries{
    SymbolEntry{"app", "app.svg"},
    SymbolEntry{"app.dashed", "app.dashed.svg"},
    SymbolEntry{"arrow.clockwise", "arrow.clockwise.svg"},
    SymbolEntry{"arrow.right.circle", "arrow.right.circle.svg"},
    SymbolEntry{"arrow.triangle.2.circlepath", "arrow.triangle.2.circlepath.svg"},
    SymbolEntry{"arrow.up", "arrow.up.svg"},
    SymbolEntry{"bird", "bird.svg"},
    SymbolEntry{"calendar", "calendar.svg"},
    SymbolEntry{"cat", "cat.svg"},
    SymbolEntry{"checklist", "checklist.svg"},
    SymbolEntry{"checkmark", "checkmark.svg"},
    SymbolEntry{"checkmark.circle", "checkmark.circle.svg"},
    SymbolEntry{"checkmark.circle.fill", "checkmark.circle.fill.svg"},
    SymbolEntry{"checkmark.shield", "checkmark.shield.svg"},
    SymbolEntry{"checkmark.square.fill", "checkmark.square.fill.svg"},
    SymbolEntry{"chevron.down", "chevron.down.svg"},
    SymbolEntry{"chevron.left", "chevron.left.svg"},
    SymbolEntry{"chevron.left.forwardslash.chevron.right", "chevron.left.forwardslash.chevron.right.svg"},
    SymbolEntry{"chevron.right", "chevron.right.svg"},
    SymbolEntry{"chevron.up", "chevron.up.svg"},
    SymbolEntry{"circle", "circle.svg"},
    SymbolEntry{"circle.fill", "circle.fill.svg"},
    SymbolEntry{"circle.lefthalf.filled", "circle.lefthalf.filled.svg"},
    SymbolEntry{"clock", "clock.svg"},
    SymbolEntry{"clock.arrow.circlepath", "clock.arrow.circlepath.svg"},
    SymbolEntry{"cpu", "cpu.svg"},
    SymbolEntry{"cube.box", "cube.box.svg"},
    SymbolEntry{"cube.transparent", "cube.transparent.svg"},
    SymbolEntry{"curlybraces.square", "curlybraces.square.svg"},
    SymbolEntry{"display", "display.svg"},
    SymbolEntry{"doc", "doc.svg"},
    SymbolEntry{"doc.badge.clock", "doc.badge.clock.svg"},
    SymbolEntry{"doc.fill", "doc.fill.svg"},
    SymbolEntry{"doc.on.doc", "doc.on.doc.svg"},
    SymbolEntry{"doc.text", "doc.text.svg"},
    SymbolEntry{"doc.text.magnifyingglass", "doc.text.magnifyingglass.svg"},
    SymbolEntry{"drop", "drop.svg"},
    SymbolEntry{"exclamationmark", "exclamationmark.svg"},
    SymbolEntry{"exclamationmark.circle", "exclamationmark.circle.svg"},
    SymbolEntry{"exclamationmark.shield", "exclamationmark.shield.svg"},
    SymbolEntry{"exclamationmark.triangle", "exclamationmark.triangle.svg"},
    SymbolEntry{"externaldrive", "externaldrive.svg"},
    SymbolEntry{"externaldrive.fill", "externaldrive.fill.svg"},
    SymbolEntry{"eye", "eye.svg"},
    SymbolEntry{"eye.slash", "eye.slash.svg"},
    SymbolEntry{"folder", "folder.svg"},
    SymbolEntry{"folder.badge.minus", "folder.badge.minus.svg"},
    SymbolEntry{"folder.badge.questionmark", "folder.badge.questionmark.svg"},
    SymbolEntry{"folder.fill", "folder.fill.svg"},
    SymbolEntry{"gearshape", "gearshape.svg"},
    SymbolEntry{"globe", "globe.svg"},
    SymbolEntry{"hammer", "hammer.svg"},
    SymbolEntry{"hand.raised", "hand.raised.svg"},
    SymbolEntry{"hare", "hare.svg"},
    SymbolEntry{"hexagon", "hexagon.svg"},
    SymbolEntry{"hourglass", "hourglass.svg"},
    SymbolEntry{"house", "house.svg"},
    SymbolEntry{"info.circle", "info.circle.svg"},
    SymbolEntry{"bolt", "bolt.svg"},
    SymbolEntry{"externaldrive.badge.checkmark", "externaldrive.badge.checkmark.svg"},
    SymbolEntry{"info.circle.fill", "info.circle.fill.svg"},
    SymbolEntry{"exclamationmark.circle.fill", "exclamationmark.circle.fill.svg"},
    SymbolEntry{"minus.circle", "minus.circle.svg"},
    SymbolEntry{"largecircle.fill.circle", "largecircle.fill.circle.svg"},
    SymbolEntry{"tray.full", "tray.full.svg"},
    SymbolEntry{"photo.on.rectangle", "photo.on.rectangle.svg"},
    SymbolEntry{"gauge.with.dots.needle.67percent", "gauge.with.dots.needle.67percent.svg"},
    SymbolEntry{"internaldrive", "internaldrive.svg"},
    SymbolEntry{"iphone", "iphone.svg"},
    SymbolEntry{"key", "key.svg"},
    SymbolEntry{"laptopcomputer", "laptopcomputer.svg"},
    SymbolEntry{"link", "link.svg"},
    SymbolEntry{"list.bullet", "list.bullet.svg"},
    SymbolEntry{"lock", "lock.svg"},
    SymbolEntry{"lock.shield", "lock.shield.svg"},
    SymbolEntry{"macwindow", "macwindow.svg"},
    SymbolEntry{"magnifyingglass", "magnifyingglass.svg"},
    SymbolEntry{"memorychip", "memorychip.svg"},
    SymbolEntry{"minus.square.fill", "minus.square.fill.svg"},
    SymbolEntry{"moon.fill", "moon.fill.svg"},
    SymbolEntry{"mug", "mug.svg"},
    SymbolEntry{"network", "network.svg"},
    SymbolEntry{"number.square", "number.square.svg"},
    SymbolEntry{"pause", "pause.svg"},
    SymbolEntry{"pawprint.fill", "pawprint.fill.svg"},
    SymbolEntry{"person.badge.key.fill", "person.badge.key.fill.svg"},
    SymbolEntry{"photo", "photo.svg"},
    SymbolEntry{"play", "play.svg"},
    SymbolEntry{"power", "power.svg"},
    SymbolEntry{"questionmark", "questionmark.svg"},
    SymbolEntry{"questionmark.circle", "questionmark.circle.svg"},
    SymbolEntry{"rectangle.3.group", "rectangle.3.group.svg"},
    SymbolEntry{"rectangle.split.2x2", "rectangle.split.2x2.svg"},
    SymbolEntry{"shield", "shield.svg"},
    SymbolEntry{"shippingbox", "shippingbox.svg"},
    SymbolEntry{"slider.horizontal.3", "slider.horizontal.3.svg"},
    SymbolEntry{"sparkles", "sparkles.svg"},
    SymbolEntry{"square", "square.svg"},
    SymbolEntry{"square.grid.2x2", "square.grid.2x2.svg"},
    SymbolEntry{"square.grid.3x3", "square.grid.3x3.svg"},
    SymbolEntry{"square.on.square", "square.on.square.svg"},
    SymbolEntry{"square.split.2x2", "square.split.2x2.svg"},
    SymbolEntry{"square.stack.3d.up", "square.stack.3d.up.svg"},
    SymbolEntry{"sun.max.fill", "sun.max.fill.svg"},
    SymbolEntry{"swift", "swift.svg"},
    SymbolEntry{"terminal", "terminal.svg"},
    SymbolEntry{"text.alignleft", "text.alignleft.svg"},
    SymbolEntry{"trash", "trash.svg"},
    SymbolEntry{"waveform.path.ecg", "waveform.path.ecg.svg"},
    SymbolEntry{"wrench.and.screwdriver", "wrench.and.screwdriver.svg"},
    SymbolEntry{"xmark", "xmark.svg"},
    SymbolEntry{"xmark.circle.fill", "xmark.circle.fill.svg"},
};

// Line width of the icons (drawn at 2 on a 24-unit grid) for each weight.
double strokeScale(std::optional<FontWeight> weight) {
    switch (weight.value_or(FontWeight::regular)) {
    case FontWeight::regular: return 0.85;
    case FontWeight::medium: return 0.95;
    case FontWeight::semibold: return 1.05;
    case FontWeight::bold: return 1.2;
    case FontWeight::heavy: return 1.4;
    }
    return 1.0;
}

QByteArray iconSource(const QString& path, std::optional<FontWeight> weight) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray source = file.readAll();
    // A plain scan for stroke-width="<digits and dots>": no regular expression, whose compiler would map
    // executable memory that the administrator helper refuses in its callers.
    static constexpr std::string_view attribute = "stroke-width=\"";
    const double scale = strokeScale(weight);
    const std::string_view text(source.constData(), static_cast<std::size_t>(source.size()));
    QByteArray result;
    std::size_t last = 0;
    for (std::size_t found = text.find(attribute); found != std::string_view::npos;
         found = text.find(attribute, found + 1)) {
        const std::size_t start = found + attribute.size();
        const std::size_t end = text.find_first_not_of("0123456789.", start);
        if (end == start || end == std::string_view::npos || text[end] != '"') continue;
        bool valid = false;
        const double width = QByteArray(text.data() + start, static_cast<qsizetype>(end - start)).toDouble(&valid);
        if (!valid) continue;
        result.append(text.data() + last, static_cast<qsizetype>(found - last));
        result += "stroke-width=\"" + QByteArray::number(width * scale, 'f', 2) + '"';
        last = end + 1;
        found = end;
    }
    result.append(text.data() + last, static_cast<qsizetype>(text.size() - last));
    return result;
}

}  // namespace

std::span<const SymbolEntry> table() { return entries; }

double side(double pointSize, double textScale) { return sorvelFontSize(pointSize, textScale) * 1.2; }

std::optional<QString> resourcePath(std::string_view name) {
    for (const SymbolEntry& entry : entries) {
        if (entry.name == name) {
            BundleImage::loadResources();
            return QStringLiteral(":/Sorvel/Symbols/") +
                   QString::fromUtf8(entry.file.data(), static_cast<qsizetype>(entry.file.size()));
        }
    }
    return std::nullopt;
}

QImage render(std::string_view name, double side, const QColor& color, double devicePixelRatio,
              std::optional<FontWeight> weight) {
    if (side <= 0) return {};
    // Every painted symbol asks again: the key is compared as it stands, without formatting it into text.
    using Key = std::tuple<std::string, double, QRgb, double, int>;
    Key key{std::string(name), side, color.rgba(), devicePixelRatio,
            static_cast<int>(weight.value_or(FontWeight::regular))};
    static std::map<Key, QImage> cache;
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    const auto path = resourcePath(name);
    if (!path) return {};

    QSvgRenderer renderer(iconSource(*path, weight));
    if (!renderer.isValid()) return {};
    const int pixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        // Tint: keep the icon's coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    if (cache.size() > 512) cache.clear();
    cache.emplace(std::move(key), image);
    return image;
}

}  // namespace sorvel::SorvelSymbols
