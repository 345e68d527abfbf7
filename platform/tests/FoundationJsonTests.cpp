/*
 * Pins the JSON text that the encoder writes and the errors that the reader raises. Values go
 * through encode to exact text and, in several tests, back through decode and the typed readers,
 * so number, string and date forms are checked for loss as well as for spelling. Failed reads
 * surface as DecodingError, whose kind, message and coding path are checked separately; numbers
 * that JSON cannot express raise EncodingError on the way out.
 */
#include "platform/FoundationJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace sorvel {
namespace {

namespace FJ = FoundationJson;
using FJ::Json;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(FoundationJson, DoublesAsSwiftDescriptionWithoutTrailingPointZero) {
    struct Case {
        double value;
        const char* text;
    };
    // The rows fix where the notation changes. 0.0001 stays decimal while 0.00001 becomes 1e-05.
    // At the top, 9007199254740992 (2 to the 53rd) is written out, and the next double,
    // 9007199254740994, takes an exponent. Exponents carry a sign and at least two digits.
    for (const Case& c : {Case{1.0, "1"},
                          Case{100.0, "100"},
                          Case{0.5, "0.5"},
                          Case{-2.5, "-2.5"},
                          Case{0.1, "0.1"},
                          Case{0.30000000000000004, "0.30000000000000004"},
                          Case{0.0001, "0.0001"},
                          Case{0.00012, "0.00012"},
                          Case{0.00001, "1e-05"},
                          Case{1.5e-7, "1.5e-07"},
                          Case{5e-324, "5e-324"},
                          Case{1e15, "1000000000000000"},
                          Case{9007199254740992.0, "9007199254740992"},
                          Case{9007199254740994.0, "9.007199254740994e+15"},
                          Case{1e16, "1e+16"},
                          Case{-1e16, "-1e+16"},
                          Case{1e22, "1e+22"},
                          Case{1e300, "1e+300"},
                          Case{1.7976931348623157e308, "1.7976931348623157e+308"},
                          Case{735000000.25, "735000000.25"},
                          Case{123456789012.5, "123456789012.5"},
                          Case{0.0, "0"},
                          Case{-0.0, "-0"}}) {
        EXPECT_EQ(FJ::formatDouble(c.value), c.text) << c.text;
        // Reading the text back must give the same double, so no needed digit may be dropped.
        // Negative zero equals zero here, which leaves its sign to the text check above.
        EXPECT_EQ(std::strtod(FJ::formatDouble(c.value).c_str(), nullptr), c.value) << c.text;
    }
    // JSON has no spelling for NaN or infinity, so both are refused, also when nested in an array.
    EXPECT_THROW(FJ::formatDouble(std::nan("")), EncodingError);
    EXPECT_THROW(FJ::encode(Json::array({std::numeric_limits<double>::infinity()})), EncodingError);
}

TEST(FoundationJson, CompactTextWithEscapedSlashesAndKeysInInsertionOrder) {
    Json object = Json::object();
    object["zeta"] = "/Users/ann";
    object["alpha"] = Json::array({1, -2, 0.5});
    object["empty"] = Json::object();
    object["none"] = Json::array();
    object["flag"] = true;
    object["nothing"] = nullptr;
    EXPECT_EQ(FJ::encode(object),
              R"({"zeta":"\/Users\/ann","alpha":[1,-2,0.5],"empty":{},"none":[],"flag":true,"nothing":null})");
}

TEST(FoundationJson, StringEscapes) {
    struct Case {
        // A std::string rather than a C string, because one row holds a NUL byte in its middle and
        // is built with an explicit length of 5.
        std::string text;
        std::string json;
    };
    for (const Case& c :
         {Case{"quote\" back\\slash", R"("quote\" back\\slash")"}, Case{"a\tb\nc\rd\be\ff", R"("a\tb\nc\rd\be\ff")"},
          Case{std::string("nul\0x", 5), R"("nul\u0000x")"}, Case{"\x01\x1f\x1b", R"("\u0001\u001f\u001b")"},
          Case{"del\x7f", "\"del\x7f\""}, Case{"caf\xC3\xA9 \xF0\x9F\x93\x81", "\"caf\xC3\xA9 \xF0\x9F\x93\x81\""},
          Case{"bad\xFF", "\"bad\xEF\xBF\xBD\""}}) {
        EXPECT_EQ(FJ::encode(Json(c.text)), c.json) << c.json;
        // The invalid byte is written as U+FFFD, so the original text cannot come back from that
        // row.
        if (c.text != "bad\xFF") {
            EXPECT_EQ(FJ::decode(c.json).get<std::string>(), c.text) << c.json;
        }
    }
}

TEST(FoundationJson, IntegersAreExact) {
    // 9007199254740993 is 2 to the 53rd plus 1, which no double can hold; a detour through double
    // would turn it into 9007199254740992.
    Json values = Json::array({std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                               std::uint64_t{9007199254740993}});
    const std::string text = FJ::encode(values);
    EXPECT_EQ(text, "[18446744073709551615,-9223372036854775808,9007199254740993]");
    const Json back = FJ::decode(text);
    EXPECT_EQ(FJ::decodeUInt64(back[0]), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(FJ::decodeInt64(back[1]), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(FJ::decodeUInt64(back[2]), 9007199254740993u);
}

TEST(FoundationJson, DecodingAcceptsBothSlashFormsAndRejectsMalformedText) {
    EXPECT_EQ(FJ::decode(R"(["\/a\/b","/a/b"])"), Json::array({"/a/b", "/a/b"}));
    // 1e400 is well-formed JSON but exceeds the range of a double; it must be reported as corrupt
    // data, not read as infinity.
    for (const char* bad : {"", "{", "[1,]", "{\"a\":1", "nul", "\"\xFF\"", "1e400", "[-1e400]"}) {
        try {
            FJ::decode(bad);
            ADD_FAILURE() << bad;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
            EXPECT_STREQ(error.what(), "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
        }
    }
}

TEST(FoundationJson, StrictReads) {
    // "big" is 2 to the 63rd, one past the largest int64 but within uint64. "huge" is 2 to the
    // 64th, one past the largest uint64.
    const Json doc = FJ::decode(R"({"i":5,"f":5.0,"e":1e3,"half":5.5,"s":"5","n":null,"big":9223372036854775808,
                                    "neg":-1,"huge":18446744073709551616,"d":2})");
    EXPECT_EQ(FJ::decodeInt64(FJ::member(doc, "i")), 5);
    // A number written with a fraction or exponent still reads as an integer when its value is
    // whole: 5.0 gives 5 and 1e3 gives 1000, while 5.5 is refused below.
    EXPECT_EQ(FJ::decodeInt64(FJ::member(doc, "f")), 5);
    EXPECT_EQ(FJ::decodeInt64(FJ::member(doc, "e")), 1000);
    EXPECT_EQ(FJ::decodeUInt64(FJ::member(doc, "big")), 9223372036854775808u);
    EXPECT_EQ(FJ::decodeDouble(FJ::member(doc, "d")), 2.0);

    using Kind = DecodingError::Kind;
    // Runs a read that should throw and returns the kind of its error. If nothing is thrown,
    // ADD_FAILURE marks the test as failed, and the value returned afterwards only satisfies the
    // return type.
    auto kindOf = [](auto&& read) {
        try {
            read();
        } catch (const DecodingError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "no error";
        return Kind::dataCorrupted;
    };
    EXPECT_EQ(kindOf([&] { FJ::decodeInt64(FJ::member(doc, "half")); }), Kind::dataCorrupted);
    EXPECT_EQ(kindOf([&] { FJ::decodeInt64(FJ::member(doc, "s")); }), Kind::typeMismatch);
    EXPECT_EQ(kindOf([&] { FJ::decodeInt64(FJ::member(doc, "n")); }), Kind::valueNotFound);
    EXPECT_EQ(kindOf([&] { FJ::decodeInt64(FJ::member(doc, "big")); }), Kind::dataCorrupted);
    EXPECT_EQ(kindOf([&] { FJ::decodeUInt64(FJ::member(doc, "neg")); }), Kind::dataCorrupted);
    EXPECT_EQ(kindOf([&] { FJ::decodeUInt64(FJ::member(doc, "huge")); }), Kind::dataCorrupted);
    EXPECT_EQ(kindOf([&] { FJ::decodeString(FJ::member(doc, "i")); }), Kind::typeMismatch);
    EXPECT_EQ(kindOf([&] { FJ::member(doc, "absent"); }), Kind::keyNotFound);
    // Looking up a key in something that is not an object is a type mismatch, not a missing key.
    EXPECT_EQ(kindOf([&] { FJ::member(FJ::member(doc, "i"), "x"); }), Kind::typeMismatch);
    EXPECT_EQ(kindOf([&] { FJ::decodeUuid(Json("not-a-uuid")); }), Kind::dataCorrupted);

    try {
        // The third argument is the path of the enclosing object; the missing key is joined to it
        // with a dot. nestedIn then puts an outer name in front, so a path can grow from the
        // inside out.
        FJ::member(doc, "absent", "summaries[2]");
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.codingPath(), "summaries[2].absent");
        EXPECT_STREQ(error.what(), "The data couldn\u2019t be read because it is missing.");
        EXPECT_EQ(error.nestedIn("archive").codingPath(), "archive.summaries[2].absent");
    }
}

TEST(FoundationJson, DatesAreSecondsSinceTwoThousandOneWithFraction) {
    // 978307200 seconds after the Unix epoch is midnight UTC on 1 January 2001, the zero of the
    // stored dates; earlier instants are negative.
    const FJ::TimePoint reference{seconds(978307200)};
    EXPECT_EQ(FJ::toReferenceDate(reference), 0.0);
    EXPECT_EQ(FJ::toReferenceDate(reference + std::chrono::milliseconds(1500)), 1.5);
    EXPECT_EQ(FJ::toReferenceDate(reference - std::chrono::milliseconds(250)), -0.25);
    EXPECT_EQ(FJ::fromReferenceDate(-0.25), reference - std::chrono::milliseconds(250));
    EXPECT_EQ(FJ::fromReferenceDate(735000000.5), reference + seconds(735000000) + std::chrono::milliseconds(500));
    EXPECT_EQ(FJ::encode(FJ::encodeDate(reference + seconds(735000000))), "735000000");
    EXPECT_EQ(FJ::encode(FJ::encodeDate(reference + std::chrono::microseconds(735000000'123456))), "735000000.123456");
    // The plain conversion does not throw: NaN falls back to the reference instant and a value too
    // large clamps to the latest time point. decodeDate, checked at the end, refuses such a large
    // value instead.
    EXPECT_EQ(FJ::fromReferenceDate(std::nan("")), reference);
    EXPECT_EQ(FJ::fromReferenceDate(1e300), FJ::TimePoint::max());

    // A rounded instant is a fixed point: it survives being written and read again.
    for (std::int64_t step = 0; step < 2000; ++step) {
        // Steps that are not whole microseconds vary the fraction that has to be rounded. Near
        // 735000000 seconds adjacent doubles lie about 119 ns apart, so the nearest one is at most
        // about 60 ns away, within the 100 ns allowed below.
        const FJ::TimePoint t = reference + nanoseconds(735'000'000'000'000'000 + step * 7'777'777);
        const FJ::TimePoint rounded = FJ::roundedToReferenceDate(t);
        EXPECT_LE(std::chrono::abs(rounded - t), nanoseconds(100));
        const Json stored = FJ::decode(FJ::encode(FJ::encodeDate(rounded)));
        EXPECT_EQ(FJ::decodeDate(stored), rounded);
    }
    EXPECT_THROW(FJ::decodeDate(Json(1e300)), DecodingError);
    EXPECT_THROW(FJ::decodeDate(Json("today")), DecodingError);
}

TEST(FoundationJson, UuidsAsUpperCaseText) {
    // Lower-case text is accepted on input, but the encoded form is upper case; mixed case decodes
    // to the same id.
    const Uuid id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_EQ(FJ::encode(FJ::encodeUuid(id)), R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")");
    EXPECT_EQ(FJ::decodeUuid(Json("e621e1f8-C36C-495A-93FC-0C247A3E6E5F")), id);
}

}  // namespace
}  // namespace sorvel
