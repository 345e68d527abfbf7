#include "RelocationNesting.h"

#include "RelocationText.h"
#include "RelocationTreeCursor.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "platform/UnicodeText.h"

#include <set>

namespace sorvel::RelocationNesting {

namespace {

constexpr std::string_view finishFirst =
    ", which Sorvel is moving or has moved. Finish that move or move it back first.";

// Put back or brought back, the item at the move's place is the person's own again: only what the move left (its
// kept original, its copy) is still held, and its link and staging folders, gone, may have lent their inodes since.
bool atRest(const RelocationJournal& journal) {
    return journal.phase == RelocationPhase::rolledBack || journal.phase == RelocationPhase::returned;
}

// Undone, the kept original was renamed back into place: it is the person's item again, and its name is free.
bool keepsOriginal(const RelocationJournal& journal) {
    return !journal.backupRemoved && journal.phase != RelocationPhase::rolledBack;
}

// The places a move in force holds on this computer and on its drive.
std::vector<FileURL> placesOf(const RelocationJournal& journal) {
    std::vector<FileURL> places;
    if (!atRest(journal)) places.push_back(journal.source);
    if (keepsOriginal(journal)) places.push_back(journal.backup);
    if (!journal.destinationRemoved) places.push_back(journal.destination);
    if (atRest(journal)) return places;
    if (journal.returnStaging) places.push_back(*journal.returnStaging);
    if (journal.launcherStaging) places.push_back(*journal.launcherStaging);
    return places;
}

// The inodes on the move's own volume of what stands for it there: its link or launcher and its kept original.
std::set<std::uint64_t> inodesOf(const RelocationJournal& journal) {
    std::set<std::uint64_t> inodes;
    if (journal.backupRootInode && keepsOriginal(journal)) inodes.insert(*journal.backupRootInode);
    if (atRest(journal)) return inodes;
    if (journal.linkInventory)
        if (auto top = journal.linkInventory->find(""); top != journal.linkInventory->end())
            inodes.insert(top->second.inode);
    if (journal.returnStagingInode) inodes.insert(*journal.returnStagingInode);
    if (journal.launcherStagingInode) inodes.insert(*journal.launcherStagingInode);
    return inodes;
}

bool markedName(std::string_view name) {
    const std::string lower = UnicodeText::lowercased(name);
    if (lower.find(UnicodeText::lowercased(Relocation::copyMarker)) != std::string::npos) return true;
    return Relocation::isSorvelMarker(FileURL(std::string(name)));
}

}  // namespace

bool inForce(const RelocationJournal& journal) {
    if (journal.archived) return false;
    const bool copyLeft = journal.destinationRootInode && !journal.destinationRemoved;
    const bool originalLeft = journal.backupRootInode && !journal.backupRemoved;
    switch (journal.phase) {
    case RelocationPhase::rolledBack: return copyLeft || journal.removing;
    case RelocationPhase::returned: return copyLeft || originalLeft || journal.removing;
    default: return true;
    }
}

void refuse(const std::string& name, const FileURL& source, const std::string& volume,
            const RelocationInventory& inventory, const std::vector<RelocationJournal>& journals,
            const std::optional<Uuid>& self) {
    const std::string path = NormalizedPath::normalize(source.path);
    for (const RelocationJournal& other : journals) {
        if ((self && other.id == *self) || !inForce(other)) continue;
        for (const FileURL& place : placesOf(other)) {
            const std::string held = NormalizedPath::normalize(place.path);
            // The same item is the second move's own refusal.
            if (held == path) continue;
            if (FilePolicy::contains(held, path))
                throw ReviewFailure(
                    quotedText("", name, " is inside " + quotedText("", other.name, std::string(finishFirst))));
            if (FilePolicy::contains(path, held))
                throw ReviewFailure(
                    quotedText("", name, " holds " + quotedText("", other.name, std::string(finishFirst))));
        }
        const std::set<std::uint64_t> inodes =
            other.sourceVolume == volume ? inodesOf(other) : std::set<std::uint64_t>{};
        const std::string copy = NormalizedPath::normalize(other.destination.path);
        for (const auto& [relative, entry] : inventory) {
            if (relative.empty()) continue;
            const bool link = entry.kind == RelocationEntry::Kind::symlink && entry.linkTarget &&
                              NormalizedPath::normalize(*entry.linkTarget) == copy;
            if (link || (entry.kind != RelocationEntry::Kind::file && inodes.contains(entry.inode)))
                throw ReviewFailure(
                    quotedText("", name, " holds " + quotedText("", other.name, std::string(finishFirst))));
        }
    }
    // What is left of a move no record names any more.
    for (const auto& [relative, entry] : inventory) {
        if (relative.empty()) continue;
        if (markedName(relocationLastComponent(relative)))
            throw ReviewFailure(quotedText("", relative,
                                           " is something Sorvel keeps for a move. Finish that move or remove it in "
                                           "Finder first."));
    }
}

}  // namespace sorvel::RelocationNesting
