#include "platform/PropertyListValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

PropertyListValue sample() {
    PropertyListValue::Dictionary nested{{"inner", PropertyListValue(PropertyListValue::Array{1, "two", 3.5})}};
    return PropertyListValue(PropertyListValue::Dictionary{
        {"flag", true},
        {"negative", -42},
        {"large", std::int64_t{1} << 40},
        {"ratio", 0.1 + 0.2},
        {"text", "Ünïcode & <markup>"},
        {"when", PropertyListDate{700000000}},
        {"bytes", PropertyListValue::Data{0, 1, 2, 255}},
        {"list", PropertyListValue::Array{"a", false}},
        {"nested", nested},
        {"empty", PropertyListValue::Dictionary{}},
    });
}

class PropertyListFormats : public ::testing::TestWithParam<PropertyListValue::Format> {};

TEST_P(PropertyListFormats, RoundTripsEveryType) {
    PropertyListValue value = sample();
    auto bytes = value.serialized(GetParam());
    auto back = PropertyListValue::parse(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, value);
}

INSTANTIATE_TEST_SUITE_P(All, PropertyListFormats,
                         ::testing::Values(PropertyListValue::Format::xml, PropertyListValue::Format::binary));

TEST(PropertyListValue, BinaryKeepsFractionalDates) {
    PropertyListValue value(PropertyListValue::Dictionary{{"d", PropertyListDate{-12.25}}});
    auto back = PropertyListValue::parse(value.serialized(PropertyListValue::Format::binary));
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->dictionaryValue()->at("d").dateValue()->secondsSinceReferenceDate, -12.25);
}

TEST(PropertyListValue, XmlKeepsTextBytesThatAreNotUTF8) {
    std::string raw = "caf\xe9 \xff";
    PropertyListValue value(PropertyListValue::Dictionary{{"path", raw}});
    auto back = PropertyListValue::parse(value.serialized(PropertyListValue::Format::xml));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->dictionaryValue()->at("path").stringValue(), raw);
}

TEST(PropertyListValue, ReadsForeignXml) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.Tool</string>
<key>Count</key><integer>-7</integer>
<key>On</key><true/>
<key>Since</key><date>2001-01-01T00:01:00Z</date>
</dict></plist>)";
    auto value = PropertyListValue::parse(xml);
    ASSERT_TRUE(value);
    const auto& dict = *value->dictionaryValue();
    EXPECT_EQ(*dict.at("CFBundleIdentifier").stringValue(), "com.example.Tool");
    EXPECT_EQ(dict.at("Count").integerValue(), -7);
    EXPECT_EQ(dict.at("On").boolValue(), true);
    EXPECT_EQ(dict.at("Since").dateValue(), PropertyListDate{60});
}

TEST(PropertyListValue, RejectsWhatIsNotAPropertyList) {
    for (std::string_view bytes : {std::string_view(""), std::string_view("hello"),
                                   std::string_view("<?xml version=\"1.0\"?><plist><dict><key>a</key>"),
                                   std::string_view("bplist00\x01\x02\x03garbage-garbage-garbage-garbage")}) {
        EXPECT_FALSE(PropertyListValue::parse(bytes).has_value()) << bytes;
    }
}

TEST(PropertyListValue, TypedAccessorsDoNotConvert) {
    PropertyListValue number(5);
    EXPECT_EQ(number.type(), PropertyListValue::Type::integer);
    EXPECT_EQ(number.integerValue(), 5);
    EXPECT_FALSE(number.realValue());
    EXPECT_FALSE(number.boolValue());
    EXPECT_EQ(number.stringValue(), nullptr);
    EXPECT_EQ(PropertyListValue("x").type(), PropertyListValue::Type::string);
    EXPECT_EQ(PropertyListValue(true).type(), PropertyListValue::Type::boolean);
    EXPECT_EQ(PropertyListValue().type(), PropertyListValue::Type::dictionary);
}

TEST(PropertyListValue, ReadFileIsBoundedAndNoFollow) {
    fs::path dir = fs::temp_directory_path() / ("plv-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "Info.plist";
    {
        std::ofstream out(file, std::ios::binary);
        out << sample().serialized(PropertyListValue::Format::binary);
    }
    EXPECT_EQ(PropertyListValue::readFile(FileURL(file.string())), sample());
    EXPECT_FALSE(PropertyListValue::readFile(FileURL(file.string()), 10));
    fs::create_symlink(file, dir / "link.plist");
    EXPECT_FALSE(PropertyListValue::readFile(FileURL((dir / "link.plist").string())));
    EXPECT_FALSE(PropertyListValue::readFile(FileURL((dir / "missing.plist").string())));
    EXPECT_FALSE(PropertyListValue::readFile(FileURL(dir.string(), true)));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvel
