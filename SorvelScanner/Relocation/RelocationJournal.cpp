#include "RelocationJournal.h"

#include "RelocationJSON.h"

#include <nlohmann/json.hpp>

namespace sorvel {

using namespace RelocationJSON;

RelocationJournal RelocationJournal::movedToMissingDrive(const std::string& volumeID) const {
    RelocationJournal moved;
    moved.version = currentVersion;
    moved.id = id;
    moved.kind = kind;
    moved.name = name;
    moved.bundleID = bundleID;
    moved.source = source;
    moved.backup = backup;
    moved.sourceVolume = sourceVolume;
    moved.destinationFormat = destinationFormat;
    moved.link = link;
    moved.bytes = bytes;
    moved.warnings = warnings;
    moved.sourceInventory = sourceInventory;
    moved.phase = phase;
    moved.activatedAt = activatedAt;
    moved.destination = FileURL("/Volumes/Missing-" + Uuid::random().uuidString() + "/Sorvel").appending(name);
    moved.destinationVolume = volumeID;
    moved.destinationVolumeName = "Missing";
    moved.destinationRootInode = 1;
    return moved;
}

void to_json(nlohmann::json& json, const RelocationJournal& journal) {
    json = nlohmann::json::object();
    auto put = [&json](const char* key, auto value) { json[key] = std::move(value); };
    auto putOptional = [&json](const char* key, const auto& value) {
        if (value) json[key] = *value;
    };
    put("version", journal.version);
    put("id", journal.id.uuidString());
    put("kind", std::string(rawValue(journal.kind)));
    put("name", journal.name);
    putOptional("bundleID", journal.bundleID);
    put("source", encodeURL(journal.source));
    put("destination", encodeURL(journal.destination));
    put("backup", encodeURL(journal.backup));
    put("sourceVolume", journal.sourceVolume);
    put("destinationVolume", journal.destinationVolume);
    put("destinationVolumeName", journal.destinationVolumeName);
    put("destinationFormat", std::string(rawValue(journal.destinationFormat)));
    put("link", std::string(rawValue(journal.link)));
    put("bytes", journal.bytes);
    put("warnings", journal.warnings);
    put("sourceInventory", RelocationInventoryJSON::encode(journal.sourceInventory));
    if (journal.destinationInventory)
        put("destinationInventory", RelocationInventoryJSON::encode(*journal.destinationInventory));
    putOptional("destinationParentInode", journal.destinationParentInode);
    putOptional("destinationRootInode", journal.destinationRootInode);
    putOptional("destinationRootBirth", journal.destinationRootBirth);
    putOptional("destinationToken", journal.destinationToken);
    putOptional("backupRootInode", journal.backupRootInode);
    if (journal.linkInventory) put("linkInventory", RelocationInventoryJSON::encode(*journal.linkInventory));
    if (journal.launcherStaging) put("launcherStaging", encodeURL(*journal.launcherStaging));
    putOptional("launcherStagingInode", journal.launcherStagingInode);
    if (journal.returnStaging) put("returnStaging", encodeURL(*journal.returnStaging));
    putOptional("returnStagingInode", journal.returnStagingInode);
    put("returnVerified", journal.returnVerified);
    if (journal.removing) put("removing", encodeURL(*journal.removing));
    if (journal.phaseBeforeReturn) put("phaseBeforeReturn", std::string(rawValue(*journal.phaseBeforeReturn)));
    put("phase", std::string(rawValue(journal.phase)));
    putOptional("error", journal.error);
    put("userTested", journal.userTested);
    put("backupRemoved", journal.backupRemoved);
    put("destinationRemoved", journal.destinationRemoved);
    put("archived", journal.archived);
    if (journal.createdAt) put("createdAt", FoundationJson::toReferenceDate(*journal.createdAt));
    if (journal.activatedAt) put("activatedAt", FoundationJson::toReferenceDate(*journal.activatedAt));
}

void from_json(const nlohmann::json& json, RelocationJournal& journal) {
    requireObject(json, {});
    auto field = [&](std::string_view key) -> const Json& { return required(json, key, {}); };
    auto at = [](std::string_view key) { return std::string(key); };
    RelocationJournal j;
    j.version = decodeInt64(field("version"), at("version"));
    j.id = decodeUuid(field("id"), at("id"));
    j.kind = decodeEnumeration(field("kind"), at("kind"), relocationKind);
    j.name = decodeString(field("name"), at("name"));
    if (const Json* value = optional(json, "bundleID")) j.bundleID = decodeString(*value, at("bundleID"));
    j.source = decodeURL(field("source"), at("source"));
    j.destination = decodeURL(field("destination"), at("destination"));
    j.backup = decodeURL(field("backup"), at("backup"));
    j.sourceVolume = decodeString(field("sourceVolume"), at("sourceVolume"));
    j.destinationVolume = decodeString(field("destinationVolume"), at("destinationVolume"));
    j.destinationVolumeName = decodeString(field("destinationVolumeName"), at("destinationVolumeName"));
    j.destinationFormat = decodeEnumeration(field("destinationFormat"), at("destinationFormat"), relocationFormat);
    j.link = decodeEnumeration(field("link"), at("link"), relocationLink);
    j.bytes = decodeInt64(field("bytes"), at("bytes"));
    const Json& warnings = field("warnings");
    if (!warnings.is_array())
        throw DecodingError(DecodingError::Kind::typeMismatch, "warnings", "Expected to decode an array.");
    for (size_t i = 0; i < warnings.size(); ++i)
        j.warnings.push_back(decodeString(warnings[i], FoundationJson::elementPath("warnings", i)));
    j.sourceInventory = RelocationInventoryJSON::decode(field("sourceInventory"), "sourceInventory");
    if (const Json* value = optional(json, "destinationInventory"))
        j.destinationInventory = RelocationInventoryJSON::decode(*value, "destinationInventory");
    auto optionalInode = [&](std::string_view key) -> std::optional<std::uint64_t> {
        if (const Json* value = optional(json, key)) return decodeUInt64(*value, at(key));
        return std::nullopt;
    };
    j.destinationParentInode = optionalInode("destinationParentInode");
    j.destinationRootInode = optionalInode("destinationRootInode");
    if (const Json* value = optional(json, "destinationRootBirth"))
        j.destinationRootBirth = decodeInt64(*value, at("destinationRootBirth"));
    if (const Json* value = optional(json, "destinationToken"))
        j.destinationToken = decodeString(*value, at("destinationToken"));
    j.backupRootInode = optionalInode("backupRootInode");
    if (const Json* value = optional(json, "linkInventory"))
        j.linkInventory = RelocationInventoryJSON::decode(*value, "linkInventory");
    if (const Json* value = optional(json, "launcherStaging")) j.launcherStaging = decodeURL(*value, "launcherStaging");
    j.launcherStagingInode = optionalInode("launcherStagingInode");
    if (const Json* value = optional(json, "returnStaging")) j.returnStaging = decodeURL(*value, "returnStaging");
    j.returnStagingInode = optionalInode("returnStagingInode");
    j.returnVerified = decodeBool(field("returnVerified"), at("returnVerified"));
    if (const Json* value = optional(json, "removing")) j.removing = decodeURL(*value, "removing");
    if (const Json* value = optional(json, "phaseBeforeReturn"))
        j.phaseBeforeReturn = decodeEnumeration(*value, "phaseBeforeReturn", relocationPhase);
    j.phase = decodeEnumeration(field("phase"), at("phase"), relocationPhase);
    if (const Json* value = optional(json, "error")) j.error = decodeString(*value, at("error"));
    j.userTested = decodeBool(field("userTested"), at("userTested"));
    j.backupRemoved = decodeBool(field("backupRemoved"), at("backupRemoved"));
    j.destinationRemoved = decodeBool(field("destinationRemoved"), at("destinationRemoved"));
    j.archived = decodeBool(field("archived"), at("archived"));
    if (const Json* value = optional(json, "createdAt")) j.createdAt = decodeDate(*value, at("createdAt"));
    if (const Json* value = optional(json, "activatedAt")) j.activatedAt = decodeDate(*value, at("activatedAt"));
    journal = std::move(j);
}

}  // namespace sorvel
