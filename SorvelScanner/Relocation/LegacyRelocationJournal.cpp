#include "LegacyRelocationJournal.h"

#include "RelocationJSON.h"
#include "platform/PathComponents.h"
#include "platform/SaturatingMath.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>

namespace sorvel {

using namespace RelocationJSON;

namespace {

RelocationEntry entryFrom(const FileIdentity& identity) {
    RelocationEntry entry;
    const auto type = identity.mode & S_IFMT;
    entry.kind = type == S_IFDIR   ? RelocationEntry::Kind::directory
                 : type == S_IFLNK ? RelocationEntry::Kind::symlink
                                   : RelocationEntry::Kind::file;
    entry.size = identity.size;  // for a folder its own size, not 0
    entry.permissions = static_cast<std::uint16_t>(identity.mode & 07777);
    entry.inode = identity.inode;
    entry.modifiedSeconds = identity.modifiedSeconds;
    entry.modifiedNanoseconds = identity.modifiedNanoseconds;
    return entry;
}

RelocationInventory inventoryFrom(const LegacyRelocationJournal::IdentityMap& identities) {
    RelocationInventory inventory;
    for (const auto& [path, identity] : identities) inventory.emplace_hint(inventory.end(), path, entryFrom(identity));
    return inventory;
}

std::optional<std::uint64_t> rootInode(const std::optional<LegacyRelocationJournal::IdentityMap>& identities) {
    if (!identities) return std::nullopt;
    auto top = identities->find("");
    if (top == identities->end()) return std::nullopt;
    return top->second.inode;
}

// The third component counting the root as the first: the drive's folder in /Volumes.
std::string volumeName(const FileURL& destination) {
    const auto components = PathComponents::of(destination.path);
    return components.size() >= 3 ? std::string(components[2]) : "the drive";
}

nlohmann::json identityMapJson(const LegacyRelocationJournal::IdentityMap& identities) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [path, identity] : identities) json[path] = identity;
    return json;
}

FileIdentity decodeIdentity(const nlohmann::json& json, const std::string& path) {
    requireObject(json, path);
    try {
        return json.get<FileIdentity>();
    } catch (const nlohmann::json::exception& error) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, path, error.what());
    }
}

LegacyRelocationJournal::IdentityMap decodeIdentityMap(const nlohmann::json& json, const std::string& path) {
    requireObject(json, path);
    LegacyRelocationJournal::IdentityMap identities;
    for (const auto& [key, value] : json.items())
        identities.emplace_hint(identities.end(), key, decodeIdentity(value, memberPath(path, key)));
    return identities;
}

}  // namespace

RelocationJournal LegacyRelocationJournal::migrated() const {
    RelocationJournal journal;
    journal.version = RelocationJournal::currentVersion;
    journal.id = id;
    journal.kind = RelocationKind::folder;
    journal.name = source.lastPathComponent();
    journal.source = source;
    journal.destination = destination;
    journal.backup = backup;
    journal.sourceVolume = sourceVolume;
    journal.destinationVolume = destinationVolume;
    journal.destinationVolumeName = volumeName(destination);
    journal.destinationFormat = RelocationFormat::apfs;
    journal.link = createLink ? RelocationLink::symlink : RelocationLink::none;
    for (const auto& [path, identity] : sourceInventory)
        if ((identity.mode & S_IFMT) == S_IFREG) journal.bytes = SaturatingMath::add(journal.bytes, identity.size);
    journal.sourceInventory = inventoryFrom(sourceInventory);
    if (destinationInventory) journal.destinationInventory = inventoryFrom(*destinationInventory);
    journal.destinationParentInode = destinationParentIdentity.inode;
    journal.destinationRootInode = rootInode(destinationInventory);
    journal.backupRootInode = rootInode(backupInventory);
    if (linkIdentity) {
        RelocationEntry link = entryFrom(*linkIdentity);
        link.linkTarget = destination.path;
        journal.linkInventory = RelocationInventory{{"", link}};
    }
    journal.phase = phase;
    journal.error = error;
    journal.userTested = userTested;
    if (phase == RelocationPhase::active || phase == RelocationPhase::retiring || phase == RelocationPhase::retired)
        journal.activatedAt = FoundationJson::TimePoint{};  // 1970-01-01 00:00:00 UTC
    return journal;
}

void to_json(nlohmann::json& json, const LegacyRelocationJournal& journal) {
    json = nlohmann::json::object();
    json["version"] = journal.version;
    json["id"] = journal.id.uuidString();
    json["source"] = encodeURL(journal.source);
    json["destination"] = encodeURL(journal.destination);
    json["backup"] = encodeURL(journal.backup);
    json["sourceVolume"] = journal.sourceVolume;
    json["destinationVolume"] = journal.destinationVolume;
    json["destinationParentIdentity"] = journal.destinationParentIdentity;
    json["sourceInventory"] = identityMapJson(journal.sourceInventory);
    if (journal.destinationInventory) json["destinationInventory"] = identityMapJson(*journal.destinationInventory);
    if (journal.backupInventory) json["backupInventory"] = identityMapJson(*journal.backupInventory);
    if (journal.linkIdentity) json["linkIdentity"] = *journal.linkIdentity;
    json["createLink"] = journal.createLink;
    json["phase"] = std::string(rawValue(journal.phase));
    if (journal.error) json["error"] = *journal.error;
    json["userTested"] = journal.userTested;
}

void from_json(const nlohmann::json& json, LegacyRelocationJournal& journal) {
    requireObject(json, {});
    auto field = [&](std::string_view key) -> const Json& { return required(json, key, {}); };
    LegacyRelocationJournal j;
    j.version = decodeInt64(field("version"), "version");
    j.id = decodeUuid(field("id"), "id");
    j.source = decodeURL(field("source"), "source");
    j.destination = decodeURL(field("destination"), "destination");
    j.backup = decodeURL(field("backup"), "backup");
    j.sourceVolume = decodeString(field("sourceVolume"), "sourceVolume");
    j.destinationVolume = decodeString(field("destinationVolume"), "destinationVolume");
    j.destinationParentIdentity = decodeIdentity(field("destinationParentIdentity"), "destinationParentIdentity");
    j.sourceInventory = decodeIdentityMap(field("sourceInventory"), "sourceInventory");
    if (const Json* value = optional(json, "destinationInventory"))
        j.destinationInventory = decodeIdentityMap(*value, "destinationInventory");
    if (const Json* value = optional(json, "backupInventory"))
        j.backupInventory = decodeIdentityMap(*value, "backupInventory");
    if (const Json* value = optional(json, "linkIdentity")) j.linkIdentity = decodeIdentity(*value, "linkIdentity");
    j.createLink = decodeBool(field("createLink"), "createLink");
    j.phase = decodeEnumeration(field("phase"), "phase", relocationPhase);
    if (const Json* value = optional(json, "error")) j.error = decodeString(*value, "error");
    j.userTested = decodeBool(field("userTested"), "userTested");
    journal = std::move(j);
}

}  // namespace sorvel
