/*
 * Compares one recorded entry with another and carries entries and whole inventories to and from
 * JSON. encode hands each entry to to_json through the library's conversion, while decode and
 * from_json both read through decodeEntry, so the same checks apply to either. The strings
 * rawValue writes must stay those relocationEntryKind accepts, or a stored inventory can't be read
 * back.
 */
#include "RelocationEntry.h"

#include "RelocationJSON.h"

namespace sorvel {

bool RelocationEntry::unchanged(const RelocationEntry& other) const {
    // A file replaced by another with the same bytes and times normally has a new inode, so it
    // counts as changed.
    if (kind != other.kind || inode != other.inode) return false;
    switch (kind) {
    // A folder's modification time moves whenever something is added or removed in it; what it
    // holds is compared through entries of its own.
    case Kind::directory: return true;
    case Kind::file:
        // With size and modification time equal, change times 5 and 6 give false, but 5 and an
        // absent one give true.
        return size == other.size && modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds &&
               (!statusChanged || !other.statusChanged || *statusChanged == *other.statusChanged);
    case Kind::symlink: break;
    }
    // Targets are names, and names are bytes here: two spellings of one text are two targets.
    return linkTarget == other.linkTarget;
}

std::string_view rawValue(RelocationEntry::Kind kind) {
    switch (kind) {
    case RelocationEntry::Kind::directory: return "directory";
    case RelocationEntry::Kind::file: return "file";
    case RelocationEntry::Kind::symlink: break;
    }
    // A kind added without a case above would be stored as a link.
    return "symlink";
}

std::optional<RelocationEntry::Kind> relocationEntryKind(std::string_view raw) {
    if (raw == "directory") return RelocationEntry::Kind::directory;
    if (raw == "file") return RelocationEntry::Kind::file;
    if (raw == "symlink") return RelocationEntry::Kind::symlink;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const RelocationEntry& entry) {
    json = nlohmann::json::object();
    json["kind"] = std::string(rawValue(entry.kind));
    json["size"] = entry.size;
    json["permissions"] = entry.permissions;
    json["inode"] = entry.inode;
    json["modifiedSeconds"] = entry.modifiedSeconds;
    json["modifiedNanoseconds"] = entry.modifiedNanoseconds;
    // An unknown value leaves its key out instead of storing null, and decodeEntry then leaves the
    // field empty.
    if (entry.linkTarget) json["linkTarget"] = *entry.linkTarget;
    if (entry.statusChanged) json["statusChanged"] = *entry.statusChanged;
    if (entry.contentDigest) json["contentDigest"] = *entry.contentDigest;
}

void from_json(const nlohmann::json& json, RelocationEntry& entry) {
    entry = RelocationInventoryJSON::decodeEntry(json, {});
}

namespace RelocationInventoryJSON {

using namespace RelocationJSON;

RelocationEntry decodeEntry(const nlohmann::json& json, const std::string& path) {
    requireObject(json, path);
    auto field = [&](std::string_view key) -> const Json& { return required(json, key, path); };
    auto at = [&](std::string_view key) { return memberPath(path, key); };
    RelocationEntry entry;
    entry.kind = decodeEnumeration(field("kind"), at("kind"), relocationEntryKind);
    entry.size = decodeInt64(field("size"), at("size"));
    entry.permissions = decodeUInt16(field("permissions"), at("permissions"));
    entry.inode = decodeUInt64(field("inode"), at("inode"));
    entry.modifiedSeconds = decodeInt64(field("modifiedSeconds"), at("modifiedSeconds"));
    entry.modifiedNanoseconds = decodeInt64(field("modifiedNanoseconds"), at("modifiedNanoseconds"));
    if (const Json* target = optional(json, "linkTarget")) entry.linkTarget = decodeString(*target, at("linkTarget"));
    if (const Json* changed = optional(json, "statusChanged"))
        entry.statusChanged = decodeInt64(*changed, at("statusChanged"));
    if (const Json* digest = optional(json, "contentDigest"))
        entry.contentDigest = decodeString(*digest, at("contentDigest"));
    return entry;
}

nlohmann::json encode(const RelocationInventory& inventory) {
    // Made an object at once, so that an empty inventory is stored as {} and not as null: decode
    // requires an object.
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [path, entry] : inventory) json[path] = entry;
    return json;
}

RelocationInventory decode(const nlohmann::json& json, const std::string& path) {
    requireObject(json, path);
    RelocationInventory inventory;
    // The library's objects iterate in ascending key order, as the map does, so the end is the
    // right hint and saves a search.
    for (const auto& [key, value] : json.items())
        inventory.emplace_hint(inventory.end(), key, decodeEntry(value, memberPath(path, key)));
    return inventory;
}

}  // namespace RelocationInventoryJSON

}  // namespace sorvel
