// The persistent record of one move of an app or folder to an external drive and back: what moved, where,
// what its trees looked like, the inodes of the places involved, and the step the move has reached.
#pragma once

#include "RelocationEntry.h"
#include "RelocationFormat.h"
#include "RelocationKind.h"
#include "RelocationLink.h"
#include "RelocationPhase.h"
#include "platform/FileURL.h"
#include "platform/FoundationJson.h"
#include "platform/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct RelocationJournal {
    static constexpr std::int64_t currentVersion = 2;
    using TimePoint = FoundationJson::TimePoint;

    std::int64_t version = currentVersion;
    Uuid id;  // the planner gives a new journal a random one; fixed from then on, like source to destinationVolume
    RelocationKind kind = RelocationKind::folder;
    std::string name;
    std::optional<std::string> bundleID;
    FileURL source;
    FileURL destination;
    FileURL backup;
    std::string sourceVolume;
    std::string destinationVolume;
    std::string destinationVolumeName;
    RelocationFormat destinationFormat = RelocationFormat::apfs;
    RelocationLink link = RelocationLink::symlink;
    std::int64_t bytes = 0;
    std::vector<std::string> warnings;
    RelocationInventory sourceInventory;
    std::optional<RelocationInventory> destinationInventory;
    std::optional<std::uint64_t> destinationParentInode;
    std::optional<std::uint64_t> destinationRootInode;
    // The copy's top folder's birth time in nanoseconds since 1970, where the drive records one: an inode number
    // alone is handed to the next folder made once the copy is gone.
    std::optional<std::int64_t> destinationRootBirth;
    // On a drive that numbers inodes afresh at every mount (exFAT): the random text the copy step wrote into the
    // copy's marker file (Relocation::copyMarkerName), which alone tells this move's copy from a folder put in its
    // place under the same name.
    std::optional<std::string> destinationToken;
    std::optional<std::uint64_t> backupRootInode;
    std::optional<RelocationInventory> linkInventory;
    std::optional<FileURL> launcherStaging;
    std::optional<std::uint64_t> launcherStagingInode;
    std::optional<FileURL> returnStaging;
    std::optional<std::uint64_t> returnStagingInode;
    bool returnVerified = false;
    // The place (`backup` or `destination`) whose removal began and has not been recorded as done: saved before its
    // first entry goes, so that recovery finishes it, proving what remains, or tells what is left. Readers that do not
    // know it ignore it.
    std::optional<FileURL> removing;
    std::optional<RelocationPhase> phaseBeforeReturn;
    RelocationPhase phase = RelocationPhase::planned;
    std::optional<std::string> error;
    bool userTested = false;
    bool backupRemoved = false;
    bool destinationRemoved = false;
    bool archived = false;
    std::optional<TimePoint> createdAt;
    std::optional<TimePoint> activatedAt;

    // Something is left at `source`: a link or a launcher.
    bool createLink() const { return link != RelocationLink::none; }

    // The same move pointed at a drive that is not connected ("/Volumes/Missing-<UUID>/Sorvel/<name>").
    RelocationJournal movedToMissingDrive(const std::string& volumeID) const;

    bool operator==(const RelocationJournal&) const = default;
};

// The stored form: every field under its own name, absent optionals left out (never null), URLs as
// absolute file URL strings, dates as seconds since 2001, the id as an upper-case UUID. Reading is strict
// about required keys, types, ranges and enumeration texts and ignores unknown keys. The canonical text
// (sorted keys, compact, escaped slashes) is Relocation::encoded.
void to_json(nlohmann::json& json, const RelocationJournal& journal);
void from_json(const nlohmann::json& json, RelocationJournal& journal);

}  // namespace sorvel
