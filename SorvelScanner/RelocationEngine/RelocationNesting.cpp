#include "RelocationNesting.h"

#include "RelocationText.h"
#include "RelocationTreeCursor.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "platform/UniqueFd.h"
#include "platform/UnicodeText.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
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

// Until the link takes its place, the person's item at the move's place is the one being moved, under whatever name
// it has been given since.
bool switchedIn(const RelocationJournal& journal) {
    switch (journal.phase) {
    case RelocationPhase::planned:
    case RelocationPhase::copying:
    case RelocationPhase::verified:
    case RelocationPhase::backingUp:
    case RelocationPhase::backedUp:
    case RelocationPhase::linking:
    case RelocationPhase::rollingBack: return false;
    default: return true;
    }
}

// The inodes on the move's own volume of what stands for it there: the item being moved, its link or launcher and its
// kept original.
std::set<std::uint64_t> inodesOf(const RelocationJournal& journal) {
    std::set<std::uint64_t> inodes;
    if (journal.backupRootInode && keepsOriginal(journal)) inodes.insert(*journal.backupRootInode);
    if (atRest(journal)) return inodes;
    if (!switchedIn(journal))
        if (auto top = journal.sourceInventory.find(""); top != journal.sourceInventory.end())
            inodes.insert(top->second.inode);
    if (journal.linkInventory)
        if (auto top = journal.linkInventory->find(""); top != journal.linkInventory->end())
            inodes.insert(top->second.inode);
    if (journal.returnStagingInode) inodes.insert(*journal.returnStagingInode);
    if (journal.launcherStagingInode) inodes.insert(*journal.launcherStagingInode);
    return inodes;
}

// The inodes of `folder` and of every folder above it on its file system, found through ".." from open descriptors
// so that no name renamed meanwhile misleads; empty where `folder` cannot be opened.
std::set<std::uint64_t> ancestorInodes(const std::string& folder) {
    std::set<std::uint64_t> inodes;
    UniqueFd current(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!current || ::fstat(current.get(), &status) != 0) return inodes;
    const dev_t device = status.st_dev;
    inodes.insert(status.st_ino);
    while (true) {
        UniqueFd parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!parent || ::fstat(parent.get(), &above) != 0 || above.st_dev != device || inodes.contains(above.st_ino))
            return inodes;
        inodes.insert(above.st_ino);
        current = std::move(parent);
    }
}

// The nearest folder of `url` or above it that exists.
std::string nearestFolder(const FileURL& url) {
    FileURL current = url;
    struct stat status {};
    while (current.path.size() > 1 && ::stat(current.path.c_str(), &status) != 0)
        current = current.deletingLastPathComponent();
    return current.path.empty() ? "/" : current.path;
}

// `path` with the links in its existing part resolved: the same place under the name other moves recorded.
std::string withLinksResolved(const std::string& path, const std::string& existing) {
    char buffer[PATH_MAX];
    if (!::realpath(existing.c_str(), buffer)) return path;
    const std::string normalExisting = NormalizedPath::normalize(existing);
    const std::string normalPath = NormalizedPath::normalize(path);
    if (!normalPath.starts_with(normalExisting)) return path;
    return std::string(buffer) + normalPath.substr(normalExisting.size());
}

// Whether `path` (in the one normal form) is `held` or lies inside it.
bool within(const std::string& held, const std::string& path) {
    return held == path || FilePolicy::contains(held, path);
}

std::string keptForAnotherMove(const std::string& name) {
    return quotedText("", name, " is inside what Sorvel keeps for another move. Choose another folder on the drive.");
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
    const std::set<std::uint64_t> ancestors = ancestorInodes(source.deletingLastPathComponent().path);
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
        for (const std::uint64_t inode : ancestors)
            if (inodes.contains(inode))
                throw ReviewFailure(
                    quotedText("", name, " is inside " + quotedText("", other.name, std::string(finishFirst))));
        // The item itself under another name: the same move a second time. (Under its own name, and a plan that has
        // written nothing yet, are the second move's own check.)
        const bool wroteSomething = other.phase != RelocationPhase::planned || other.destinationRootInode;
        if (const auto root = inventory.find(""); wroteSomething && root != inventory.end() &&
                                                  inodes.contains(root->second.inode) &&
                                                  NormalizedPath::normalize(other.source.path) != path)
            throw ReviewFailure(quotedText("", name, " is already being moved. Finish or cancel that move first."));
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

void refuseDestination(const FileURL& folder, const FileURL& copy, const std::string& volume, RelocationFormat format,
                       const std::vector<RelocationJournal>& journals, const std::optional<Uuid>& self) {
    const std::string existing = nearestFolder(folder);
    const std::vector<std::pair<std::string, std::string>> asked = {
        {folder.lastPathComponent(), NormalizedPath::normalize(folder.path)},
        {folder.lastPathComponent(), NormalizedPath::normalize(withLinksResolved(folder.path, existing))},
        {copy.lastPathComponent(), NormalizedPath::normalize(copy.path)},
        {copy.lastPathComponent(), NormalizedPath::normalize(withLinksResolved(copy.path, existing))},
    };
    // A drive that numbers inodes afresh at every mount tells nothing by them.
    std::set<std::uint64_t> ancestors;
    if (RelocationFilesProbe::keepsInodes(format) && VolumeIdentity::of(AT_FDCWD, existing) == volume)
        ancestors = ancestorInodes(existing);
    for (const RelocationJournal& other : journals) {
        if ((self && other.id == *self) || !inForce(other)) continue;
        for (const FileURL& place : placesOf(other)) {
            const std::string held = NormalizedPath::normalize(place.path);
            for (const auto& [name, path] : asked)
                if (within(held, path)) throw ReviewFailure(keptForAnotherMove(name));
        }
        std::set<std::uint64_t> inodes;
        if (other.sourceVolume == volume) inodes = inodesOf(other);
        if (other.destinationVolume == volume && other.destinationRootInode && !other.destinationRemoved &&
            RelocationFilesProbe::keepsInodes(other.destinationFormat))
            inodes.insert(*other.destinationRootInode);
        for (const std::uint64_t inode : ancestors)
            if (inodes.contains(inode)) throw ReviewFailure(keptForAnotherMove(folder.lastPathComponent()));
    }
}

}  // namespace sorvel::RelocationNesting
