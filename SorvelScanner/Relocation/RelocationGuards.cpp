// The checks made before anything a move left behind is removed: the drive copy, the kept original, and the
// cleanup engine's comparison of a request's journal with the stored record.
#include "Relocation.h"

#include "RelocationFiles.h"
#include "RelocationFilesProbe.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/FileIdentity.h"
#include "platform/Statx.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>

namespace sorvel::Relocation {

namespace {

std::string quotedName(std::string_view before, std::string_view name, std::string_view after) {
    return std::string(before) + "\u201C" + std::string(name) + "\u201D" + std::string(after);
}

}  // namespace

void checkDriveCopy(const RelocationJournal& journal) {
    const FileURL parent = journal.destination.deletingLastPathComponent();
    const ReviewFailure notConnected(quotedName("Connect ", journal.destinationVolumeName, " first."));
    const auto volume = VolumeIdentity::of(AT_FDCWD, parent.path);
    if (!volume || *volume != journal.destinationVolume) throw notConnected;
    // exFAT numbers inodes afresh at every mount: there the folders only have to be folders, and the copy's
    // contents are compared by the callers without inodes.
    const bool inodes = RelocationFilesProbe::keepsInodes(journal.destinationFormat);
    const auto folder = Statx::at(AT_FDCWD, parent.path);
    if (!folder || !folder->isDirectory() ||
        (inodes && journal.destinationParentInode && *journal.destinationParentInode != folder->inode))
        throw notConnected;
    if (!journal.destinationRootInode) return;
    const auto copy = Statx::at(AT_FDCWD, journal.destination.path);
    // A journal from before birth times were recorded still names its copy by the inode alone here; removing a
    // copy asks for both.
    const bool replaced = inodes ? copy && (copy->inode != *journal.destinationRootInode ||
                                            (journal.destinationRootBirth &&
                                             RelocationFilesProbe::birth(*copy) != journal.destinationRootBirth))
                                 : copy && !copy->isDirectory();
    if (!copy || replaced)
        throw ReviewFailure(quotedName("The copy on ", journal.destinationVolumeName, " is missing or was replaced."));
}

void validateRetirement(const RelocationJournal& journal) {
    if (journal.backupRemoved || !journal.backupRootInode) throw ReviewFailure("There's no original left to remove.");
    if (journal.phase != RelocationPhase::returned) {
        // After a move back neither the user's confirmation nor the drive is needed.
        if (journal.phase != RelocationPhase::active)
            throw ReviewFailure("The original can't be removed at this step.");
        if (!journal.userTested) throw ReviewFailure("Confirm the moved item works before removing the original.");
        checkDriveCopy(journal);
    }
    const RelocationInventory kept = RelocationFilesProbe::inventory(journal.backup);
    auto top = kept.find("");
    if (top == kept.end() || top->second.inode != *journal.backupRootInode ||
        !RelocationFilesProbe::same(kept, journal.sourceInventory))
        throw ReviewFailure("The original kept on this Mac changed, so Sorvel won't remove it. Check it in Finder.");
}

void validateCopyRemoval(const RelocationJournal& journal) {
    if ((journal.phase != RelocationPhase::returned && journal.phase != RelocationPhase::rolledBack) ||
        journal.destinationRemoved)
        throw ReviewFailure("The drive copy can't be removed at this step.");
    checkDriveCopy(journal);
    // Only the copy this move made and verified may go: anything the user changed on the drive since is theirs. The
    // item is back on this Mac in both phases that allow this removal, so no move back is left to offer: the user
    // decides in Finder, as for a changed original.
    if (!journal.destinationInventory ||
        !RelocationFilesProbe::sameOnDrive(
            *journal.destinationInventory,
            RelocationFilesProbe::driveInventory(journal.destination, journal.destinationFormat),
            journal.destinationFormat))
        throw ReviewFailure(quotedName("The copy on ", journal.destinationVolumeName,
                                       " changed, so Sorvel won't remove it. Check it in Finder."));
    bool backAsFolder = false;
    try {
        backAsFolder = FileIdentity::read(journal.source).isDirectory();
    } catch (const IdentityError&) {
        backAsFolder = false;
    }
    if (!backAsFolder)
        throw ReviewFailure(quotedName("", journal.name, " isn't back on this Mac, so the drive copy is kept."));
}

void validateCopyCapture(const RelocationJournal& journal, const std::map<std::string, FileIdentity>& captured) {
    const ReviewFailure changed(quotedName("The copy on ", journal.destinationVolumeName,
                                           " changed, so Sorvel won't remove it. Check it in Finder."));
    if (!journal.destinationInventory) throw changed;
    RelocationInventory tree;
    RelocationInventory companions;
    RelocationFiles::DeviceGuard device;
    try {
        FileIdentity::withParent(journal.destination, [&](int parent, const std::string& name) {
            RelocationFiles::walk(parent, name, "", {}, device, {}, tree,
                                  RelocationFilesProbe::driveCompanions(journal.destinationFormat), &companions);
        });
    } catch (const std::exception&) {
        throw changed;
    }
    if (!RelocationFilesProbe::sameOnDrive(*journal.destinationInventory, tree, journal.destinationFormat))
        throw changed;
    for (const auto& [path, identity] : captured) {
        const RelocationInventory& walked = tree.contains(path) ? tree : companions;
        const auto found = walked.find(path);
        if (found == walked.end()) throw changed;
        const RelocationEntry& entry = found->second;
        const bool kind = entry.kind == RelocationEntry::Kind::directory ? identity.isDirectory()
                          : entry.kind == RelocationEntry::Kind::symlink ? identity.isSymbolicLink()
                                                                         : identity.isRegular();
        if (!kind || identity.device != device.device || identity.inode != entry.inode ||
            identity.modifiedSeconds != entry.modifiedSeconds ||
            identity.modifiedNanoseconds != entry.modifiedNanoseconds ||
            (entry.kind != RelocationEntry::Kind::directory && identity.size != entry.size))
            throw changed;
    }
}

RelocationJournal checkMoveRecord(const std::optional<RelocationJournal>& retirement, const FileURL& url,
                                  const FileIdentity& expected, const FileURL& directory) {
    if (!retirement) throw ReviewFailure("Missing move record.");
    // Exact text, as the cleanup engine tells copy from backup by it: "<copy>/" must not pass as the copy here and
    // then be treated as the backup there.
    const bool copyRemoval = url.path == retirement->destination.path;
    const bool backupRemoval = !copyRemoval && url.path == retirement->backup.path;
    const std::optional<std::uint64_t> recorded = copyRemoval     ? retirement->destinationRootInode
                                                  : backupRemoval ? retirement->backupRootInode
                                                                  : std::nullopt;
    if (!recorded || *recorded != expected.inode)
        throw ReviewFailure("This selection doesn't match the recorded move.");

    std::optional<RelocationJournal> stored;
    int matches = 0;
    for (RelocationJournal& journal : load(directory)) {
        if (journal.id != retirement->id) continue;
        ++matches;
        stored = std::move(journal);
    }
    if (matches != 1)
        throw ReviewFailure(
            "The recovery record is missing or duplicated. Inspect recovery records before continuing.");

    const bool phaseAllows = stored->phase == RelocationPhase::returned ||
                             (copyRemoval && stored->phase == RelocationPhase::rolledBack) ||
                             (backupRemoval && stored->phase == RelocationPhase::active && stored->userTested);
    if (!phaseAllows || encoded(*stored) != encoded(*retirement))
        throw ReviewFailure(
            "The recovery record changed. Reopen the operation and inspect both copies before retiring the backup.");
    return std::move(*stored);
}

}  // namespace sorvel::Relocation
