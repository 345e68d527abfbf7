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

// A binary property list of the given encoded objects, object 0 its root; offsets 4 bytes wide.
std::string binaryList(const std::vector<std::string>& objects, int referenceSize) {
    auto bigEndian = [](std::string& out, std::uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out.push_back(char(value >> shift));
    };
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) bigEndian(out, offset, 4);
    out += std::string(6, '\0');
    out.push_back(4);
    out.push_back(char(referenceSize));
    bigEndian(out, objects.size(), 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
    return out;
}

// A one-element array object referring to `next` with 4-byte references.
std::string arrayOf(std::uint32_t next) {
    std::string object = "\xA1";
    for (int shift = 24; shift >= 0; shift -= 8) object.push_back(char(next >> shift));
    return object;
}

TEST(PropertyListValue, HostileListsAreRefusedWithoutHarm) {
    using namespace std::string_literals;
    // A dictionary whose UTF-16 key holds U+0000.
    const std::string nulKey = binaryList({"\xD1\x01\x02"s, "\x62\x00\x61\x00\x00"s, "\x09"s}, 1);
    EXPECT_FALSE(PropertyListValue::parse(nulKey));
    // 87,000 nested one-element arrays, and an array that holds itself.
    std::vector<std::string> chain;
    for (std::uint32_t i = 1; i <= 87'000; ++i) chain.push_back(arrayOf(i));
    chain.push_back("\x09");
    const std::string deepBinary = binaryList(chain, 4);
    ASSERT_LT(deepBinary.size(), 1u << 20);
    EXPECT_FALSE(PropertyListValue::parse(deepBinary));
    EXPECT_FALSE(PropertyListValue::parse(binaryList({arrayOf(0)}, 4)));
    // 60 levels of two references to the next level: 2^60 values from 61 objects.
    std::vector<std::string> doubling;
    for (std::uint32_t i = 1; i <= 60; ++i) doubling.push_back("\xA2"s + char(i) + char(i));
    doubling.push_back("\x09");
    EXPECT_FALSE(PropertyListValue::parse(binaryList(doubling, 1)));
    // 200,000 nested arrays in XML; closing tags inside comments close nothing.
    std::string deepXml = "<plist>";
    for (int i = 0; i < 200'000; ++i) deepXml += "<array>";
    for (int i = 0; i < 200'000; ++i) deepXml += "</array>";
    EXPECT_FALSE(PropertyListValue::parse(deepXml + "</plist>"));
    std::string hidden = "<plist>";
    for (int i = 0; i < 2'000; ++i) hidden += "<array><!-- </array> -->";
    for (int i = 0; i < 2'000; ++i) hidden += "</array>";
    EXPECT_FALSE(PropertyListValue::parse(hidden + "</plist>"));

    // What real lists do stays readable: shared objects, UTF-16 keys, moderate nesting in both forms.
    const auto shared =
        PropertyListValue::parse(binaryList({"\xD2\x01\x02\x03\x03"s, "\x61\x00\xE9"s, "\x51x"s, "\x09"s}, 1));
    ASSERT_TRUE(shared);
    EXPECT_EQ(*shared, PropertyListValue(PropertyListValue::Dictionary{{"\u00E9", true}, {"x", true}}));
    PropertyListValue nested(PropertyListValue::Array{});
    for (int i = 0; i < 100; ++i) nested = PropertyListValue(PropertyListValue::Array{nested, "<!-- -->"});
    for (auto format : {PropertyListValue::Format::xml, PropertyListValue::Format::binary})
        EXPECT_EQ(PropertyListValue::parse(nested.serialized(format)), nested);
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
