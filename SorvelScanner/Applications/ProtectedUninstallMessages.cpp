/*
 * Turns reviewed items into removal requests, requests and results into JSON and back, and a
 * manifest into the digest that stands for it. A request takes the item's path, its root entry and
 * the digest; encoding checks the text, and decoding throws on the first field that doesn't fit.
 * The digest is taken over a text form of the manifest, so the two ends agree only when they build
 * that text byte for byte alike. Nothing here keeps state between calls.
 */
#include "ProtectedUninstallMessages.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/EncodingError.h"
#include "platform/FoundationJson.h"
#include "platform/UnicodeText.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace sorvel::ProtectedUninstall {

namespace {

using Json = FoundationJson::Json;

// In the order of Result::Status, because rawValue uses the status as the index: a status added or
// moved in the enum must be added or moved here too.
constexpr std::array<std::string_view, 4> statusValues = {"deleted", "refused", "failed", "permissionDenied"};

// Hands back the caller's own string, so encode can check a field in the place where it is
// assigned.
const std::string& utf8Text(const std::string& text, const char* key) {
    if (!UnicodeText::isValidUTF8(text)) throw EncodingError(std::string(key) + " is not UTF-8 text");
    return text;
}

Json object(std::string_view json) { return FoundationJson::requireObject(FoundationJson::decode(json)); }

std::string stringAt(const Json& message, std::string_view key) {
    return FoundationJson::decodeString(FoundationJson::member(message, key), std::string(key));
}

// FileIdentity's JSON conversion reports trouble with the JSON library's exceptions; they become
// DecodingError here, so a bad identity fails like any other bad field.
FileIdentity identityAt(const Json& message, std::string_view key) {
    const Json& value = FoundationJson::member(message, key);
    try {
        return value.get<FileIdentity>();
    } catch (const nlohmann::json::exception& error) {
        throw DecodingError(DecodingError::Kind::typeMismatch, std::string(key), error.what());
    }
}

SystemJunk::Kind kindAt(const Json& message, std::string_view key) {
    const auto kind = SystemJunk::kindFromRawValue(stringAt(message, key));
    if (!kind) throw DecodingError(DecodingError::Kind::dataCorrupted, std::string(key), "unknown kind");
    return *kind;
}

// The empty key names the item itself in the manifest. The reference points into the item's
// inventory, so it must not outlive the item; both callers copy it at once.
const FileIdentity& rootEntry(const ReviewedItem& item, const char* missingText) {
    auto root = item.inventory().find("");
    if (root == item.inventory().end()) throw ReviewFailure(missingText);
    return root->second;
}

// The high four bits come first: the byte 0x2F becomes "2f".
std::string hex(const unsigned char* bytes, unsigned int count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size_t(count) * 2);
    for (unsigned int i = 0; i < count; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0xF]);
    }
    return text;
}

// The byte count keeps a line unambiguous when a name holds spaces, colons or line feeds: the key
// "a b" begins as "3:a b". Seconds and nanoseconds are two plain numbers, not a fraction: 12 and 5
// give "12.5", without padding. A change to any separator or to the order changes each digest, so
// both ends must change together.
void appendLine(std::string& text, const std::string& key, const FileIdentity& identity) {
    text += std::to_string(key.size());
    text += ':';
    text += key;
    for (auto number :
         {std::to_string(identity.device), std::to_string(identity.inode), std::to_string(identity.mode),
          std::to_string(identity.owner), std::to_string(identity.links), std::to_string(identity.size)}) {
        text += ' ';
        text += number;
    }
    text += ' ' + std::to_string(identity.modifiedSeconds) + '.' + std::to_string(identity.modifiedNanoseconds);
    text += ' ' + std::to_string(identity.changedSeconds) + '.' + std::to_string(identity.changedNanoseconds);
    text += ' ' + std::to_string(identity.flags) + '\n';
}

}  // namespace

std::string_view rawValue(Result::Status status) { return statusValues[static_cast<size_t>(status)]; }

// Compares the whole word, case included: "Deleted" gives nothing.
std::optional<Result::Status> statusFromRawValue(std::string_view text) {
    for (size_t i = 0; i < statusValues.size(); ++i)
        if (statusValues[i] == text) return static_cast<Result::Status>(i);
    return std::nullopt;
}

// Only the root entry travels in full; the digest covers the other entries, so the request stays
// small however many files the item holds.
Request request(const ReviewedItem& item, const std::string& bundleID) {
    const FileIdentity& root = rootEntry(item, "The reviewed app could not be read again.");
    return {item.url().path, root, bundleID, inventoryDigest(item.inventory())};
}

SystemRequest systemRequest(const ReviewedItem& item, SystemJunk::Kind kind) {
    const FileIdentity& root = rootEntry(item, "The reviewed item could not be read again.");
    return {item.url().path, root, kind, inventoryDigest(item.inventory())};
}

std::string encode(const Request& request) {
    Json json = Json::object();
    json["path"] = utf8Text(request.path, "path");
    json["rootIdentity"] = request.rootIdentity;
    json["bundleID"] = utf8Text(request.bundleID, "bundleID");
    json["inventoryDigest"] = utf8Text(request.inventoryDigest, "inventoryDigest");
    return FoundationJson::encode(json);
}

// The kind travels as its raw text, which kindAt reads back, so a message doesn't depend on the
// order of the enum.
std::string encode(const SystemRequest& request) {
    Json json = Json::object();
    json["path"] = utf8Text(request.path, "path");
    json["rootIdentity"] = request.rootIdentity;
    json["kind"] = std::string(SystemJunk::rawValue(request.kind));
    json["inventoryDigest"] = utf8Text(request.inventoryDigest, "inventoryDigest");
    return FoundationJson::encode(json);
}

std::string encode(const Result& result) {
    Json json = Json::object();
    json["status"] = std::string(rawValue(result.status));
    json["removedContents"] = result.removedContents;
    json["message"] = result.message;
    return FoundationJson::encode(json);
}

// Braced initializers run from left to right, so the first bad field decides the error: with path
// and bundleID both missing, the path is reported.
Request decodeRequest(std::string_view text) {
    const Json json = object(text);
    return {stringAt(json, "path"), identityAt(json, "rootIdentity"), stringAt(json, "bundleID"),
            stringAt(json, "inventoryDigest")};
}

SystemRequest decodeSystemRequest(std::string_view text) {
    const Json json = object(text);
    return {stringAt(json, "path"), identityAt(json, "rootIdentity"), kindAt(json, "kind"),
            stringAt(json, "inventoryDigest")};
}

Result decodeResult(std::string_view text) {
    const Json json = object(text);
    const auto status = statusFromRawValue(stringAt(json, "status"));
    if (!status) throw DecodingError(DecodingError::Kind::dataCorrupted, "status", "unknown status");
    return {*status, FoundationJson::decodeBool(FoundationJson::member(json, "removedContents"), "removedContents"),
            stringAt(json, "message")};
}

// The normalized names only decide the order; the lines carry the names as stored. The list holds
// pointers into the inventory, so no entry is copied.
std::string manifestText(const ReviewInventory& inventory) {
    std::vector<std::pair<std::string, const ReviewInventory::value_type*>> ordered;
    ordered.reserve(inventory.size());
    for (const auto& entry : inventory) ordered.emplace_back(UnicodeText::nfc(entry.first), &entry);
    // Two names that differ only in how an accent is composed have equal NFC forms. Their stored
    // bytes then decide: "e" with a combining accent starts with 0x65 and comes before the single
    // character, which starts with 0xC3. Without this second test their order, and so the digest,
    // would not be fixed.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second->first < b.second->first;
    });
    std::string text;
    for (const auto& [normalized, entry] : ordered) appendLine(text, entry->first, entry->second);
    return text;
}

std::string inventoryDigest(const ReviewInventory& inventory) {
    const std::string text = manifestText(inventory);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Any answer but 1 means the buffer holds no digest; throwing keeps its contents from being
    // sent as one. On success length is 32.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
    return hex(digest, length);
}

}  // namespace sorvel::ProtectedUninstall
