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

    // Whether this entry still describes the item `other` recorded, by the rule of its kind: same kind and inode,
    // then for files the same size and time, for links the same target bytes; folders need nothing more.
    // Symmetric. Permissions never count.
    bool unchanged(const RelocationEntry& other) const;

    bool operator==(const RelocationEntry&) const = default;
};

// Relative path ("" for the top item, "Contents/Info.plist" below it) to entry. Keys are byte strings in
// ascending byte order, which is also the order of the stored form.
using RelocationInventory = std::map<std::string, RelocationEntry>;

std::string_view rawValue(RelocationEntry::Kind kind);
std::optional<RelocationEntry::Kind> relocationEntryKind(std::string_view raw);

// {"inode", "kind", "linkTarget" (links with a known target only), "modifiedNanoseconds", "modifiedSeconds",
// "permissions", "size"}. Reading is strict: every key but linkTarget is required, every value in range.
void to_json(nlohmann::json& json, const RelocationEntry& entry);
void from_json(const nlohmann::json& json, RelocationEntry& entry);

namespace RelocationInventoryJSON {
nlohmann::json encode(const RelocationInventory& inventory);
// `path` names the inventory in errors ("sourceInventory").
RelocationInventory decode(const nlohmann::json& json, const std::string& path);
RelocationEntry decodeEntry(const nlohmann::json& json, const std::string& path);
}  // namespace RelocationInventoryJSON

}  // namespace sorvel
