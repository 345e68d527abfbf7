/*
 * Pins down the uninstall protocol byte by byte: the inventory manifest and its digest, the JSON
 * of requests and results, and the frames that carry them. The tests share rootIdentity,
 * goldenManifest() and goldenDigest, and the same values are stored in the golden files, so a
 * change to one of them has to be made in both places. Encoded output is compared with those
 * files, then decoded again and compared with the starting values. The later tests cover input
 * that must be turned away, and requests built from a reviewed item.
 */
#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/ProtectedUninstallWire.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/DecodingError.h"
#include "platform/EncodingError.h"
#include "platform/tests/SourceFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sorvel {
namespace {

namespace PU = ProtectedUninstall;
using PU::Wire::Call;

// Written by an independent script from the same values; the C++ encoder must match them byte for byte.
std::string golden(const std::string& name) {
    const std::filesystem::path folder = testing::sourceFolder() / "SorvelScanner/Applications/tests/golden";
    // Binary mode keeps the bytes as they are stored, which matters for transcript.bin with its
    // zero bytes. A file that cannot be opened is reported here but does not stop the test; the
    // function then returns an empty string and the caller's comparison runs against that.
    std::ifstream in(folder / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << (folder / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The initializer is positional, so the order here must follow the fields of FileIdentity. The
// literal 0 after the mode is the owner, which makes each item built this way belong to root.
FileIdentity identity(uint64_t device, uint64_t inode, uint16_t mode, uint32_t links, int64_t size, int64_t ms,
                      int64_t mn, int64_t cs, int64_t cn, uint32_t flags = 0) {
    return {device, inode, mode, 0, links, size, ms, mn, cs, cn, flags};
}

// Large values on purpose: the device is 2^32 + 2051 and the inode is 2^64 - 1, so an encoder that
// narrows to 32 bits or goes through a double gives different digits. Mode 16877 is octal 40755, a
// directory.
const FileIdentity rootIdentity =
    identity(4294969347ULL, 18446744073709551615ULL, 16877, 4, 4096, 1700000000, 5, 1700000001, 999999999, 2);

// Keys are paths relative to the reviewed item, and the empty key is the item itself. The names
// mix upper and lower case, composed and decomposed accents and a byte that is not UTF-8. The two
// spellings of café differ only in bytes and carry sizes 4 and 5, so mixing them up shows. In the
// Ångström name the escape \x8a ends before the n, which is no hex digit. Mode 41471 is octal
// 120777, a symbolic link, and its time of -1 seconds lies before 1970.
ReviewInventory goldenManifest() {
    return {
        {"", rootIdentity},
        {"Contents", identity(2049, 1001, 16877, 5, 4096, 1700000000, 0, 1700000000, 0)},
        {"Contents/Info.plist", identity(2049, 1002, 33188, 1, 612, 1699999999, 123456789, 1700000000, 1)},
        {"Contents/MacOS/Tool", identity(2049, 1003, 33261, 1, 1048576, 1600000000, 50, 1600000000, 500)},
        {"Contents/Resources/Z", identity(2049, 1004, 33188, 2, 0, 0, 0, 0, 0)},
        {"Contents/Resources/a", identity(2049, 1005, 41471, 1, 11, -1, 999999999, 0, 0)},
        {"Contents/Resources/A\xcc\x8angstro\xcc\x88m", identity(2049, 1006, 33188, 1, 3, 1, 1, 1, 1)},
        {"Contents/Resources/caf\xc3\xa9.txt", identity(2049, 1007, 33188, 1, 4, 2, 2, 2, 2)},
        {"Contents/Resources/cafe\xcc\x81.txt", identity(2049, 1008, 33188, 1, 5, 3, 3, 3, 3)},
        {"Contents/Resources/\xff", identity(2049, 1009, 33188, 1, 6, 4, 4, 4, 4)},
    };
}

// Digest of goldenManifest(). The request messages carry it too, so a new manifest changes
// request.json, system-request.json and transcript.bin as well as manifest.txt.
constexpr const char* goldenDigest = "10bd935e4a778b2a124c15eaaf5dae96550bc00da5e041d46469ebc0936c7f1a";

TEST(ProtectedUninstallProtocolTest, ManifestTextAndDigestMatchTheGoldenFile) {
    EXPECT_EQ(PU::manifestText(goldenManifest()), golden("manifest.txt"));
    EXPECT_EQ(PU::inventoryDigest(goldenManifest()), goldenDigest);

    // An empty inventory is not an error; it has a fixed digest of its own.
    EXPECT_EQ(PU::inventoryDigest({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string single = PU::manifestText({{"", rootIdentity}});
    // The root's empty name still yields a full line, and one entry yields exactly one newline.
    EXPECT_TRUE(single.starts_with("0: ")) << single;
    EXPECT_EQ(std::count(single.begin(), single.end(), '\n'), 1);

    // Any change of identity, name or membership changes the digest.
    auto nanoseconds = goldenManifest();
    // The smallest kind of change: 50 becomes 5 in one field of one entry.
    nanoseconds["Contents/MacOS/Tool"].modifiedNanoseconds = 5;
    auto renamed = goldenManifest();
    // The identity is copied before the old key is erased, so the number of entries and their
    // identities stay the same and only the name differs.
    renamed["Contents/Resources/b"] = renamed["Contents/Resources/a"];
    renamed.erase("Contents/Resources/a");
    auto fewer = goldenManifest();
    fewer.erase("Contents/Resources/Z");
    auto device = goldenManifest();
    // Gives the root the device number that the other entries already have.
    device[""].device = 2049;
    for (const auto& changed : {nanoseconds, renamed, fewer, device})
        EXPECT_NE(PU::inventoryDigest(changed), goldenDigest);
}

TEST(ProtectedUninstallProtocolTest, MessagesEncodeAsTheGoldenFilesAndReadBack) {
    const PU::Request request{"/Applications/Tool.app", rootIdentity, "com.example.tool", goldenDigest};
    const PU::SystemRequest system{"/Library/Caches/com.vendor.cache", rootIdentity, SystemJunk::Kind::leftover,
                                   goldenDigest};
    const PU::Result deleted{PU::Result::Status::deleted, true, "Permanently deleted."};
    const PU::Result refused = PU::Result::refused("A program is running from this item. Quit it and try again.");

    // Exact text is compared, so key order, spacing and escaping are part of the format, not only
    // the values.
    EXPECT_EQ(PU::encode(request), golden("request.json"));
    EXPECT_EQ(PU::encode(system), golden("system-request.json"));
    EXPECT_EQ(PU::encode(deleted), golden("result.json"));
    EXPECT_EQ(PU::decodeRequest(golden("request.json")), request);
    EXPECT_EQ(PU::decodeSystemRequest(golden("system-request.json")), system);
    EXPECT_EQ(PU::decodeResult(golden("result.json")), deleted);
    // removedContents is true for failed and false for the others, so both values make the round
    // trip along with each status.
    for (auto status : {PU::Result::Status::deleted, PU::Result::Status::refused, PU::Result::Status::failed,
                        PU::Result::Status::permissionDenied}) {
        const PU::Result result{status, status == PU::Result::Status::failed, "text"};
        EXPECT_EQ(PU::decodeResult(PU::encode(result)), result);
    }

    // Three exchanges, each a question followed by its answer under the same call number; the
    // version question has an empty body. The answer holds a literal 2, so raising protocolVersion
    // also means changing this line and transcript.bin.
    const std::string transcript = PU::Wire::frame(Call::protocolVersion, "") +
                                   PU::Wire::frame(Call::protocolVersion, PU::Wire::versionBody(2)) +
                                   PU::Wire::frame(Call::removeApplication, PU::encode(request)) +
                                   PU::Wire::frame(Call::removeApplication, PU::encode(deleted)) +
                                   PU::Wire::frame(Call::removeSystemItem, PU::encode(system)) +
                                   PU::Wire::frame(Call::removeSystemItem, PU::encode(refused));
    EXPECT_EQ(transcript, golden("transcript.bin"));

    // Read back frame by frame, as either end does.
    std::string_view rest = transcript;
    std::vector<std::pair<Call, std::string>> frames;
    // Each pass reads one header, copies the body it announces and drops both from the front. The
    // cut relies on the announced length being there in full, as remove_prefix must not go past
    // the end.
    while (!rest.empty()) {
        const auto header = PU::Wire::header(rest);
        // Stops the test at once, because the next line dereferences the header.
        ASSERT_TRUE(header);
        frames.emplace_back(header->call, std::string(rest.substr(PU::Wire::headerSize, header->length)));
        rest.remove_prefix(PU::Wire::headerSize + header->length);
    }
    // Guards the indexing below: 0 and 1 are the version exchange, 2 and 3 the application
    // exchange, 4 and 5 the system item exchange.
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(PU::Wire::decodeVersion(frames[1].second), PU::protocolVersion);
    EXPECT_EQ(PU::decodeRequest(frames[2].second), request);
    EXPECT_EQ(frames[4].first, Call::removeSystemItem);
    EXPECT_EQ(PU::decodeResult(frames[5].second), refused);
}

TEST(ProtectedUninstallProtocolTest, UnreadableMessagesAndFrames) {
    const std::string identityJson = R"({"device":1,"inode":2,"mode":16877,"owner":0,"links":1,"size":0,)"
                                     R"("modifiedSeconds":0,"modifiedNanoseconds":0,"changedSeconds":0,)"
                                     R"("changedNanoseconds":0,"flags":0})";
    // Deliberately unfinished: it ends where the identity object belongs, and each use adds that
    // object, the remaining keys and the closing brace.
    const std::string withIdentity = R"({"path":"/Applications/Tool.app","bundleID":"a.b.c","rootIdentity":)";
    // Unknown keys are ignored, and decoding takes the digest as plain text: "x" passes here.
    EXPECT_EQ(PU::decodeRequest(withIdentity + identityJson + R"(,"inventoryDigest":"x","extra":[1]})").path,
              "/Applications/Tool.app");
    // Besides text that is no JSON object, each row spoils one thing: the digest missing or a
    // number, an identity with one field only, or a number out of range. The inode is tried as a
    // string, as -2 and as 2^64, one more than 64 bits hold; mode 65536 is one more than 16 bits
    // hold. The replace lengths 9 and 12 are those of "inode":2 and "mode":16877 with their
    // quotes.
    const std::vector<std::string> requests = {
        "",
        "not json",
        "[]",
        withIdentity + identityJson + "}",
        withIdentity + identityJson + R"(,"inventoryDigest":7})",
        withIdentity + R"({"device":1},"inventoryDigest":"x"})",
        withIdentity + std::string(identityJson).replace(identityJson.find("\"inode\":2"), 9, R"("inode":"2")") +
            R"(,"inventoryDigest":"x"})",
        withIdentity + std::string(identityJson).replace(identityJson.find("\"inode\":2"), 9, R"("inode":-2)") +
            R"(,"inventoryDigest":"x"})",
        withIdentity +
            std::string(identityJson).replace(identityJson.find("\"inode\":2"), 9, R"("inode":18446744073709551616)") +
            R"(,"inventoryDigest":"x"})",
        withIdentity + std::string(identityJson).replace(identityJson.find("\"mode\":16877"), 12, R"("mode":65536)") +
            R"(,"inventoryDigest":"x"})",
    };
    for (const auto& text : requests) EXPECT_THROW(PU::decodeRequest(text), DecodingError) << text;
    // All the other keys are present and well formed, so the throw comes from the unknown kind.
    EXPECT_THROW(PU::decodeSystemRequest(R"({"path":"/Library/Caches/x","kind":"junk","inventoryDigest":"x",)"
                                         R"("rootIdentity":)" +
                                         identityJson + "}"),
                 DecodingError);
    EXPECT_THROW(PU::decodeResult(R"({"status":"gone","removedContents":false,"message":""})"), DecodingError);
    EXPECT_THROW(PU::decodeResult(R"({"status":"failed","removedContents":"yes","message":""})"), DecodingError);
    EXPECT_THROW(PU::decodeResult(R"({"status":"failed","removedContents":true})"), DecodingError);

    // JSON cannot carry a path that is not UTF-8 unchanged: the request is not sent at all.
    EXPECT_THROW(PU::encode(PU::Request{"/Applications/\xFF.app", rootIdentity, "a.b.c", goldenDigest}), EncodingError);

    // Lengths are passed explicitly because a zero byte would otherwise end the literal. Three
    // bytes are too short for a header; the next two are long enough but name calls 4 and 0, which
    // do not exist.
    EXPECT_FALSE(PU::Wire::header(std::string("\0\0\0", 3)));
    EXPECT_FALSE(PU::Wire::header(std::string("\0\0\0\0\x04", 5)));
    EXPECT_FALSE(PU::Wire::header(std::string("\0\0\0\0\0", 5)));
    // Four length bytes, highest first, then the call: 01 00 00 02 reads as 0x01000002. The length
    // is reported although no body follows, so comparing it with the bytes at hand is left to the
    // caller.
    EXPECT_EQ(PU::Wire::header(std::string("\x01\0\0\x02\x02", 5)),
              (PU::Wire::Header{0x01000002u, Call::removeApplication}));
    for (const char* body : {"", "2.5", "\"2\"", "[2]", "x"}) EXPECT_FALSE(PU::Wire::decodeVersion(body)) << body;
    // A version other than our own is still read; whether it fits is for the caller to decide.
    EXPECT_EQ(PU::Wire::decodeVersion("3"), 3);
}

TEST(ProtectedUninstallProtocolTest, RequestsOfAReviewedItemAndFixedNames) {
    const ReviewedItem item(FileURL("/Applications/Tool.app", true), "reason", "volume", goldenManifest());
    // The root identity comes from the inventory's empty key, and the digest covers the whole
    // inventory.
    EXPECT_EQ(PU::request(item, "com.example.tool"),
              (PU::Request{"/Applications/Tool.app", rootIdentity, "com.example.tool", goldenDigest}));
    EXPECT_EQ(PU::systemRequest(item, SystemJunk::Kind::log).kind, SystemJunk::Kind::log);

    auto rootless = goldenManifest();
    // Without the empty key there is no root identity to send, so building either request throws
    // instead of sending a partial one. The two messages differ in saying app or item.
    rootless.erase("");
    const ReviewedItem partial(FileURL("/Applications/Tool.app", true), "reason", "volume", rootless);
    try {
        PU::request(partial, "com.example.tool");
        ADD_FAILURE() << "no failure";
    } catch (const ReviewFailure& failure) {
        EXPECT_EQ(failure.reason(), "The reviewed app could not be read again.");
    }
    try {
        PU::systemRequest(partial, SystemJunk::Kind::cache);
        ADD_FAILURE() << "no failure";
    } catch (const ReviewFailure& failure) {
        EXPECT_EQ(failure.reason(), "The reviewed item could not be read again.");
    }

    EXPECT_EQ(PU::machServiceName, "local.sorvel.app.uninstall-helper");
    EXPECT_EQ(PU::plistName, std::string(PU::machServiceName) + ".plist");
    EXPECT_EQ(PU::appIdentifier, "local.sorvel.app");
    EXPECT_EQ(PU::protocolVersion, 2);
    EXPECT_EQ(PU::applicationsFolder(), FileURL("/Applications", true));
}

}  // namespace
}  // namespace sorvel
