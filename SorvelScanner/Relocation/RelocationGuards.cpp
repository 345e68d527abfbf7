// The checks made before anything a move left behind is removed: the drive copy, the kept original, and the
// cleanup engine's comparison of a request's journal with the stored record.
#include "Relocation.h"

#include "RelocationContent.h"
#include "RelocationCopyLog.h"
#include "RelocationFiles.h"
#include "RelocationFilesProbe.h"
#include "RelocationNeedsCopyBack.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/FileIdentity.h"
#include "platform/Statx.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace sorvel::Relocation {

namespace {

std::string quotedName(std::string_view before, std::string_view name, std::string_view after) {
    return std::string(before) + "\u201C" + std::string(name) + "\u201D" + std::string(after);
}

constexpr std::string_view originalChangedText =
    "The original kept on this Mac changed, so Sorvel won't remove it. Check it in Finder.";

ReviewFailure copyChanged(const RelocationJournal& journal) {
    return ReviewFailure(quotedName("The copy on ", journal.destinationVolumeName,
                                    " changed, so Sorvel won't remove it. Check it in Finder."));
}

// The open top folder of the item at `url`, reached without following links.
UniqueFd openTop(const FileURL& url) {
    return FileIdentity::withParent(url, [](int parent, const std::string& name) {
        return UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    });
}

// What the marker file at the top of the copy holds (its first bytes), or nothing when it is not there as a file.
std::optional<std::string> markerText(const RelocationJournal& journal) {
    try {
        const UniqueFd top = openTop(journal.destination);
        const UniqueFd marker = top ? RelocationContent::openRegular(top.get(), copyMarkerName(journal)) : UniqueFd();
        if (!marker) return std::nullopt;
        std::string text(256, '\0');
        const ssize_t count = ::pread(marker.get(), text.data(), text.size(), 0);
        if (count < 0) return std::nullopt;
        text.resize(static_cast<size_t>(count));
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The same paths with the same kinds, file sizes and link targets: what can be asked of a copy without its record.
bool sameShape(const RelocationInventory& recorded, const RelocationInventory& now) {
    return std::equal(recorded.begin(), recorded.end(), now.begin(), now.end(), [](const auto& a, const auto& b) {
        return a.first == b.first && a.second.kind == b.second.kind && a.second.linkTarget == b.second.linkTarget &&
               (a.second.kind != RelocationEntry::Kind::file || a.second.size == b.second.size);
    });
}

// Which side of a move no longer holds what was verified.
enum class Changed { nothing, original, copy };

// The copy on the drive, walked now, against what its verification recorded: the same tree, and every file unchanged
// by the measures its drive keeps (inode, size, times and change time; on exFAT, where those prove nothing, its bytes
// against the digest taken while verifying). Where `otherRecorded` is given, the other side (`other`, the original
// kept on this Mac) must be proved as well: its files count as proved where `otherRecorded` holds their change time
// and the caller found them unchanged. A file that no recorded measure proves on a side that needs it (a journal of an
// earlier version) is compared byte for byte with its counterpart under `other`: when the two differ, the side not
// proved is the one taken as changed.
Changed compareWithCopy(const RelocationJournal& journal, const FileURL& other,
                        const RelocationInventory* otherRecorded, const std::function<void()>& checkStop) {
    const RelocationFormat format = journal.destinationFormat;
    const RelocationInventory now = driveInventory(journal);
    // A journal without the verified copy's inventory (of an earlier version) still has the tree that was copied:
    // then every file is compared by content.
    const RelocationInventory& recordedTree =
        journal.destinationInventory ? *journal.destinationInventory : journal.sourceInventory;
    if (journal.destinationInventory ? !RelocationFilesProbe::sameOnDrive(recordedTree, now, format)
                                     : !sameShape(recordedTree, now))
        return Changed::copy;
    const bool inodes = RelocationFilesProbe::keepsInodes(format) && journal.destinationInventory;
    UniqueFd copyTop, otherTop;
    for (const auto& [path, recorded] : recordedTree) {
        if (recorded.kind != RelocationEntry::Kind::file) continue;
        if (checkStop) checkStop();
        if (!copyTop) copyTop = openTop(journal.destination);
        bool copyProved = inodes && recorded.statusChanged && now.at(path).statusChanged;
        if (!RelocationFilesProbe::keepsInodes(format) && journal.destinationInventory && recorded.contentDigest) {
            const UniqueFd copied = RelocationContent::openBelow(copyTop.get(), path);
            if (!copied || RelocationContent::digest(copied.get(), checkStop) != recorded.contentDigest)
                return Changed::copy;
            copyProved = true;
        }
        const auto counterpart = otherRecorded ? otherRecorded->find(path) : RelocationInventory::const_iterator();
        const bool otherProved =
            !otherRecorded || (counterpart != otherRecorded->end() && counterpart->second.statusChanged);
        if (copyProved && otherProved) continue;
        if (!otherTop) otherTop = openTop(other);
        const UniqueFd copied = RelocationContent::openBelow(copyTop.get(), path);
        const UniqueFd kept = otherTop ? RelocationContent::openBelow(otherTop.get(), path) : UniqueFd();
        if (!copied || !kept || !RelocationContent::same(copied.get(), kept.get(), checkStop))
            return otherProved || !copyProved ? Changed::copy : Changed::original;
    }
    return Changed::nothing;
}

// The walk of the copy as a removal sees it: its entries, and what it leaves out (companions, the marker file).
RelocationInventory walkCopy(const RelocationJournal& journal, RelocationInventory& leftOut,
                             RelocationFiles::DeviceGuard& device) {
    RelocationInventory tree;
    FileIdentity::withParent(journal.destination, [&](int parent, const std::string& name) {
        RelocationFiles::walk(parent, name, "", {}, device, {}, tree,
                              RelocationFilesProbe::driveCompanions(journal.destinationFormat), &leftOut,
                              copyMarkerName(journal));
    });
    return tree;
}

// As Relocation::writtenByThisMove, the copy's top opened at its place.
bool writtenByThisMove(const RelocationJournal& journal, const RelocationInventory& tree, const FileURL& directory,
                       const std::function<void()>& checkStop = {}) {
    try {
        const UniqueFd top = openTop(journal.destination);
        return top && Relocation::writtenByThisMove(journal, tree, top.get(), directory, checkStop);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool writtenByThisMove(const RelocationJournal& journal, const RelocationInventory& tree, int top,
                       const FileURL& directory, const std::function<void()>& checkStop) {
    const auto record = RelocationCopyLog::read(directory, journal.id);
    if (!record) return false;
    RelocationCopyLog::Contents contents{.sourceInventory = &journal.sourceInventory, .checkStop = checkStop};
    UniqueFd source;
    if (!RelocationFilesProbe::keepsInodes(journal.destinationFormat)) {
        // The folder opened must be the top the walk saw.
        const auto opened = Statx::of(top);
        const auto walked = tree.find("");
        if (!opened || walked == tree.end() || opened->inode != walked->second.inode) return false;
        contents.copy = top;
        try {
            source = openTop(journal.source);
        } catch (const std::exception&) {
            // Without the item only the logged digests prove a file.
        }
        contents.source = source ? source.get() : -1;
    }
    return RelocationCopyLog::holdsOnly(*record, tree, journal.destinationFormat, contents);
}

std::string copyMarkerName(const RelocationJournal& journal) {
    return std::string(copyMarker) + journal.id.uuidString();
}

RelocationInventory driveInventory(const RelocationJournal& journal) {
    return RelocationFilesProbe::driveInventory(journal.destination, journal.destinationFormat,
                                                copyMarkerName(journal));
}

std::string notConnectedText(const RelocationJournal& journal) {
    return quotedName("Connect ", journal.destinationVolumeName, " first.");
}

void checkDriveCopy(const RelocationJournal& journal) {
    const FileURL parent = journal.destination.deletingLastPathComponent();
    const ReviewFailure notConnected(notConnectedText(journal));
    const auto volume = VolumeIdentity::of(AT_FDCWD, parent.path);
    if (!volume || *volume != journal.destinationVolume) throw notConnected;
    // exFAT numbers inodes afresh at every mount: there the folders only have to be folders, and the copy is known by
    // the marker the copy step wrote into it.
    const bool inodes = RelocationFilesProbe::keepsInodes(journal.destinationFormat);
    const auto folder = Statx::at(AT_FDCWD, parent.path);
    if (!folder || !folder->isDirectory() ||
        (inodes && journal.destinationParentInode && *journal.destinationParentInode != folder->inode))
        throw notConnected;
    if (!journal.destinationRootInode) return;
    const auto copy = Statx::at(AT_FDCWD, journal.destination.path);
    // A journal from before birth times were recorded still names its copy by the inode alone here; removing a
    // copy asks for both.
    const bool replaced =
        inodes
            ? copy &&
                  (copy->inode != *journal.destinationRootInode ||
                   (journal.destinationRootBirth && RelocationFilesProbe::birth(*copy) != journal.destinationRootBirth))
            : copy && (!copy->isDirectory() ||
                       (journal.destinationToken && markerText(journal) != journal.destinationToken));
    if (!copy || replaced)
        throw ReviewFailure(quotedName("The copy on ", journal.destinationVolumeName, " is missing or was replaced."));
}

bool copyUnchanged(const RelocationJournal& journal, const FileURL& other, const std::function<void()>& checkStop) {
    return journal.destinationInventory && compareWithCopy(journal, other, nullptr, checkStop) == Changed::nothing;
}

void validateRetirement(const RelocationJournal& journal, const std::function<void()>& checkStop) {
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
        throw ReviewFailure(std::string(originalChangedText));
    if (journal.phase != RelocationPhase::active) return;
    // The copy the original is given up for holds, at this moment, every byte the original holds.
    switch (compareWithCopy(journal, journal.backup, &journal.sourceInventory, checkStop)) {
    case Changed::nothing: return;
    case Changed::original: throw ReviewFailure(std::string(originalChangedText));
    case Changed::copy: throw RelocationNeedsCopyBack();
    }
}

void validateCopyRemoval(const RelocationJournal& journal, const FileURL& directory,
                         const std::function<void()>& checkStop) {
    if ((journal.phase != RelocationPhase::returned && journal.phase != RelocationPhase::rolledBack) ||
        journal.destinationRemoved)
        throw ReviewFailure("The drive copy can't be removed at this step.");
    checkDriveCopy(journal);
    // Only the copy this move made (and verified, when it got that far) may go: anything the user changed on the drive
    // since is theirs. The item is back on this Mac in both phases that allow this removal, so no move back is left to
    // offer: the user decides in Finder, as for a changed original.
    if (journal.destinationInventory) {
        if (!copyUnchanged(journal, journal.source, checkStop)) throw copyChanged(journal);
    } else if (!writtenByThisMove(journal, driveInventory(journal), directory, checkStop)) {
        throw copyChanged(journal);
    }
    bool backAsFolder = false;
    try {
        backAsFolder = FileIdentity::read(journal.source).isDirectory();
    } catch (const IdentityError&) {
        backAsFolder = false;
    }
    if (!backAsFolder)
        throw ReviewFailure(quotedName("", journal.name, " isn't back on this Mac, so the drive copy is kept."));
}

void validateCopyCapture(const RelocationJournal& journal, const std::map<std::string, FileIdentity>& captured,
                         const FileURL& directory) {
    const ReviewFailure changed = copyChanged(journal);
    RelocationInventory tree;
    RelocationInventory leftOut;
    RelocationFiles::DeviceGuard device;
    try {
        tree = walkCopy(journal, leftOut, device);
    } catch (const std::exception&) {
        throw changed;
    }
    if (journal.destinationInventory
            ? !RelocationFilesProbe::sameOnDrive(*journal.destinationInventory, tree, journal.destinationFormat)
            : !writtenByThisMove(journal, tree, directory))
        throw changed;
    for (const auto& [path, identity] : captured) {
        const RelocationInventory& walked = tree.contains(path) ? tree : leftOut;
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
    // A drive that numbers inodes afresh at every mount (exFAT) gives its copy another number after a replug: there
    // the copy is known by its marker file instead, which the guard checks right before the removal.
    const bool numbered = backupRemoval || RelocationFilesProbe::keepsInodes(retirement->destinationFormat);
    if (!recorded || (numbered && *recorded != expected.inode))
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

    // A removal that stopped part-way is recovery's to finish: what is left is no longer what was checked.
    const bool phaseAllows =
        !stored->removing &&
        (stored->phase == RelocationPhase::returned || (copyRemoval && stored->phase == RelocationPhase::rolledBack) ||
         (backupRemoval && stored->phase == RelocationPhase::active && stored->userTested));
    if (!phaseAllows || encoded(*stored) != encoded(*retirement))
        throw ReviewFailure(
            "The recovery record changed. Reopen the operation and inspect both copies before retiring the backup.");
    return std::move(*stored);
}

}  // namespace sorvel::Relocation
