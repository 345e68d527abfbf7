// One folder, file or symbolic link of a moved tree as an inventory records it, and the inventory itself.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct RelocationEntry {
    enum class Kind { directory, file, symlink };

    Kind kind = Kind::file;
    std::int64_t size = 0;  // st_size; 0 for folders taken by the walk
    std::uint16_t permissions = 0;  // mode & 07777
    std::uint64_t inode = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::optional<std::string> linkTarget;  // only for a link whose target was read
    // A file's status change time (ctime), nanoseconds since 1970, as the walk read it. No program can set it, so an
    // edit that puts size and modification time back (cp -p, touch -r) still shows here. Absent from journals of
    // earlier versions: their files are then proved by content.
    std::optional<std::int64_t> statusChanged;
    // A file's SHA-256 (hex) as the verification read it (or, in the copy step's log, as the copy step wrote it), for a
    // copy on a drive whose inode numbers and change times prove nothing (exFAT): there the bytes themselves are what
    // shows an edit.
    std::optional<std::string> contentDigest;

    // Whether this entry still describes the item `other` recorded, by the rule of its kind: same kind and inode,
    // then for files the same size and time (and change time where both sides have one), for links the same target
    // bytes; folders need nothing more. Symmetric. Permissions and digests never count.
    bool unchanged(const RelocationEntry& other) const;

    bool operator==(const RelocationEntry&) const = default;
};

// Relative path ("" for the top item, "Contents/Info.plist" below it) to entry. Keys are byte strings in
// ascending byte order, which is also the order of the stored form.
using RelocationInventory = std::map<std::string, RelocationEntry>;

std::string_view rawValue(RelocationEntry::Kind kind);
std::optional<RelocationEntry::Kind> relocationEntryKind(std::string_view raw);

// {"contentDigest" (when known), "inode", "kind", "linkTarget" (links with a known target only),
// "modifiedNanoseconds", "modifiedSeconds", "permissions", "size", "statusChanged" (when known)}. Reading is strict:
// every key but the three optional ones is required, every value in range.
void to_json(nlohmann::json& json, const RelocationEntry& entry);
void from_json(const nlohmann::json& json, RelocationEntry& entry);

namespace RelocationInventoryJSON {
nlohmann::json encode(const RelocationInventory& inventory);
// `path` names the inventory in errors ("sourceInventory").
RelocationInventory decode(const nlohmann::json& json, const std::string& path);
RelocationEntry decodeEntry(const nlohmann::json& json, const std::string& path);
}  // namespace RelocationInventoryJSON

}  // namespace sorvel
