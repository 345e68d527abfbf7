// The icon given to a moved app's launcher: the app's own icon file, drawn at every size into icns data.
#include "SorvelApp/Frame/LauncherIcon.h"
#include "platform/PropertyListValue.h"
#include "platform/tests/ScratchFolder.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvel {
namespace {

std::uint32_t bigEndianAt(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

TEST(LauncherIcon, TheAppsOwnIconFileAtEverySizeInOrder) {
    testing::ScratchFolder scratch;
    const FileURL app(scratch / "Mover.app", true);
    scratch.file("Mover.app/Contents/Info.plist",
                 PropertyListValue(PropertyListValue::Dictionary{{"CFBundleIconFile", "Mover"}})
                     .serialized(PropertyListValue::Format::xml));
    QImage red(128, 128, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray icns;
    QBuffer buffer(&icns);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "ICNS"));
    scratch.file("Mover.app/Contents/Resources/Mover.icns", icns.toStdString());

    const auto data = LauncherIcon::of(app);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->substr(0, 4), "icns");
    EXPECT_EQ(bigEndianAt(*data, 4), data->size());
    const std::vector<std::pair<std::string, int>> expected{{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                                                            {"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
    std::size_t at = 8;
    for (const auto& [type, size] : expected) {
        SCOPED_TRACE(type);
        ASSERT_LE(at + 8, data->size());
        EXPECT_EQ(data->substr(at, 4), type);
        const std::uint32_t length = bigEndianAt(*data, at + 4);
        const std::string png = data->substr(at + 8, length - 8);
        const QImage image = QImage::fromData(QByteArray::fromStdString(png), "PNG");
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(image.pixelColor(size / 2, size / 2), QColor(Qt::red)) << "the app's own icon, not a stock one";
        at += length;
    }
    EXPECT_EQ(at, data->size());
}

}  // namespace
}  // namespace sorvel
