// The three JSON messages between the application and the administrator helper, and the inventory digest that
// proves the helper deletes exactly what the user reviewed. One encoder for both ends: identities with the
// full-width device and exact 64-bit inodes, manifest names as their bytes, entries in NFC order.
#pragma once

#include "ProtectedUninstallResult.h"
#include "SystemJunkKind.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedItem.h"
#include "model/FileIdentity.h"

#include <string>
#include <string_view>

namespace sorvel::ProtectedUninstall {

// Remove one application bundle.
struct Request {
    std::string path;  // the reviewed bundle's absolute path
    FileIdentity rootIdentity;  // the manifest's root entry
    std::string bundleID;  // what its Info.plist must still declare
    std::string inventoryDigest;  // of the reviewed manifest

    bool operator==(const Request&) const = default;
};

// Remove one root-owned item under the system library.
struct SystemRequest {
    std::string path;
    FileIdentity rootIdentity;
    SystemJunk::Kind kind = SystemJunk::Kind::cache;
    std::string inventoryDigest;

    bool operator==(const SystemRequest&) const = default;
};

// The requests for a reviewed item: its path, its manifest's root entry and the manifest's digest. Throws
// ReviewFailure when the manifest has no root entry.
Request request(const ReviewedItem& item, const std::string& bundleID);
SystemRequest systemRequest(const ReviewedItem& item, SystemJunk::Kind kind);

// JSON objects with exactly the fields' keys, as Foundation's encoder writes them. Text that is not UTF-8 cannot
// travel unchanged in JSON: a request holding such text throws EncodingError instead of naming another path.
std::string encode(const Request& request);
std::string encode(const SystemRequest& request);
std::string encode(const Result& result);

// Strict reads: a missing key, a value of the wrong type or out of range, an unknown kind or status throws
// DecodingError; unknown keys are ignored.
Request decodeRequest(std::string_view json);
SystemRequest decodeSystemRequest(std::string_view json);
Result decodeResult(std::string_view json);

// One line per manifest entry, in the NFC order of the keys (their bytes break ties): the key's byte count,
// ":", the key's bytes, then device, inode, mode, owner, links, size, modified seconds "." nanoseconds, changed
// seconds "." nanoseconds and flags, in plain decimal, separated by single spaces, ended by a line feed.
std::string manifestText(const ReviewInventory& inventory);
// The SHA-256 of the manifest text, as 64 lower-case hexadecimal digits.
std::string inventoryDigest(const ReviewInventory& inventory);

}  // namespace sorvel::ProtectedUninstall
