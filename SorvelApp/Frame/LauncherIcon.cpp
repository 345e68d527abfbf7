#include "SorvelApp/Frame/LauncherIcon.h"

#include "platform/FileContents.h"
#include "platform/PropertyListValue.h"

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QFileIconProvider>

#include <array>
#include <cstdint>
#include <utility>

namespace sorvel::LauncherIcon {

namespace {

// Read as the relocation engine reads an icon it copies: no link, at most this much.
constexpr std::size_t launcherIconFileLimit = std::size_t{32} << 20;

// The icns element types of PNG images, by size.
constexpr std::array<std::pair<int, const char*>, 6> launcherIconSizes{
    {{16, "icp4"}, {32, "icp5"}, {64, "icp6"}, {128, "ic07"}, {256, "ic08"}, {512, "ic09"}}};

std::string bigEndian32(std::size_t value) {
    const auto word = static_cast<std::uint32_t>(value);
    return {static_cast<char>(word >> 24), static_cast<char>(word >> 16), static_cast<char>(word >> 8),
            static_cast<char>(word)};
}

QIcon bundleIcon(const FileURL& app) {
    const FileURL contents = app.appending("Contents", true);
    const auto info = PropertyListValue::readFile(contents.appending("Info.plist"), 1u << 20);
    const auto* dictionary = info ? info->dictionaryValue() : nullptr;
    if (!dictionary) return {};
    const auto found = dictionary->find("CFBundleIconFile");
    if (found == dictionary->end() || !found->second.stringValue()) return {};
    std::string name = *found->second.stringValue();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
    if (FileURL(name).pathExtension().empty()) name += ".icns";
    std::optional<std::string> bytes;
    try {
        bytes =
            FileContents::readIfPresent(contents.appending("Resources", true).appending(name), launcherIconFileLimit);
    } catch (const std::exception&) {
        return {};
    }
    QPixmap image;
    if (!bytes || !image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<uint>(bytes->size())))
        return {};
    return QIcon(image);
}

}  // namespace

std::optional<std::string> of(const FileURL& app) {
    QIcon icon = bundleIcon(app);
    if (icon.isNull()) icon = QFileIconProvider().icon(QFileInfo(QString::fromStdString(app.path)));
    if (icon.isNull()) return std::nullopt;
    std::string elements;
    for (const auto& [size, type] : launcherIconSizes) {
        const QImage image =
            icon.pixmap(size, size).toImage().scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
        elements += type + bigEndian32(8 + png.size()) + png.toStdString();
    }
    return "icns" + bigEndian32(8 + elements.size()) + elements;
}

}  // namespace sorvel::LauncherIcon
