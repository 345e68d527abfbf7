// The version-1 journal form, which recorded file identities instead of inventory entries; read only to be
// migrated at once into a version-2 RelocationJournal.
#pragma once

#include "RelocationJournal.h"
#include "RelocationPhase.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"
#include "platform/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace sorvel {

struct LegacyRelocationJournal {
    using IdentityMap = std::map<std::string, FileIdentity>;

    std::int64_t version = 1;
    Uuid id;
    FileURL source;
    FileURL destination;
    FileURL backup;
    std::string sourceVolume;
    std::string destinationVolume;
    FileIdentity destinationParentIdentity;
    IdentityMap sourceInventory;
    std::optional<IdentityMap> destinationInventory;
    std::optional<IdentityMap> backupInventory;
    std::optional<FileIdentity> linkIdentity;
    bool createLink = false;
    RelocationPhase phase = RelocationPhase::planned;
    std::optional<std::string> error;
    bool userTested = false;

    // The equivalent version-2 journal: a folder move to an APFS drive, entries made from the identities.
    RelocationJournal migrated() const;

    bool operator==(const LegacyRelocationJournal&) const = default;
};

// The version-1 form; the four optional keys may be missing or null when read.
void to_json(nlohmann::json& json, const LegacyRelocationJournal& journal);
void from_json(const nlohmann::json& json, LegacyRelocationJournal& journal);

}  // namespace sorvel
